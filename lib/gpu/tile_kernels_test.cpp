// Kernel harness: every tile record kind in every amplitude layout, run by the device kernels on random
// tiles and compared with the processor's `kernel` (kinds 0 to 5), the 4x4 product (kind 13) and the
// parity formulas (kinds 70 and 71). The fused and register variants must give the base kernel's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/kernel.h"
#include "core/run_state.h"
#include "gpu/device_testhilfe.h"
#include "gpu/gpu_state.h"

namespace ph {
namespace {

// The four ways an amplitude is stored. `max_bits` grows as the amplitude shrinks: 2^11 amplitudes
// of four floats, 2^12 of two and 2^13 of one all come to 32 KiB per tile.
struct Layout {
  const char* name;
  bool real;
  bool single;
  int max_bits;
};
constexpr Layout kLayouts[] = {{"df", false, false, 11}, {"rf", true, false, 12}, {"sc", false, true, 12},
                               {"sr", true, true, 13}};

// Spreads the low bits of `v` over the set bits of `mask`, lowest first. With mask 11010 the value
// 101 gives 10010: its bit 0 goes to position 1, its bit 2 to position 4. Bits of `v` beyond the
// mask's population are dropped. This is how a tile-local index becomes a state index.
uint64_t deposit(uint64_t v, uint64_t mask) {
  uint64_t r = 0;
  for (; mask != 0 && v != 0; mask &= mask - 1, v >>= 1)
    if (v & 1) r |= mask & (~mask + 1);
  return r;
}

cplx phase(double a) { return {std::cos(a), std::sin(a)}; }

// hi = (float)v, lo = (float)(v - hi). Kept out of line: GCC 12's SLP vectoriser at -O2 and above drops the
// rounding of hi when it vectorises neighbouring splits, which leaves lo at 0.
[[gnu::noinline]] void split(double v, float* hi, float* lo) {
  // `lo` keeps what the float rounding of `v` lost, so hi + lo summed in double restores far more
  // digits than one float holds.
  const float h = static_cast<float>(v);
  *hi = h;
  *lo = static_cast<float>(v - static_cast<double>(h));
}

// A record built outside `convert`: kinds 70 and 71 with the reference they stand for.
struct ParityRecord {
  // Complete for kind 70. For kind 71 only `kind` is set here; `build` fills in the counts and
  // offsets, because they depend on where the codes and the table land in the program.
  phm::GOpM record;
  // Global bit mask: an even parity of (index AND m) multiplies by `fa`, an odd one by `fb`.
  uint64_t m = 0;                              // kind 70
  cplx fa, fb;                                 // kind 70
  std::vector<std::pair<uint64_t, int>> members;  // kind 71: global bit mask, sign
  double angle = 0;
  cplx factor;
};

// One entry of a tile program: an Op (tile-local positions) or a parity record.
struct Entry {
  // Selects which of the two other members counts: `pr` when true, `op` when false.
  bool parity = false;
  Op op;
  ParityRecord pr;
};

// Holds one random tile shape and one program in both forms, entries for the processor and records
// for the device. The amplitudes live in the shared `gpu_state()`, so a test calls `build` and
// `fill`, takes `reference` from the filled amplitudes, then calls `dispatch` and at last
// `difference`. One seeded generator feeds the mask, the program and the amplitudes, so the order
// of the calls decides the values drawn.
class Harness {
 public:
  Harness(const Layout& layout, int a, int extra, int L, uint64_t seed) : lay_(layout), a_(a), L_(L), rng_(seed) {
    n_ = a + extra;
    // The tile mask: the low min(a, L) bits, then random further bits.
    const int e = std::min(a, L);
    // The low e state bits are in the tile in any case, which makes its amplitudes lie in runs of
    // 2^e neighbours. For a=5, extra=6, L=2 the mask is bits 0 and 1 plus three random ones of
    // bits 2 to 10.
    mask_ = (uint64_t{1} << e) - 1;
    std::vector<int> rest;
    for (int q = e; q < n_; ++q) rest.push_back(q);
    std::shuffle(rest.begin(), rest.end(), rng_);
    for (int k = 0; k < a - e; ++k) mask_ |= uint64_t{1} << rest[static_cast<size_t>(k)];
    outside_ = ((uint64_t{1} << n_) - 1) & ~mask_;
  }

