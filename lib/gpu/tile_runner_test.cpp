// The tile runner: tile checks, the work budget, refusals, the offset table, the packing of diagonal-group
// records into parity diagonals and phase groups, and whole tiles against the processor.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "core/compile.h"
#include "core/kernel.h"
#include "core/run_state.h"
#include "gpu/device_testhilfe.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_testhilfe.h"

namespace ph {
namespace {

using testing::gate;
using testing::gs;

GpuState::GD parity(uint64_t mask, cplx a, cplx b) {
  GpuState::GD g;
  g.active = 1;
  g.mask = mask;
  g.a = a;
  g.b = b;
  return g;
}

std::string error_of(const std::vector<Op>& ops, int a, uint64_t mask, std::vector<GpuState::GD> gds = {}) {
  if (gds.empty()) gds.resize(ops.size());
  try {
    gs().tiles(ops, a, mask, gds);
    phm::sync();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(TileRunner, Refusals) {
  gs().begin(12, Sparse(1), false, false, Precision::kUnset);  // complex double-float: tiles of at most 11 bits
  const std::vector<Op> h = {gate("H", {0})};
  EXPECT_EQ(error_of(h, 12, 0xfff), "Invalid GPU tile");       // above the layout's limit
  EXPECT_EQ(error_of(h, 11, 0x7fe), "Invalid GPU tile");       // low bits missing
  EXPECT_EQ(error_of(h, 11, 0x3ff), "Invalid GPU tile");       // ten bits for eleven
  EXPECT_EQ(error_of(h, 11, 0x17ff), "Invalid GPU tile");      // a bit beyond the state
  EXPECT_EQ(error_of({gate("H", {11})}, 11, 0x7ff), "Invalid GPU tile");  // a position beyond the tile
  EXPECT_EQ(error_of(h, 11, 0xbff), "");
  Op measure;
  measure.kind = kMeasure;
  EXPECT_EQ(error_of({measure}, 11, 0x7ff), "Unsupported GPU operation");
  gs().work_budget = 3 * gs().size;
  gs().work_done = 0;
  EXPECT_EQ(error_of({h[0], h[0]}, 11, 0x7ff), "");
  EXPECT_EQ(error_of({h[0], h[0]}, 11, 0x7ff), "Work budget exceeded");
  gs().work_budget = 0;

  gs().begin(12, Sparse(1), true, false, Precision::kUnset);  // real
  EXPECT_EQ(error_of({gate("RZ", {1}, {0.3})}, 12, 0xfff), "Complex gate in a real state");
  EXPECT_EQ(error_of({measure}, 12, 0xfff), "Complex gate in a real state");
  EXPECT_EQ(error_of({Op{}}, 12, 0xfff, {parity(3, cplx(1, 0), cplx(0, 1))}), "Complex gate in a real state");
  EXPECT_EQ(error_of({gate("RY", {1}, {0.3}), gate("CX", {0, 5})}, 12, 0xfff), "");
}

TEST(TileRunner, OffsetTable) {
  const uint64_t mask = 0b1011'0101'0000'0111ull | (uint64_t{1} << 20) | (uint64_t{1} << 22) | (uint64_t{1} << 30);
  ASSERT_EQ(std::popcount(mask), 11);
  const std::vector<uint64_t> t = GpuState::offset_table(11, mask, 3);
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], uint64_t{1} << 8);  // the fourth-lowest set bit
  EXPECT_EQ(t[255], mask & ~uint64_t{7});
}

TEST(TileRunner, PhaseGroups) {
  gs().begin(14, Sparse(1), false, false, Precision::kUnset);
  const uint64_t tile = 0x7ff;
  const cplx a = std::polar(1.0, 0.2), b = std::polar(1.0, 0.9);  // angle 0.7
  // Three parity diagonals of one angle on different pairs: one phase group of three members.
  const std::vector<Op> ops(3);
  const std::vector<GpuState::GD> three = {parity(0b11, a, b), parity((1 << 4) | (1 << 12), a, b),
                                           parity((1 << 12) | (1 << 13), a, b)};
  GpuState::TileProgram p = gs().build_tile(ops, 11, tile, three);
  ASSERT_EQ(p.records.size(), 1u);
  EXPECT_EQ(p.records[0].kind, 71);
  EXPECT_EQ(p.records[0].b, 3);
  EXPECT_EQ(p.records[0].t, 0);
  EXPECT_EQ(p.records[0].form, 1);  // one pair inside the tile
  EXPECT_EQ(p.tables.size(), 4u * 4);
  ASSERT_EQ(p.codes.size(), 3u);
  EXPECT_EQ(p.codes[2], 0u | (1u << 6) | (3u << 13));       // the inside pair comes last
  EXPECT_EQ(p.codes[0], 4u | (12u << 6) | (1u << 13));      // bit 4 inside, bit 12 outside
  EXPECT_EQ(p.codes[1], 12u | (13u << 6));                   // both outside
  // Opposite angles: too few members for a group, so two parity diagonals.
  p = gs().build_tile(std::vector<Op>(2), 11, tile, {parity(3, a, b), parity(5, b, a)});
  ASSERT_EQ(p.records.size(), 2u);
  EXPECT_EQ(p.records[0].kind, 70);
  EXPECT_EQ(p.records[1].kind, 70);
}

// Inside a rerun with PH_GPU_GD_MIN set: the grouping the Part's edge cases name.
TEST(TileRunnerGroups, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  gs().begin(14, Sparse(1), false, false, Precision::kUnset);
  const cplx a = std::polar(1.0, 0.2), b = std::polar(1.0, 0.9);
  const int least = std::atoi(std::getenv("PH_GPU_GD_MIN"));
  if (least == 4) {
    const GpuState::TileProgram p = gs().build_tile(std::vector<Op>(3), 11, 0x7ff,
                                                    {parity(3, a, b), parity(6, a, b), parity(12, a, b)});
    ASSERT_EQ(p.records.size(), 3u);
    for (const auto& r : p.records) EXPECT_EQ(r.kind, 70);
  } else {
    const GpuState::TileProgram p = gs().build_tile(std::vector<Op>(2), 11, 0x7ff, {parity(3, a, b), parity(5, b, a)});
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].kind, 71);
    EXPECT_EQ(p.records[0].t, 1);
    EXPECT_EQ(p.tables.size(), 3u * 4);
  }
}

