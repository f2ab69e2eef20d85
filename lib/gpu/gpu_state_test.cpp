// The device dense state: settings, layouts, start states, block sums, sampling lookups, MARK and DIFFUSE.
#include "gpu/gpu_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "core/run_state.h"
#include "gpu/device_testhilfe.h"
#include "gpu/gpu_testhilfe.h"

namespace ph {
namespace {

using testing::gs;

// Returns an empty string when nothing is thrown, so a missing error fails the comparison with the
// expected text. Only lambdas without captures convert to the function pointer.
std::string error_of(void (*call)()) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The amplitude at i of the current state, in double precision.
cplx amp(uint64_t i) {
  // Decodes the layout here instead of borrowing the library's load, so that a matching mistake in
  // load and store would still show. Each call waits for the device through host().
  const float* f = static_cast<const float*>(gs().host());
  if (gs().real && gs().single) return {f[i], 0};
  if (gs().real) return {double(f[2 * i]) + f[2 * i + 1], 0};
  if (gs().single) return {f[2 * i], f[2 * i + 1]};
  return {double(f[4 * i]) + f[4 * i + 1], double(f[4 * i + 2]) + f[4 * i + 3]};
}

// A layout request and the bytes per amplitude it must lead to.
struct Flags {
  bool real, single;
  Precision precision;
  uint64_t bytes;
};
// One row for each of the four layouts. These rows assume that PH_GPU_REAL and PH_GPU_SINGLE are
// at their defaults.
constexpr Flags kFlags[] = {{false, false, Precision::kUnset, 16},
                            {true, false, Precision::kUnset, 8},
                            {false, true, Precision::kSingle, 8},
                            {true, true, Precision::kSingle, 4}};

TEST(GpuState, SizesAndLayouts) {
  EXPECT_EQ(error_of([] { gs().begin(10, Sparse(1), false, false, Precision::kUnset); }), "GPU state smaller than a page");
  // Grover needs at least 12 bits, one more than begin.
  EXPECT_EQ(error_of([] { gs().grover_start(11); }), "State too large for the graphics memory");
  // Width 40 passes the width check, but 16 bytes for each of 2^40 amplitudes make 16 TiB, so the
  // memory check refuses it.
  EXPECT_EQ(error_of([] { gs().begin(40, Sparse(1), false, false, Precision::kUnset); }), "State too large for the graphics memory");
  EXPECT_FALSE(gs().fits(40, true, true, Precision::kUnset));
  // 2^20 amplitudes of 16 bytes need only 16 MiB.
  EXPECT_TRUE(gs().fits(20, false, false, Precision::kUnset));
  for (const Flags& f : kFlags) {
    gs().begin(11, Sparse(1), f.real, f.single, f.precision);
    EXPECT_EQ(gs().bytes_per_amp, f.bytes);
    EXPECT_EQ(gs().real != 0, f.real);
    EXPECT_EQ(gs().single != 0, f.single);
    EXPECT_EQ(amp(0), cplx(1, 0));
    EXPECT_EQ(amp(1), cplx(0, 0));
  }
  gs().begin(11, Sparse(1), false, true, Precision::kExact);  // exact forces double-float
  EXPECT_EQ(gs().bytes_per_amp, 16u);
  // No header precision and no PH_GPU_SINGLE: double-float.
  gs().begin(11, Sparse(1), true, true, Precision::kUnset);
  EXPECT_EQ(gs().bytes_per_amp, 8u);
  EXPECT_EQ(gs().single, 0);
}

TEST(GpuState, SparseStartLeavesEverythingElseZero) {
  for (const Flags& f : kFlags) {
    Sparse s(8);
    // Removes whatever the constructor put in, so that exactly the three entries below are
    // non-zero.
    s.amplitudes.clear();
    // The imaginary part is left out for real layouts, because store would drop it and the
    // comparison would fail.
    s.amplitudes[5] = cplx(0.6, f.real ? 0.0 : 0.1);
    // Indices 2047 and 1024 are the last and first of block 1, so both of its edges are written.
    s.amplitudes[2047] = cplx(-0.8, 0);
    s.amplitudes[1024] = cplx(0.125, 0);
    gs().begin(12, s, f.real, f.single, f.precision);
    const double tol = f.single ? 1e-7 : 1e-15;
    EXPECT_EQ(amp(0), cplx(0, 0));
    EXPECT_NEAR(std::abs(amp(5) - s.amplitudes[5]), 0, tol);
    EXPECT_NEAR(std::abs(amp(2047) - cplx(-0.8, 0)), 0, tol);
    // 0.125 is a power of two and survives the conversion to float unchanged, hence the exact
    // comparison; 0.6 and -0.8 need a tolerance.
    EXPECT_EQ(amp(1024), cplx(0.125, 0));
    int nonzero = 0;
    // Scans all 4096 amplitudes, which shows that the clearing reached the whole buffer, including
    // what an earlier state left there.
    for (uint64_t i = 0; i < gs().size; ++i) nonzero += amp(i) != cplx(0, 0);
    EXPECT_EQ(nonzero, 3);
  }
}

// Random states written through the host view; block sums against host sums in double precision.
TEST(GpuState, BlockSumsEqualHostSums) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const Flags& f : kFlags) {
    gs().begin(14, Sparse(1), f.real, f.single, f.precision);
    float* p = static_cast<float*>(gs().host());
    // Floats per amplitude: 4, 2, 2 and 1 for the rows of kFlags.
    const int per = static_cast<int>(gs().bytes_per_amp / 4);
    for (uint64_t i = 0; i < gs().size * per; ++i) p[i] = static_cast<float>(u(rng) * 0.01);
    // A lo of 1e-8 times hi stays below half a unit in the last place of hi (at least about 3e-8
    // of it), as in a pair made by split_double.
    if (!f.single)  // proper double-float pairs: lo well below hi
      for (uint64_t i = 0; i < gs().size * per; i += 2) p[i + 1] = p[i] * 1e-8f;
    // Bits 0, 2 and 8 vary inside a block, while bit 10 is the lowest bit of the block number.
    // Both sources of the sign are thus covered: index 1024 has odd parity and counts negatively.
    const uint64_t mask = 0b10100000101;
    for (int what : {0, 1, 2}) {
      const std::vector<double> sums = gs().sums(what, what == 1 ? mask : 0);
      ASSERT_EQ(sums.size(), gs().size / 1024);
      for (uint64_t k = 0; k < sums.size(); ++k) {
        double want = 0;
        for (uint64_t i = 1024 * k; i < 1024 * (k + 1); ++i) {
          const cplx a = amp(i);
          // Kind 2 sums amplitudes, not probabilities, and only the real part is compared.
          double v = what == 2 ? a.real() : std::norm(a);
          if (what == 1 && (std::popcount(i & mask) & 1)) v = -v;
          want += v;
        }
        EXPECT_NEAR(sums[k], want, 1e-12) << "what " << what << " block " << k << " bytes " << f.bytes;
      }
    }
  }
}