  double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A random unitary of the given form: 3 and 2 are diagonal, 1 is a real rotation, 4 has an
  // imaginary off-diagonal, anything else is a general one with a global phase. Forms 4 and the
  // general one are complex, so callers must not ask for them in a real layout.
  std::array<cplx, 4> matrix(int form) {
    const double th = uni(0, 3), b = uni(-3, 3), c = uni(-3, 3), d = uni(-3, 3);
    std::array<cplx, 4> m;
    switch (form) {
      case 3: m = {cplx(1, 0), 0, 0, lay_.real ? cplx(-1, 0) : phase(b)}; break;
      case 2: m = {lay_.real ? cplx(-1, 0) : phase(c), 0, 0, lay_.real ? cplx(1, 0) : phase(b)}; break;
      case 4: m = {std::cos(th), cplx(0, -std::sin(th)), cplx(0, -std::sin(th)), std::cos(th)}; break;
      case 1: m = {std::cos(th), -std::sin(th), std::sin(th), std::cos(th)}; break;
      default:
        m = {phase(b) * std::cos(th), phase(c) * std::sin(th), -std::conj(phase(c)) * std::sin(th),
             std::conj(phase(b)) * std::cos(th)};
        for (cplx& x : m) x *= phase(d);
    }
    return m;
  }

  // Up to `count` distinct tile-local bits outside `avoid`. A repeated or avoided draw is simply
  // tried again, and the limit of 100 tries ends the loop when too few bits are free, so the
  // result can hold fewer.
  uint64_t local_bits(int count, uint64_t avoid) {
    uint64_t r = 0;
    for (int tries = 0; std::popcount(r) < count && tries < 100; ++tries) {
      const int q = pick(0, a_ - 1);
      if (!((avoid >> q) & 1)) r |= uint64_t{1} << q;
    }
    return r;
  }

  Op random_op(int kind) {
    Op op;
    op.kind = kind;
    op.target = pick(0, a_ - 1);
    // Drawn for every kind, though not every kind uses it. A tile needs at least two bits, or this
    // loop would not end.
    do op.second = pick(0, a_ - 1);
    while (op.second == op.target);
    switch (kind) {
      case kMatrix: op.matrix = matrix(lay_.real ? (pick(0, 2) == 0 ? 2 : 1) : pick(0, 4)); break;
      case kControlled:
        op.matrix = matrix(lay_.real ? 1 : pick(0, 4));
        op.mask = local_bits(pick(1, 2), bit(op.target));
        break;
      case kMultiX: op.mask = local_bits(pick(0, 2), bit(op.target)); break;
      case kPhase:
        // Nothing is avoided here: the mask may contain the target, and it may be empty.
        op.mask = local_bits(pick(0, 3), 0);
        op.phase = lay_.real ? cplx(-1, 0) : phase(uni(-3, 3));
        break;
      case kDiagonal: {
        // All 2^a real parts come first, then all imaginary parts; `build` reads the table in the
        // same two halves.
        auto d = std::make_shared<std::vector<double>>(size_t{2} << a_);
        for (size_t j = 0; j < (size_t{1} << a_); ++j) {
          const cplx v = lay_.real ? cplx(pick(0, 1) ? 1.0 : -1.0, 0) : phase(uni(-3, 3));
          (*d)[j] = v.real();
          (*d)[j + (size_t{1} << a_)] = v.imag();
        }
        op.diagonal = d;
        break;
      }
      case kPair: {
        // The product of two 2x2 unitaries is unitary again. For r=2, c=1 the entry is u[1] *
        // v[2].
        const std::array<cplx, 4> u = matrix(lay_.real ? 1 : 0), v = matrix(lay_.real ? 1 : 0);
        auto m = std::make_shared<std::array<cplx, 16>>();
        // kron(v on second, u on target), rows and columns by pair index (bit t) + 2 (bit b).
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) (*m)[4 * r + c] = u[2 * (r & 1) + (c & 1)] * v[2 * (r >> 1) + (c >> 1)];
        op.matrix4 = m;
        break;
      }
      default: break;
    }
    return op;
  }

