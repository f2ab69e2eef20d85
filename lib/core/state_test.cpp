#include "core/state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/compile.h"
#include "core/isa.h"
#include "core/kernel.h"
#include "core/ops_testhilfe.h"
#include "core/workers.h"

namespace ph {
namespace {

using testing::max_distance;
using testing::random_amplitudes;
using testing::random_op;
using testing::reference_apply;

void load(State& s, const std::vector<cplx>& a) {
  s.materialize();
  std::copy(a.begin(), a.end(), s.amps.data);
}

class Threads : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (pool() == nullptr) install_pool(8);
    run_threads = GetParam();
  }
  void TearDown() override {
    run_threads = 1;
    select_isa(best_isa());
  }
};

// Every unitary kind, on every instruction set this machine has, on a state large enough to be split
// into parts, against the definition.
TEST_P(Threads, FullMatchesDefinitionOnEveryIsa) {
  std::mt19937_64 rng(11);
  for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
    if (!select_isa(isa)) continue;
    for (int n : {1, 3, 16}) {
      State s(n);
      auto want = random_amplitudes(n, rng);
      load(s, want);
      for (int k = 0; k < 60; ++k) {
        Op op;
        if (n >= 3) {
          op = random_op(n, rng);
        } else {
          op.matrix = testing::random_unitary(rng);
        }
        if (k % 10 == 9) {  // a table over the whole state
          std::vector<Op> diag{op, op};
          diag[0] = Op{};
          diag[0].kind = kPhase;
          diag[0].mask = 0;
          diag[0].phase = std::polar(1.0, 0.3);
          diag[1] = diag[0];
          diag[1].phase = std::polar(1.0, 0.1 * k);
          merge_diagonals(diag, n);
          op = diag[0];
        }
        s.full(op);
        reference_apply(want, op);
        ASSERT_LT(max_distance(s.amps.data, want.data(), want.size()), 1e-13)
            << isa_name(isa) << " n=" << n << " op " << k << " kind " << op.kind << " target " << op.target;
      }
    }
  }
}

// The multi-qubit gates of the instruction table, compiled and applied to every basis state, against
// their textbook action (each maps a basis state to one basis state times a factor). Wire order is
// that of the instruction: controls first, target last; bit q of an index is qubit q.
TEST(Kernel, MultiQubitGatesMatchTextbook) {
  struct Case {
    const char* name;
    std::vector<int> wires;
    double theta;
  } cases[] = {{"CX", {2, 0}, 0}, {"CCX", {0, 2, 1}, 0}, {"CY", {1, 2}, 0},
               {"CZ", {2, 0}, 0}, {"CP", {0, 1}, 0.9}, {"SWAP", {0, 2}, 0}};
  const cplx i1(0.0, 1.0);
  for (const Case& c : cases) {
    Gate g;
    g.name = c.name;
    g.wires = c.wires;
    g.params = {c.theta};
    const Op op = compile(g);
    for (uint64_t in = 0; in < 8; ++in) {
      auto v = [&](int k) { return static_cast<int>((in >> c.wires[static_cast<size_t>(k)]) & 1); };
      uint64_t out = in;
      cplx factor = 1.0;
      const std::string name = c.name;
      if (name == "CX" && v(0)) out ^= bit(c.wires[1]);
      if (name == "CCX" && v(0) && v(1)) out ^= bit(c.wires[2]);
      if (name == "CY" && v(0)) {
        out ^= bit(c.wires[1]);
        factor = v(1) ? -i1 : i1;
      }
      if (name == "CZ" && v(0) && v(1)) factor = -1.0;
      if (name == "CP" && v(0) && v(1)) factor = std::exp(i1 * c.theta);
      if (name == "SWAP" && v(0) != v(1)) out ^= bit(c.wires[0]) | bit(c.wires[1]);
      State s(3);
      s.materialize();
      s.amps.data[in] = 1.0;
      s.full(op);
      for (uint64_t k = 0; k < 8; ++k) {
        const cplx want = k == out ? factor : cplx(0.0, 0.0);
        EXPECT_LT(std::abs(s.amps.data[k] - want), 1e-15) << c.name << " in " << in << " at " << k;
      }
    }
  }
}