TEST(GpuState, LocateEdges) {
  Sparse s(8);
  s.amplitudes.clear();
  // Block 1 holds probability 0.36 at offset 3 and 0.64 at offset 10, so its running sum steps
  // from 0 to 0.36 to 1.
  s.amplitudes[1024 + 3] = cplx(0.6, 0);
  s.amplitudes[1024 + 10] = cplx(0.8, 0);
  gs().begin(12, s, true, false, Precision::kUnset);
  const auto r = gs().locate({0, 1, 1, 1, 1}, {0.5, 0.0, 0.35, 0.37, 5.0});
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], std::make_pair(uint64_t{0}, 0.0));  // all-zero block: its first index, probability 0
  // Target 0 skips the leading zeros, because the running sum must exceed the target.
  EXPECT_EQ(r[1].first, 1024u + 3);
  EXPECT_EQ(r[2].first, 1024u + 3);
  // 0.35 lies below the first step at 0.36, whereas 0.37 on the next line lies above it and moves
  // on to offset 10.
  EXPECT_EQ(r[3].first, 1024u + 10);
  EXPECT_EQ(r[4].first, 1024u + 10);  // beyond the total: the last non-zero amplitude before trailing zeros
  EXPECT_NEAR(r[4].second, 0.64, 1e-12);
}