  // Parity masks are drawn over all n_ state bits, not just the tile's, so that parities with bits
  // inside the tile, outside it and on both sides come up.
  ParityRecord random_parity(int kind) {
    ParityRecord p;
    phm::GOpM& g = p.record;
    g.kind = kind;
    if (kind == phm::kParityDiagonal) {
      // Two equal draws leave a mask of one bit, which is a valid case too.
      for (int k = 0; k < 2; ++k) p.m |= uint64_t{1} << pick(0, n_ - 1);
      p.fa = lay_.real ? cplx(-1, 0) : phase(uni(-3, 3));
      p.fb = lay_.real ? cplx(1, 0) : phase(uni(-3, 3));
      // The factors take the places that the first and last element of a 2x2 matrix of (re, im)
      // pairs would have; elements 2 to 5 stay zero.
      split(p.fa.real(), &g.uh[0], &g.ul[0]);
      split(p.fa.imag(), &g.uh[1], &g.ul[1]);
      split(p.fb.real(), &g.uh[6], &g.ul[6]);
      split(p.fb.imag(), &g.uh[7], &g.ul[7]);
      g.m_lo = static_cast<uint32_t>(p.m);
      g.m_hi = static_cast<uint32_t>(p.m >> 32);
      return p;
    }
    const int count = pick(1, 5);
    for (int k = 0; k < count; ++k) {
      uint64_t m = uint64_t{1} << pick(0, n_ - 1);
      if (pick(0, 2) > 0) m |= uint64_t{1} << pick(0, n_ - 1);
      p.members.push_back({m, pick(0, 1) ? -1 : 1});
    }
    // A real layout has to stay real: multiples of pi turn the phase into 1 or -1.
    p.angle = lay_.real ? kPi : uni(-3, 3);
    p.factor = lay_.real ? cplx(-1, 0) : phase(uni(-3, 3));
    return p;
  }

  // Local position of a state bit inside the tile, or -1.
  int local(int q) const { return ((mask_ >> q) & 1) ? std::popcount(mask_ & ((uint64_t{1} << q) - 1)) : -1; }

  // Packs a member into one word: bits 0 to 5 the first position, 6 to 11 the second, bit 12 a
  // negative sign, 13 and 14 the flags. Flags: 3 both bits in the tile, 2 a single bit in the
  // tile, 1 one inside (put first) and one outside, 0 none inside; 63 marks a missing second bit.
  // Positions inside are tile-local, outside global. With tile mask 10011, bits 1 and 3 and sign
  // +1 give 1 + 3*64 + 8192 = 8385. `m` must have one or two bits set.
  uint32_t code(uint64_t m, int sign) const {
    const int d = std::countr_zero(m);
    const uint64_t rest = m & (m - 1);
    const int j = rest ? std::countr_zero(rest) : -1;
    uint32_t flags, first, second;
    if (j < 0) {
      flags = local(d) >= 0 ? 2 : 0;
      first = local(d) >= 0 ? local(d) : d;
      second = 63;
    } else if (local(d) >= 0 && local(j) >= 0) {
      flags = 3, first = local(d), second = local(j);
    } else if (local(d) >= 0 || local(j) >= 0) {
      flags = 1;
      first = local(d) >= 0 ? local(d) : local(j);
      second = local(d) >= 0 ? j : d;
    } else {
      flags = 0, first = d, second = j;
    }
    return first | (second << 6) | (sign < 0 ? 4096u : 0u) | (flags << 13);
  }

