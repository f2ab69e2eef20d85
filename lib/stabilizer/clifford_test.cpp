/*
 * Checks the stabilizer tableau against values worked out by hand, a backward-propagating
 * reference and a dense state. Programs are applied gate by gate, then read back through expect_z
 * as 1, 0 or -1, or through sample as shot words with bit q for qubit q. Draw counts are part of
 * what is tested: some tests run a second engine with the same seed and compare both states at the
 * end. Random programs use fixed seeds, so failures repeat.
 */
#include "stabilizer/clifford.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using ph::testing::gate;

// Puts the mask in word 0 and clears the rest, so only the first 64 qubits can be selected: n = 60
// gives one word, n = 100 two. n must be at least 1, or w[0] would not exist.
std::vector<uint64_t> mask_words(int n, uint64_t mask) {
  std::vector<uint64_t> w((n + 63) / 64, 0);
  w[0] = mask;
  return w;
}

// Draw counts are checked by comparing the engine with a mirror that made exactly the expected draws.
bool same_engine(const ph::Rng& a, const ph::Rng& b) { return a == b; }

TEST(Clifford, FreshTableauIsAllZeroAndDrawsNothing) {
  cl::Clifford t(5);
  for (uint64_t m : {1ull, 3ull, 31ull}) EXPECT_EQ(t.expect_z(mask_words(5, m)), 1.0);
  ph::Rng rng(7), before(7);
  for (uint64_t s : t.sample(10, rng)) EXPECT_EQ(s, 0u);
  EXPECT_TRUE(same_engine(rng, before));
}

TEST(Clifford, SingleQubitCases) {
  struct Case {
    std::vector<std::string> gates;
    double z0;
  };
  // X followed by S stays at -1 because S only adds a phase to the one state. H S S H equals H Z H
  // = X, hence -1, while H S H leaves qubit 0 balanced and gives 0.
  const Case cases[] = {
      {{"H"}, 0.0}, {{"X"}, -1.0}, {{"Y"}, -1.0}, {{"X", "S"}, -1.0}, {{"H", "S", "S", "H"}, -1.0},
      {{"S"}, 1.0}, {{"Z"}, 1.0},  {{"H", "S", "H"}, 0.0},
  };
  for (const Case& c : cases) {
    cl::Clifford t(2);
    for (const auto& g : c.gates) t.apply(gate(g, {0}));
    EXPECT_EQ(t.expect_z(mask_words(2, 1)), c.z0) << c.gates.size();
  }
}

TEST(Clifford, HadamardSampleTakesOneDrawAndItsLowBit) {
  cl::Clifford t(3);
  t.apply(gate("H", {0}));
  ph::Rng rng(11), mirror(11);
  const auto shots = t.sample(200, rng);
  for (uint64_t s : shots) EXPECT_EQ(s, mirror() & 1);
  EXPECT_TRUE(same_engine(rng, mirror));
}

TEST(Clifford, BellAndGhz) {
  cl::Clifford bell(2);
  bell.apply(gate("H", {0}));
  bell.apply(gate("CX", {0, 1}));
  EXPECT_EQ(bell.expect_z(mask_words(2, 1)), 0.0);
  EXPECT_EQ(bell.expect_z(mask_words(2, 3)), 1.0);
  ph::Rng rng(3);
  for (uint64_t s : bell.sample(100, rng)) EXPECT_TRUE(s == 0 || s == 3);

  cl::Clifford ghz(60);
  ghz.apply(gate("H", {0}));
  for (int i = 0; i < 59; ++i) ghz.apply(gate("CX", {i, i + 1}));
  ph::Rng r1(5), mirror(5);
  const uint64_t all = (uint64_t{1} << 60) - 1;
  for (uint64_t s : ghz.sample(64, r1)) {
    // One draw decides qubit 0 and the CX chain copies it, so its low bit selects 60 ones or 60
    // zeros.
    EXPECT_EQ(s, (mirror() & 1) ? all : 0);
  }
  EXPECT_TRUE(same_engine(r1, mirror));
}

TEST(Clifford, RejectsNonCliffordGates) {
  cl::Clifford t(2);
  try {
    t.apply(gate("T", {0}));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Not a Clifford gate");
  }
  ph::Gate h = gate("H", {0});
  EXPECT_TRUE(cl::is_clifford(h));
  // A cond_bit of 0 already counts as set, which alone makes the accepted H unacceptable.
  h.cond_bit = 0;
  EXPECT_FALSE(cl::is_clifford(h));
  EXPECT_FALSE(cl::is_clifford(gate("RZ", {0}, {0.1})));
  EXPECT_FALSE(cl::is_clifford(gate("h", {0})));
}