TEST(GpuState, MarkAndDiffuse) {
  std::vector<int> bits;
  std::mt19937_64 rng(1);
  Op mark;
  mark.kind = kMark;
  mark.marked = 77;
  Op diffuse;
  diffuse.kind = kDiffuse;
  for (const Flags& f : kFlags) {
    Sparse s(4096);
    s.amplitudes.clear();
    // All 2048 amplitudes are equal, so their mean equals each of them and DIFFUSE maps the state
    // to itself.
    for (uint64_t i = 0; i < 2048; ++i) s.amplitudes[i] = cplx(1.0 / std::sqrt(2048.0), 0);
    gs().begin(11, s, f.real, f.single, f.precision);
    cplx before = amp(77);
    gs().dynamic_op(diffuse, bits, rng);  // uniform: unchanged up to the rounding of the sum
    EXPECT_NEAR(std::abs(amp(77) - before), 0, f.single ? 1e-7 : 1e-14);
    before = amp(77);
    gs().dynamic_op(mark, bits, rng);
    // MARK only flips a sign, so the result is compared exactly, and a second MARK must restore
    // the old value.
    EXPECT_EQ(amp(77), -before);
    gs().dynamic_op(mark, bits, rng);
    EXPECT_EQ(amp(77), before);
    gs().dynamic_op(mark, bits, rng);
    gs().dynamic_op(diffuse, bits, rng);  // one Grover round: the marked amplitude grows
    // With one of 2048 amplitudes a negated, the mean is a * 2046 / 2048, and the marked one
    // becomes 2 * mean + a, about 2.998 a.
    EXPECT_GT(amp(77).real(), 2.9 * before.real());
  }
  // Any other kind must be refused, here a measurement.
  Op other;
  other.kind = kMeasure;
  EXPECT_THROW(gs().dynamic_op(other, bits, rng), std::invalid_argument);
}

TEST(GpuState, RecordConversion) {
  Op op;
  op.kind = kMatrix;
  op.target = 3;
  // Bit 32 lies above the 32-bit controls field and must not appear in it; bits 0 and 2 remain as
  // 5.
  op.mask = 0x1'0000'0005;
  // A diagonal matrix whose first entry is 1 gets a form of its own, 3.
  op.matrix = {cplx(1, 0), 0, 0, cplx(0.1, 0.2)};
  phm::GOpM g = GpuState::convert(op, 7);
  EXPECT_EQ(g.form, 3);
  EXPECT_EQ(g.controls, 5u);  // low 32 bits
  EXPECT_EQ(g.table, 7u);
  // The matrix entries are stored as re, im in turn, so index 6 is the real part of the fourth
  // entry, split into uh and ul.
  EXPECT_NEAR(double(g.uh[6]) + g.ul[6], 0.1, 1e-16);
  struct Case {
    std::array<cplx, 4> m;
    int form;
    bool real;
  };
  // Expected forms: 2 for a diagonal, even when it is real; 1 for all real entries; 4 for a real
  // diagonal with purely imaginary entries beside it; 0 for the rest.
  const Case cases[] = {
      {{cplx(0.5, 0), 0, 0, cplx(2, 0)}, 2, true},
      {{cplx(0.5, 0.1), cplx(0.1, 0), 0.2, 0.3}, 0, false},
      {{0.5, 0.1, 0.2, 0.3}, 1, true},
      {{0.5, cplx(0, 0.1), cplx(0, 0.2), 0.3}, 4, false},
      {{0.5, cplx(0.1, 0.1), cplx(0, 0.2), 0.3}, 0, false},
  };
  for (const Case& c : cases) {
    op.matrix = c.m;
    EXPECT_EQ(GpuState::convert(op, 0).form, c.form);
    EXPECT_EQ(GpuState::real_gate(op), c.real);
  }
  op.kind = kPhase;
  op.phase = cplx(-1, 0);
  EXPECT_TRUE(GpuState::real_gate(op));
  op.phase = cplx(0, 1);
  EXPECT_FALSE(GpuState::real_gate(op));
  op.kind = kDiagonal;
  EXPECT_TRUE(GpuState::real_gate(op));  // an empty table counts as real
  op.kind = kMark;
  EXPECT_FALSE(GpuState::real_gate(op));
}