  // Builds the records, tables and codes of a program.
  void build(const std::vector<Entry>& program) {
    records_.clear();
    tables_.clear();
    codes_.clear();
    // One table entry is four floats (re hi, re lo, im hi, im lo), hence the division by 4
    // wherever an offset is taken.
    auto push = [this](cplx v) {
      float p[4];
      split(v.real(), &p[0], &p[1]);
      split(v.imag(), &p[2], &p[3]);
      tables_.insert(tables_.end(), p, p + 4);
    };
    for (const Entry& e : program) {
      if (e.parity && e.pr.record.kind == phm::kParityDiagonal) {
        records_.push_back(e.pr.record);
        continue;
      }
      if (e.parity) {
        phm::GOpM g = e.pr.record;
        int negative = 0;
        for (const auto& [m, s] : e.pr.members) negative += s < 0;
        g.t = negative;
        g.b = static_cast<int>(e.pr.members.size());
        g.controls = static_cast<uint32_t>(codes_.size());
        g.table = static_cast<uint32_t>(tables_.size() / 4);
        for (const auto& [m, s] : e.pr.members) codes_.push_back(code(m, s));
        // The signed sum of the parities runs from -negative to b - negative, so the table has b +
        // 1 entries and a sum s is found at s + negative. Three members with one negative give the
        // sums -1 to 2 in four entries.
        for (int k = -negative; k <= g.b - negative; ++k) push(phase(k * e.pr.angle) * e.pr.factor);
        records_.push_back(g);
        continue;
      }
      // Must be taken before the entry's own values are pushed, as it is the index of the first of
      // them.
      const uint32_t offset = static_cast<uint32_t>(tables_.size() / 4);
      if (e.op.kind == kPair)
        for (const cplx& v : *e.op.matrix4) push(v);
      if (e.op.kind == kDiagonal) {
        const std::vector<double>& d = *e.op.diagonal;
        for (size_t j = 0; j < d.size() / 2; ++j) push({d[j], d[j + d.size() / 2]});
      }
      const bool tabled = e.op.kind == kPair || e.op.kind == kDiagonal;
      records_.push_back(GpuState::convert(e.op, tabled ? offset : 0));
    }
  }

  // Fills the device state with random amplitudes and returns them as read back in the layout's precision.
  std::vector<cplx> fill() {
    GpuState& gs = gpu_state();
    gs.begin(n_, Sparse(1), lay_.real, lay_.single, lay_.single ? Precision::kSingle : Precision::kExact);
    EXPECT_EQ(gs.real != 0, lay_.real);
    EXPECT_EQ(gs.single != 0, lay_.single);
    float* f = static_cast<float*>(gs.host());
    std::vector<cplx> v(gs.size);
    for (uint64_t i = 0; i < gs.size; ++i) {
      const double re = uni(-1, 1), im = lay_.real ? 0.0 : uni(-1, 1);
      write(f, i, {re, im});
      // Read back rather than kept as drawn, so that the rounding on storing is in the reference's
      // input too and does not count as a kernel error.
      v[i] = read(f, i);
    }
    return v;
  }

  void write(float* f, uint64_t i, cplx a) const {
    if (lay_.real && lay_.single) f[i] = static_cast<float>(a.real());
    else if (lay_.real) split(a.real(), f + 2 * i, f + 2 * i + 1);
    else if (lay_.single) f[2 * i] = static_cast<float>(a.real()), f[2 * i + 1] = static_cast<float>(a.imag());
    else split(a.real(), f + 4 * i, f + 4 * i + 1), split(a.imag(), f + 4 * i + 2, f + 4 * i + 3);
  }

  // The inverse of `write`. The high part is widened to double before the low part is added; a sum
  // in float would lose the low part again.
  cplx read(const float* f, uint64_t i) const {
    if (lay_.real && lay_.single) return {f[i], 0};
    if (lay_.real) return {double(f[2 * i]) + f[2 * i + 1], 0};
    if (lay_.single) return {f[2 * i], f[2 * i + 1]};
    return {double(f[4 * i]) + f[4 * i + 1], double(f[4 * i + 2]) + f[4 * i + 3]};
  }