TEST(TileRunnerGroups, Settings) {
  EXPECT_EQ(testing::rerun("TileRunnerGroups.Child", {"PH_GPU_GD_MIN=4", "PH_OPENCL_CPU=1"}), 0);
  EXPECT_EQ(testing::rerun("TileRunnerGroups.Child", {"PH_GPU_GD_MIN=2", "PH_OPENCL_CPU=1"}), 0);
}

// Whole tiles (gates and diagonal-group records with bits outside the tile) against the processor.
TEST(TileRunner, TilesEqualTheProcessor) {
  struct Case {
    bool real, single;
    Precision precision;
    double tol;
  };
  const Case cases[] = {{false, false, Precision::kUnset, 1e-12},
                        {true, false, Precision::kUnset, 1e-12},
                        {false, true, Precision::kSingle, 1e-5},
                        {true, true, Precision::kSingle, 1e-5}};
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const Case& c : cases) {
    const int n = 14;
    gs().begin(n, Sparse(1), c.real, c.single, c.precision);
    const int a = GpuState::tile_limit(gs().bytes_per_amp) - 1;
    // The tile: the low three bits and the top a - 3 bits.
    uint64_t mask = 7;
    for (int q = n - (a - 3); q < n; ++q) mask |= uint64_t{1} << q;
    float* f = static_cast<float*>(gs().host());
    std::vector<cplx> state(gs().size);
    for (uint64_t i = 0; i < gs().size; ++i) {
      const cplx v(u(rng), c.real ? 0.0 : u(rng));
      if (c.real && c.single) f[i] = static_cast<float>(v.real()), state[i] = {f[i], 0};
      else if (c.single) f[2 * i] = static_cast<float>(v.real()), f[2 * i + 1] = static_cast<float>(v.imag()),
                         state[i] = {f[2 * i], f[2 * i + 1]};
      else if (c.real) f[2 * i] = static_cast<float>(v.real()), f[2 * i + 1] = 0, state[i] = {f[2 * i], 0};
      else f[4 * i] = static_cast<float>(v.real()), f[4 * i + 1] = 0, f[4 * i + 2] = static_cast<float>(v.imag()),
           f[4 * i + 3] = 0, state[i] = {f[4 * i], f[4 * i + 2]};
    }
    const cplx pa = c.real ? cplx(1, 0) : std::polar(1.0, 0.3), pb = c.real ? cplx(-1, 0) : std::polar(1.0, 1.1);
    std::vector<Op> ops = {c.real ? gate("RY", {0}, {0.4}) : gate("U", {0}, {0.4, 0.5, 0.6}), Op{}, Op{},
                           gate("CX", {1, 4}), Op{}, gate("SWAP", {2, a - 1})};
    std::vector<GpuState::GD> gds(ops.size());
    gds[1] = parity((uint64_t{1} << 3) | (uint64_t{1} << 5), pa, pb);  // bits outside the tile
    gds[2] = parity((uint64_t{1} << 3) | (uint64_t{1} << 12), pa, pb);
    gds[4] = parity(uint64_t{1} << 4, pb, pa);
    gs().tiles(ops, a, mask, gds);
    // The processor's answer, tile by tile: local index j is bit k of j at the k-th bit of mask.
    const uint64_t outside = (gs().size - 1) & ~mask;
    const std::vector<uint64_t> local = GpuState::offset_table(a, mask, 0);
    for (uint64_t g = 0; g < (gs().size >> a); ++g) {
      uint64_t base = 0, v = g;
      for (uint64_t m = outside; m != 0 && v != 0; m &= m - 1, v >>= 1)
        if (v & 1) base |= m & (~m + 1);
      std::vector<cplx> tile(size_t{1} << a);
      for (size_t j = 0; j < tile.size(); ++j) tile[j] = state[base | local[j]];
      for (size_t k = 0; k < ops.size(); ++k) {
        if (gds[k].active) {
          for (size_t j = 0; j < tile.size(); ++j)
            tile[j] *= (std::popcount((base | local[j]) & gds[k].mask) & 1) ? gds[k].b : gds[k].a;
        } else {
          kernel(tile.data(), ops[k], 0, ops[k].kind <= kMultiX ? tile.size() / 2 : tile.size());
        }
      }
      for (size_t j = 0; j < tile.size(); ++j) state[base | local[j]] = tile[j];
    }
    f = static_cast<float*>(gs().host());
    double worst = 0;
    for (uint64_t i = 0; i < gs().size; ++i) {
      cplx got;
      if (c.real && c.single) got = {f[i], 0};
      else if (c.single) got = {f[2 * i], f[2 * i + 1]};
      else if (c.real) got = {double(f[2 * i]) + f[2 * i + 1], 0};
      else got = {double(f[4 * i]) + f[4 * i + 1], double(f[4 * i + 2]) + f[4 * i + 3]};
      worst = std::max(worst, std::abs(got - state[i]));
    }
    EXPECT_LE(worst, c.tol) << "bytes " << gs().bytes_per_amp;
  }
}

}  // namespace
}  // namespace ph