TEST(GpuState, RegisterProgramGroups) {
  auto rec = [](int kind, int t, int b, uint32_t controls) {
    phm::GOpM g;
    g.kind = kind;
    g.t = t;
    g.b = b;
    g.controls = controls;
    return g;
  };
  // Width 2 on a 6-bit tile: H(0), H(4), CX(4->5) blocked by nothing but too wide, H(1).
  const std::vector<phm::GOpM> in = {rec(0, 0, 0, 0), rec(0, 4, 0, 0), rec(1, 5, 0, 1u << 4), rec(0, 1, 0, 0)};
  // Four records become six, because each of the two groups is led by a record of kind 64 whose
  // controls hold the group's bits. H(0) and H(4) fill the first group, so the CX on bit 5 and
  // H(1) go to the second.
  const std::vector<phm::GOpM> out = GpuState::reg_program(in, 6, 2);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].kind, 64);
  EXPECT_EQ(out[0].controls, 0b10001u);  // bits 0 and 4
  EXPECT_EQ(out[1].t, 0);
  EXPECT_EQ(out[2].t, 1);  // bit 4 is rank 1
  EXPECT_EQ(out[3].kind, 64);
  EXPECT_EQ(out[3].controls, 0b100010u);  // bits 5 and 1, the CX after H(4) and H(1) not blocked by it
  // Targets are renumbered by rank within the group: in {1, 5} bit 5 has rank 1 and bit 1 has rank
  // 0.
  EXPECT_EQ(out[4].t, 1);
  EXPECT_EQ(out[5].t, 0);
}

// Inside a rerun with an invalid setting: every warm repeats the first warm's error, nothing fits.
TEST(GpuSettings, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const std::string want = std::getenv("PH_TEST_EXPECT");
  // The first round reads the settings; the second takes the path for an already warmed state and
  // must give the same error.
  for (int i = 0; i < 2; ++i) {
    try {
      gs().warm();
      ADD_FAILURE() << "warm passed";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), want);
    }
  }
  // fits turns the setting error into false instead of passing it on.
  EXPECT_FALSE(gs().fits(12, false, false, Precision::kUnset));
}

// The settings are read once per process, so each bad value needs a fresh one, in which the Child
// test does the checking.
TEST(GpuSettings, InvalidValuesAreKept) {
  struct Case {
    const char* env;
    const char* text;
  };
  // The values lie just or far outside the accepted ranges: T 32 to 1024, B 8 to 13, L 2 to 5, REG
  // 0 to 4. REG=-1 covers the wrap to unsigned.
  const Case cases[] = {{"PH_GPU_T=0", "Invalid GPU block setting"},
                        {"PH_GPU_T=2000", "Invalid GPU block setting"},
                        {"PH_GPU_B=14", "Invalid GPU block setting"},
                        {"PH_GPU_L=1", "Invalid GPU block setting"},
                        {"PH_GPU_REG=5", "Invalid PH_GPU_REG"},
                        {"PH_GPU_REG=-1", "Invalid PH_GPU_REG"}};
  // PH_OPENCL_CPU is passed explicitly, since a rerun does not set it by itself. A result of 0
  // means that the child passed.
  for (const Case& c : cases)
    EXPECT_EQ(testing::rerun("GpuSettings.Child", {c.env, "PH_OPENCL_CPU=1", std::string("PH_TEST_EXPECT=") + c.text}),
              0)
        << c.env;
}

}  // namespace
}  // namespace ph