  // The processor's answer for the whole state.
  std::vector<cplx> reference(std::vector<cplx> state, const std::vector<Entry>& program) const {
    // Every setting of the bits outside the tile is one tile. Each is gathered, run through the
    // whole program and scattered back; the tiles are disjoint, so their order does not matter.
    const uint64_t tiles = uint64_t{1} << (n_ - a_);
    const uint64_t sz = uint64_t{1} << a_;
    std::vector<cplx> tile(sz);
    for (uint64_t g = 0; g < tiles; ++g) {
      const uint64_t base = deposit(g, outside_);
      for (uint64_t j = 0; j < sz; ++j) tile[j] = state[base | deposit(j, mask_)];
      for (const Entry& e : program) {
        if (e.parity) {
          for (uint64_t j = 0; j < sz; ++j) {
            // Parity masks name state bits, so the test needs the global index; the local j would
            // miss the bits outside the tile.
            const uint64_t gi = base | deposit(j, mask_);
            if (e.pr.record.kind == phm::kParityDiagonal) {
              tile[j] *= (std::popcount(gi & e.pr.m) & 1) ? e.pr.fb : e.pr.fa;
            } else {
              int s = 0;
              for (const auto& [m, sign] : e.pr.members) s += sign * (std::popcount(gi & m) & 1);
              tile[j] *= phase(s * e.pr.angle) * e.pr.factor;
            }
          }
        } else if (e.op.kind == kPair) {
          const int t = e.op.target, b = e.op.second;
          for (uint64_t j = 0; j < sz; ++j) {
            // Only the index with both bits clear stands for its group of four, so each group is
            // transformed once. `idx` has the row order of the 4x4 matrix: bit t counts 1, bit b
            // counts 2.
            if ((j >> t) & 1 || (j >> b) & 1) continue;
            const uint64_t idx[4] = {j, j | bit(t), j | bit(b), j | bit(t) | bit(b)};
            cplx old[4], out[4] = {};
            for (int c = 0; c < 4; ++c) old[c] = tile[idx[c]];
            for (int r = 0; r < 4; ++r)
              for (int c = 0; c < 4; ++c) out[r] += (*e.op.matrix4)[4 * r + c] * old[c];
            for (int r = 0; r < 4; ++r) tile[idx[r]] = out[r];
          }
        } else {
          // Kinds up to `kMultiX` are counted by pairs, half as many as amplitudes; the others run
          // over every amplitude.
          const bool pairs = e.op.kind <= kMultiX;
          kernel(tile.data(), e.op, 0, pairs ? sz / 2 : sz);
        }
      }
      for (uint64_t j = 0; j < sz; ++j) state[base | deposit(j, mask_)] = tile[j];
    }
    return state;
  }

  // Dispatches the built program with `kernel`; a register kernel of width w gets the register program.
  void dispatch(const std::string& kernel, uint32_t fuse1, int w) {
    GpuState& gs = gpu_state();
    const int e = std::min(a_, L_);
    // State offset of each run of 2^e neighbouring amplitudes. Local index j lies at base |
    // offsets[j >> e] | (low e bits of j), which holds because the mask's low e bits are
    // contiguous.
    std::vector<uint64_t> offsets(size_t{1} << (a_ - e));
    for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = deposit(uint64_t{i} << e, mask_);
    std::vector<phm::GOpM> program = w > 0 ? GpuState::reg_program(records_, a_, w) : records_;
    phm::TileArgs args;
    args.count = static_cast<uint32_t>(program.size());
    args.B = static_cast<uint32_t>(a_);
    args.n = static_cast<uint32_t>(n_);
    // The low-bit count really used, capped at the tile's size, so that it agrees with the length
    // of `offsets`.
    args.L = static_cast<uint32_t>(e);
    args.mask = mask_;
    args.outside = outside_;
    args.fuse1 = fuse1;
    // A register kernel has one thread per 2^w amplitudes. The others get at most one per
    // amplitude pair, within 256 and the kernel's own limit.
    const uint64_t threads = w > 0 ? uint64_t{1} << (a_ - w)
                                   : std::min<uint64_t>({phm::threads_max(kernel.c_str()), uint64_t{1} << (a_ - 1), 256});
    // In two command buffers where the state has two groups or more: the second starts at a group offset.
    const uint64_t groups = uint64_t{1} << (n_ - a_);
    // Four groups become (0, 2) and (2, 2). A single group becomes (0, 1) and an empty half, which
    // is skipped.
    for (const auto& [first, count] : {std::pair{uint64_t{0}, (groups + 1) / 2}, std::pair{(groups + 1) / 2, groups / 2}})
      if (count > 0)
        phm::tile(kernel.c_str(), gs.bytes_per_amp, args, program.data(), program.size(), tables_.data(),
                  tables_.size(), offsets.data(), offsets.size(), threads, codes_.data(), w > 0 ? 0 : codes_.size(),
                  first, count);
  }

  // Largest difference between the device state and `want`.
  double difference(const std::vector<cplx>& want) {
    const float* f = static_cast<const float*>(gpu_state().host());
    double worst = 0;
    for (uint64_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(read(f, i) - want[i]));
    return worst;
  }

  // An absolute bound, fitting because each drawn component lies within -1 and 1. The looser one
  // is for amplitudes held in one float per component, the tighter one for hi/lo pairs.
  double tolerance() const { return lay_.single ? 1e-5 : 1e-12; }