// Pair ranges that start and end inside a stretch of pairs.
TEST(Kernel, RangesCanStartAnywhere) {
  std::mt19937_64 rng(5);
  for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
    if (!select_isa(isa)) continue;
    for (int t = 0; t < 6; ++t) {
      auto a = random_amplitudes(7, rng), b = a;
      Op op;
      op.target = t;
      op.matrix = testing::random_unitary(rng);
      kernel(a.data(), op, 0, 64);
      kernel(b.data(), op, 0, 5);
      kernel(b.data(), op, 5, 33);
      kernel(b.data(), op, 33, 63);
      kernel(b.data(), op, 63, 64);
      EXPECT_LT(max_distance(a.data(), b.data(), a.size()), 1e-15) << isa_name(isa) << " t=" << t;
    }
  }
  select_isa(best_isa());
  Op mark;
  mark.kind = kMark;
  cplx x[2];
  EXPECT_THROW(kernel(x, mark, 0, 1), std::logic_error);
}

TEST_P(Threads, NormDiffuseAndSwapBits) {
  std::mt19937_64 rng(3);
  State s(16);
  auto a = random_amplitudes(16, rng);
  load(s, a);
  EXPECT_NEAR(s.norm(), 1.0, 1e-12);

  // Diffusion: 2 * mean - a.
  cplx mean(0.0, 0.0);
  for (const cplx& x : a) mean += x;
  mean /= static_cast<double>(a.size());
  s.diffuse();
  for (size_t i = 0; i < a.size(); i += 997) EXPECT_LT(std::abs(s.amps.data[i] - (2.0 * mean - a[i])), 1e-15);

  // Permutations by pairs (short runs through the index table, long runs as block copies), against the
  // index map written out directly.
  // The first three share positions (through the scratch buffer); the rest have none in common and are
  // exchanged in place: all six lowest positions with high ones (as the dense run's permutations do), low
  // positions among themselves and with high ones, low and high pairs together (tiles that trade places
  // with other tiles), whole runs only, and a position paired with itself.
  const std::vector<std::vector<std::pair<int, int>>> lists{
      {{3, 9}, {9, 15}, {4, 5}},  {{6, 14}, {4, 12}, {12, 5}},
      {{0, 12}, {1, 7}, {7, 15}}, {{1, 13}},
      {{0, 15}, {1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}},
      {{0, 3}, {1, 14}, {2, 9}, {5, 6}},
      {{2, 9}, {13, 7}, {8, 15}}, {{6, 14}, {11, 8}},
      {{10, 12}},                 {{7, 7}, {3, 10}}};
  for (const auto& pairs : lists) {
    load(s, a);
    s.swap_bits(pairs);
    for (uint64_t m = 0; m < a.size(); ++m) {
      uint64_t src = m;
      for (auto [x, y] : pairs)
        if (((src >> x) & 1) != ((src >> y) & 1)) src ^= bit(x) | bit(y);
      ASSERT_EQ(s.amps.data[m], a[src]) << m;
    }
  }
}