// Random programs on 25..60 qubits against the backward-propagation reference; samples must agree with
// every Z parity the reference fixes.
TEST(Clifford, RandomProgramsMatchReference) {
  std::mt19937_64 gen(2024);
  int fixed = 0;
  for (int round = 0; round < 12; ++round) {
    const int n = 25 + static_cast<int>(gen() % 36);
    const auto gates = ph::testing::random_clifford(n, 40 * n, gen, round % 2 ? 4 : 1 << 30);
    cl::Clifford t(n);
    for (const auto& g : gates) t.apply(g);
    ph::Rng rng(round);
    const auto shots = t.sample(256, rng);
    const uint64_t all = n == 64 ? ~0ull : (uint64_t{1} << n) - 1;
    for (int m = 0; m < 200; ++m) {
      uint64_t mask = gen() & all;
      // ANDing with two more words keeps about a quarter of the set bits, leaving roughly 3 at n =
      // 25.
      if (m < 8) mask &= gen() & gen();  // sparse masks too
      if (mask == 0) continue;
      const double want = ph::testing::reference_z(n, gates, mask);
      ASSERT_EQ(t.expect_z(mask_words(n, mask)), want) << "n=" << n << " mask=" << mask;
      if (want != 0.0) {
        ++fixed;
        const int parity = want < 0 ? 1 : 0;
        // A fixed parity must hold in each shot: -1 means an odd number of ones under the mask, +1
        // an even number.
        for (uint64_t s : shots) ASSERT_EQ(std::popcount(s & mask) & 1, parity);
      }
    }
  }
  EXPECT_GT(fixed, 30);  // the reference fixed enough parities for the comparison to mean something
}

// Small programs: the sample histogram against the exact dense distribution (uniform on its support).
TEST(Clifford, SmallSampleHistogramMatchesDense) {
  std::mt19937_64 gen(99);
  for (int round = 0; round < 6; ++round) {
    const int n = 3 + round;
    const auto gates = ph::testing::random_clifford(n, 30, gen);
    ph::testing::Dense d(n);
    cl::Clifford t(n);
    for (const auto& g : gates) {
      d.apply(g);
      t.apply(g);
    }
    const auto p = d.probabilities();
    ph::Rng rng(round + 100);
    const int shots = 20000;
    std::map<uint64_t, int> hist;
    for (uint64_t s : t.sample(shots, rng)) ++hist[s];
    for (const auto& [word, count] : hist) ASSERT_GT(p[word], 1e-9) << "impossible outcome " << word;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] < 1e-9) continue;
      const double expect = p[i] * shots;
      // hist[i] creates a zero for an outcome that was not drawn, so gaps in the support are
      // tested too. With 256 equal outcomes the expected count is 78.125 and the tolerance about
      // 54, so a missing one fails.
      EXPECT_NEAR(hist[i], expect, 6 * std::sqrt(expect) + 1) << "n=" << n << " outcome " << i;
    }
  }
}

TEST(Clifford, RowsumKeepsSignRule) {
  // Z0 stabilizer after X: the stabilizer row is -Z0; multiplying it into +Z0 gives +I.
  cl::Clifford t(1);
  t.apply(gate("X", {0}));
  uint64_t ox = 0, oz = 1;
  uint8_t sign = 0;
  t.rowsum_into(&ox, &oz, sign, 1);
  EXPECT_EQ(ox, 0u);
  EXPECT_EQ(oz, 0u);
  // The X and Z bits cancel and the row's minus sign survives: (+Z0)(-Z0) = -I, recorded as 1.
  EXPECT_EQ(sign, 1);
}

}  // namespace

namespace {

// Rows wider than one word take the general loops; they must agree with the one-word ones.
TEST(Clifford, MultiWordRowsMatchReference) {
  std::mt19937_64 gen(64);
  const int n = 100;
  const auto gates = ph::testing::random_clifford(n, 3000, gen, 6);
  cl::Clifford t(n);
  for (const auto& g : gates) t.apply(g);
  int fixed = 0;
  for (int m = 0; m < 300; ++m) {
    // Setting bit 0 keeps the mask from being empty; an empty one is the identity, which has the
    // value 1 in any state and would test nothing.
    const uint64_t mask = gen() | 1;
    const double want = ph::testing::reference_z(n, gates, mask);
    fixed += want != 0.0;
    ASSERT_EQ(t.expect_z({mask, 0}), want) << mask;
  }
  EXPECT_GT(fixed, 0);
}

}  // namespace