  // A reference: the layout has to outlive the harness.
  const Layout& lay_;
  int a_, L_, n_ = 0;
  uint64_t mask_ = 0, outside_ = 0;
  std::mt19937_64 rng_;
  std::vector<phm::GOpM> records_;
  std::vector<float> tables_;
  std::vector<uint32_t> codes_;
};

// Draws 0 to 6 pick an operation, 7 and 8 a parity record. With `parity` false the upper limit is
// 6, as the register programs need: `dispatch` passes them no parity codes.
std::vector<Entry> random_program(Harness& h, int count, bool parity) {
  const int kinds[] = {kMatrix, kControlled, kMultiX, kPhase, kSwap, kDiagonal, kPair};
  std::vector<Entry> program;
  for (int i = 0; i < count; ++i) {
    Entry e;
    const int r = h.pick(0, parity ? 8 : 6);
    if (r >= 7) {
      e.parity = true;
      e.pr = h.random_parity(r == 7 ? phm::kParityDiagonal : phm::kPhaseGroup);
    } else {
      e.op = h.random_op(kinds[r]);
    }
    program.push_back(e);
  }
  return program;
}

class TileKernels : public ::testing::TestWithParam<Layout> {};

// Each kind alone, at the layout's largest tile and at smaller tiles with other low-bit counts.
TEST_P(TileKernels, EveryKindAlone) {
  const Layout& lay = GetParam();
  const std::string base = std::string("ph_tile_") + lay.name;
  struct Shape {
    int a, extra, L;
  };
  // Tile bits, bits outside the tile, and low contiguous bits. The last two shapes are small tiles
  // with many groups: a=4 with 7 bits outside makes 128.
  const Shape shapes[] = {{lay.max_bits, 2, 3}, {lay.max_bits - 1, 3, 2}, {lay.max_bits - 2, 2, 5}, {5, 6, 2}, {4, 7, 3}};
  // Every harness gets its own fixed seed, so the cases differ from each other but repeat from run
  // to run.
  uint64_t seed = 1;
  for (const Shape& s : shapes) {
    for (int kind : {0, 1, 2, 3, 4, 5, 13, 70, 71}) {
      for (int rep = 0; rep < 3; ++rep) {
        Harness h(lay, s.a, s.extra, s.L, seed++);
        std::vector<Entry> program(1);
        if (kind >= 70) {
          program[0].parity = true;
          program[0].pr = h.random_parity(kind);
        } else {
          program[0].op = h.random_op(kind);
        }
        h.build(program);
        const std::vector<cplx> start = h.fill();
        const std::vector<cplx> want = h.reference(start, program);
        h.dispatch(base, 0, 0);
        EXPECT_LE(h.difference(want), h.tolerance()) << lay.name << " kind " << kind << " a=" << s.a << " L=" << s.L;
      }
    }
  }
}

// Programs of twenty mixed records through the base kernel, the fused variants and the register kernels.
TEST_P(TileKernels, MixedProgramsInEveryVariant) {
  const Layout& lay = GetParam();
  const std::string base = std::string("ph_tile_") + lay.name;
  struct Variant {
    std::string kernel;
    uint32_t fuse1;
    int w;
  };
  // `fuse1` has to match the kernel's suffix (2 for _f2, 3 for _f3 and the register kernels), and
  // w the register width in its name. The single layouts run only the first two variants.
  std::vector<Variant> variants = {{base, 0, 0}, {base + "_f2", 2, 0}};
  if (!lay.single) variants.push_back({base + "_f3", 3, 0});
  if (!lay.single && !lay.real) variants.insert(variants.end(), {{base + "_reg2", 3, 2}, {base + "_reg3", 3, 3}});
  if (!lay.single && lay.real) variants.insert(variants.end(), {{base + "_reg3", 3, 3}, {base + "_reg4", 3, 4}});
  uint64_t seed = 100;
  for (const Variant& v : variants) {
    for (int a : {lay.max_bits, lay.max_bits - 1}) {
      Harness h(lay, a, 2, 3, seed++);
      const std::vector<Entry> program = random_program(h, 20, v.w == 0);
      h.build(program);
      const std::vector<cplx> start = h.fill();
      const std::vector<cplx> want = h.reference(start, program);
      h.dispatch(v.kernel, v.fuse1, v.w);
      EXPECT_LE(h.difference(want), h.tolerance()) << v.kernel << " a=" << a;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TileKernels, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ph