// A state whose caller narrowed `support` goes through blocked runs, bit exchanges and a whole-state
// flip exactly as the same state with nothing known: the blocks left out were zero, and the support
// follows the runs (low positions spreading), the exchanges (support moving up and down) and the flip.
TEST_P(Threads, NarrowSupportGivesTheSameAmplitudes) {
  constexpr int kN = 18, kBits = 10;
  std::mt19937_64 rng(21);
  const std::vector<uint64_t> supports{0, low_mask(kBits), low_mask(12), bit(3) | bit(12) | bit(15),
                                       bit(10) | bit(11) | bit(17), low_mask(kN) & ~bit(13)};
  for (uint64_t support : supports) {
    auto a = random_amplitudes(kN, rng);
    for (uint64_t i = 0; i < a.size(); ++i)
      if (i & ~support) a[i] = 0.0;
    State narrow(kN), plain(kN);
    load(narrow, a);
    load(plain, a);
    narrow.support = support;
    auto run = [&](int ops) {
      std::vector<Op> list;
      for (int k = 0; k < ops; ++k) list.push_back(random_op(kBits, rng));
      narrow.blocked(list, 0, list.size(), kBits);
      plain.support = ~uint64_t{0};
      plain.blocked(list, 0, list.size(), kBits);
    };
    auto swap = [&](const std::vector<std::pair<int, int>>& pairs) {
      narrow.swap_bits(pairs);
      plain.swap_bits(pairs);
    };
    run(6);
    swap({{9, 16}, {8, 12}});
    run(6);
    swap({{2, 17}, {3, 11}, {4, 14}});
    run(4);
    narrow.flip(13);
    plain.flip(13);
    run(4);
    for (uint64_t i = 0; i < a.size(); ++i) ASSERT_EQ(narrow.amps.data[i], plain.amps.data[i]) << support << " " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Dense, Threads, ::testing::Values(1, 8));

TEST(SwapBits, SmallCases) {
  State s(3);
  s.materialize();
  for (int i = 0; i < 8; ++i) s.amps.data[i] = cplx(i, 0);
  State two(2);
  two.materialize();
  for (int i = 0; i < 4; ++i) two.amps.data[i] = cplx(i, 0);
  two.swap_bits({{0, 1}});
  EXPECT_EQ(two.amps.data[1], cplx(2, 0));
  EXPECT_EQ(two.amps.data[2], cplx(1, 0));
  EXPECT_EQ(two.amps.data[3], cplx(3, 0));
  // The order of the pairs matters.
  State other(3);
  other.materialize();
  std::copy(s.amps.data, s.amps.data + 8, other.amps.data);
  s.swap_bits({{0, 1}, {1, 2}});
  other.swap_bits({{1, 2}, {0, 1}});
  bool differ = false;
  for (int i = 0; i < 8; ++i) differ = differ || s.amps.data[i] != other.amps.data[i];
  EXPECT_TRUE(differ);
  EXPECT_THROW(s.swap_bits({{0, 3}}), std::logic_error);
  // Empty list: nothing, and no scratch buffer.
  State e(3);
  e.materialize();
  e.swap_bits({});
  EXPECT_EQ(e.scratch.count, 0u);
}

TEST(Norm, InfinityRule) {
  State s(16);
  s.materialize();
  s.amps.data[5] = cplx(INFINITY, NAN);
  EXPECT_EQ(s.norm(), INFINITY);
  s.amps.data[7] = cplx(NAN, 0.0);
  EXPECT_TRUE(std::isnan(s.norm()));
}

// One 64-bit draw of the generator, or none.
int draws_between(const Rng& before, const Rng& after) {
  Rng probe = before;
  for (int k = 0; k < 4; ++k) {
    if (probe == after) return k;
    probe();
  }
  return -1;
}

TEST(Measure, OutcomesDrawsAndErrors) {
  State s(3);
  s.materialize();
  s.amps.data[0] = cplx(0.6, 0.0);
  s.amps.data[2] = cplx(0.0, 0.8);
  Rng rng(1);
  Rng before = rng;
  EXPECT_EQ(s.measure(0, rng), 0);  // no weight with bit 0 set
  EXPECT_EQ(draws_between(before, rng), 1);
  before = rng;
  const int outcome = s.measure(1, rng);
  EXPECT_EQ(draws_between(before, rng), 1);
  EXPECT_NEAR(s.norm(), 1.0, 1e-15);
  EXPECT_NEAR(std::abs(s.amps.data[outcome == 1 ? 2 : 0]), 1.0, 1e-15);
  EXPECT_EQ(s.amps.data[outcome == 1 ? 0 : 2], cplx(0.0, 0.0));

  State empty(2);
  empty.materialize();
  before = rng;
  try {
    empty.measure(0, rng);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid measurement state");
  }
  EXPECT_EQ(draws_between(before, rng), 0);

  // A tiny but positive total still measures and renormalises.
  empty.amps.data[3] = cplx(1e-150, 0.0);
  EXPECT_EQ(empty.measure(1, rng), 1);
  EXPECT_NEAR(std::abs(empty.amps.data[3]), 1.0, 1e-12);
}

TEST(DynamicOp, ConditionsNoiseResetDamping) {
  State s(2);
  s.materialize();
  s.amps.data[0] = 1.0;
  std::vector<int> bits{0, 0};
  Rng rng(9);
  auto apply = [&](const char* name, std::vector<int> wires, std::vector<double> params, int cb = -1, int cv = 0) {
    Gate g;
    g.name = name;
    g.wires = std::move(wires);
    g.params = std::move(params);
    g.cond_bit = cb;
    g.cond_value = cv;
    Rng before = rng;
    s.dynamic_op(compile(g), bits, rng);
    return draws_between(before, rng);
  };
  EXPECT_EQ(apply("X", {0}, {}, 1, 1), 0);  // bit 1 is 0: nothing happens, nothing drawn
  EXPECT_EQ(s.amps.data[0], cplx(1.0, 0.0));
  EXPECT_EQ(apply("BITFLIP", {0}, {0.0}), 1);
  EXPECT_EQ(s.amps.data[0], cplx(1.0, 0.0));
  EXPECT_EQ(apply("BITFLIP", {0}, {1.0}), 1);
  EXPECT_EQ(s.amps.data[1], cplx(1.0, 0.0));
  EXPECT_EQ(apply("M", {0, 1}, {}), 1);
  EXPECT_EQ(bits[1], 1);
  EXPECT_EQ(apply("X", {1}, {}, 1, 1), 0);  // now the condition holds
  EXPECT_EQ(s.amps.data[3], cplx(1.0, 0.0));
  EXPECT_EQ(apply("PHASEFLIP", {0}, {1.0}), 1);
  EXPECT_EQ(s.amps.data[3], cplx(-1.0, 0.0));
  EXPECT_EQ(apply("RESET", {1}, {}), 1);
  EXPECT_NEAR(std::abs(s.amps.data[1]), 1.0, 1e-15);
  // DAMP with gamma 1 always jumps to |0> on that qubit; gamma 0 only renormalises.
  EXPECT_EQ(apply("DAMP", {0}, {1.0}), 1);
  EXPECT_NEAR(std::abs(s.amps.data[0]), 1.0, 1e-15);
  s.amps.data[0] = 0.5;
  s.amps.data[1] = cplx(0.0, 0.5);
  EXPECT_EQ(apply("DAMP", {1}, {0.0}), 1);
  EXPECT_NEAR(s.norm(), 1.0, 1e-15);
  EXPECT_NEAR(s.amps.data[0].real(), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(s.amps.data[1].imag(), 1.0 / std::sqrt(2.0), 1e-15);

  Gate mark;
  mark.name = "MARK";
  mark.marked = 1;
  s.dynamic_op(compile(mark), bits, rng);
  EXPECT_NEAR(s.amps.data[1].imag(), -1.0 / std::sqrt(2.0), 1e-15);

  State zero(1);
  zero.materialize();
  try {
    Gate d;
    d.name = "DAMP";
    d.wires = {0};
    d.params = {0.5};
    zero.dynamic_op(compile(d), bits, rng);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid damping state");
  }
}

// A stretch of Grover rounds in two passes equals the rounds one by one, on 1 and 8 threads; stretches
// it cannot collapse (two marked amplitudes, one DIFFUSE) are left to the caller untouched.
TEST_P(Threads, GroverStretchEqualsRoundByRound) {
  std::mt19937_64 rng(23);
  const std::vector<cplx> start = random_amplitudes(16, rng);
  auto op = [](const char* name, uint64_t marked) {
    Gate g;
    g.name = name;
    g.marked = marked;
    return compile(g);
  };
  std::vector<Op> stretch;
  for (int r = 0; r < 40; ++r) {
    stretch.push_back(op("MARK", 40000));
    stretch.push_back(op("DIFFUSE", 0));
  }
  stretch.push_back(op("MARK", 1ULL << 20));  // outside the state: no change
  stretch.push_back(op("MARK", 40000));
  State one(16), all(16);
  load(one, start);
  load(all, start);
  std::vector<int> bits;
  Rng draws(1);
  for (const Op& o : stretch) one.dynamic_op(o, bits, draws);
  ASSERT_TRUE(all.grover_stretch(stretch));
  EXPECT_LT(max_distance(one.amps.data, all.amps.data, one.size()), 1e-12);

  std::vector<Op> two_targets = {op("MARK", 3), op("DIFFUSE", 0), op("MARK", 4), op("DIFFUSE", 0)};
  std::vector<Op> once = {op("MARK", 3), op("DIFFUSE", 0)};
  load(all, start);
  EXPECT_FALSE(all.grover_stretch(two_targets));
  EXPECT_FALSE(all.grover_stretch(once));
  EXPECT_EQ(max_distance(all.amps.data, start.data(), all.size()), 0.0);
}

TEST(DynamicOp, DampingJumpProbability) {
  // |+>: a jump with gamma 0.5 happens with probability 0.25.
  Rng rng(17);
  int jumps = 0;
  const int rounds = 4000;
  for (int k = 0; k < rounds; ++k) {
    State s(1);
    s.materialize();
    s.amps.data[0] = s.amps.data[1] = 1.0 / std::sqrt(2.0);
    s.damping(0, 0.5, rng);
    if (s.amps.data[1] == cplx(0.0, 0.0) && std::abs(s.amps.data[0]) > 0.999) ++jumps;
  }
  EXPECT_NEAR(jumps / double(rounds), 0.25, 0.03);
}

TEST(Buffers, ResizeTakeGive) {
  // Drain whatever earlier tests left.
  take(3, false);
  ASSERT_EQ(spare_count(), 0);

  Amps a;
  a.resize(1ULL << 18);  // a mapping
  a.data[12345] = 7.0;
  a.resize(1ULL << 18);
  EXPECT_EQ(a.data[12345], cplx(7.0, 0.0));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 64, 0u);
  a.resize(10);
  EXPECT_EQ(a.data[9], cplx(0.0, 0.0));

  Amps b, c;
  b.resize(16);
  c.resize(32);
  b.data[1] = 5.0;
  const cplx* old_b = b.data;
  give(std::move(b));
  give(std::move(c));
  EXPECT_EQ(b.count, 0u);
  EXPECT_EQ(spare_count(), 2);
  Amps extra;
  extra.resize(8);
  give(std::move(extra));  // two already waiting: released
  EXPECT_EQ(spare_count(), 2);

  Amps got = take(16, false);  // the older one, contents kept
  EXPECT_EQ(got.data, old_b);
  EXPECT_EQ(got.data[1], cplx(5.0, 0.0));
  EXPECT_EQ(spare_count(), 1);
  give(std::move(got));
  Amps zeroed = take(16, true);
  EXPECT_EQ(zeroed.data[1], cplx(0.0, 0.0));
  EXPECT_EQ(spare_count(), 1);
  Amps fresh = take(64, false);  // matches nothing: every spare released
  EXPECT_EQ(spare_count(), 0);
  EXPECT_EQ(fresh.count, 64u);

  Amps big;
  big.resize((1ULL << 24) + 1);
  give(std::move(big));
  EXPECT_EQ(spare_count(), 0);

  Amps too_big;
  try {
    too_big.resize(1ULL << 50);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Not enough memory for the state");
  }
  EXPECT_EQ(too_big.data, nullptr);
  EXPECT_EQ(too_big.count, 0u);
}

TEST(StateLife, DestructorKeepsBuffersForTheNextGroup) {
  take(3, false);
  const cplx* first = nullptr;
  {
    State s(10);
    s.materialize();
    s.amps.data[3] = 1.0;
    first = s.amps.data;
  }
  EXPECT_EQ(spare_count(), 1);
  State t(10);
  t.materialize();
  EXPECT_EQ(t.amps.data, first);
  EXPECT_EQ(t.amps.data[3], cplx(0.0, 0.0));
}

}  // namespace
}  // namespace ph
