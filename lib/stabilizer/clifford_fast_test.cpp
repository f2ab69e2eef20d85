/*
 * Checks the fast path from text to answer: which lines and program shapes the prescan takes, then
 * the simulated results against hand-worked cases, a reference for z expectations, the tableau
 * method and a dense simulation. Most cases build text, prescan it and pass the scan on to
 * run_clifford_fast or clifford_outcomes. A mirror generator with the same seed shows how many
 * random draws a call took. Settings and the environment are shared by the whole process, so a
 * test that changes them must put them back.
 */
#include "stabilizer/clifford_fast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/settings.h"
#include "stabilizer/clifford.h"
#include "stabilizer/stabilizer_testhilfe.h"

namespace {

ph::ProgramHeader header(int qubits, ph::Output output, int shots = 100, uint64_t z_mask = 0) {
  ph::ProgramHeader h;
  h.qubits = qubits;
  h.shots = shots;
  h.output = output;
  h.z_mask = z_mask;
  return h;
}

// Writes name and wires only, so a gate's condition would be lost; the callers need unconditioned
// gates.
std::string text_of(const std::vector<ph::Gate>& gates) {
  std::string t;
  for (const auto& g : gates) {
    t += g.name;
    for (int w : g.wires) {
      t += ' ';
      t += std::to_string(w);
    }
    t += '\n';
  }
  return t;
}

// One H and n - 1 CX records join all n qubits in one chain, so the prescan sees a single used set
// and outcomes are all zeros or all ones.
std::string ghz_text(int n) {
  std::string t = "H 0\n";
  for (int i = 0; i + 1 < n; ++i) t += "CX " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  return t;
}

// Sets the least width for the duration of a test scope.
struct MinWidth {
  // Initialized before the constructor body overwrites the setting, so the destructor can restore
  // the old value. Only the prescan reads it here; run_clifford_fast does not need the scope.
  int saved = ph::settings().clifford_min;
  explicit MinWidth(int w) { ph::settings().clifford_min = w; }
  ~MinWidth() { ph::settings().clifford_min = saved; }
};

// A single group takes the path in run_clifford_fast that uses the whole z mask and reports the
// group even without records.
std::vector<std::vector<int>> one_group(int n) {
  std::vector<int> g(n);
  for (int i = 0; i < n; ++i) g[i] = i;
  return {g};
}

// GF(2) span of 64-bit vectors.
struct Span {
  std::vector<uint64_t> rows;  // each with a distinct leading bit
  bool add(uint64_t v) {
    v = reduce(v);
    if (!v) return false;
    rows.push_back(v);
    return true;
  }
  // One pass in insertion order is enough: each row was reduced by the earlier ones before it was
  // stored, so it cannot bring back a leading bit that was already cleared.
  uint64_t reduce(uint64_t v) const {
    for (uint64_t r : rows)
      if (v & (uint64_t{1} << (63 - std::countl_zero(r)))) v ^= r;
    return v;
  }
};

TEST(CliffordPrescan, AcceptsOnlyStrictCliffordLines) {
  struct Case {
    std::string body;
    bool accepted;
  };
  const std::string ghz = ghz_text(25);
  const Case cases[] = {
      {ghz, true},
      {"", true},                          // header alone
      {"H 0", true},                       // no final line feed
      {" \tH\t 0 \t\nCX 0  24\n", true},   // blanks and tabs around the tokens
      {"SDG 3\nSWAP 3 2\nCY 2 5\nCZ 5 7\nI 7\nX 7\nY 7\nZ 2\nS 3\n", true},
      {"H 0\nH 1\n", false},             // two used parts narrower than the least width
      {"H 000000007\n", true},             // nine digits
      {"H 0000000007\n", false},           // ten digits
      {ghz + "T 0\n", false},
      {"H 0\n\nCX 0 1\n", false},          // blank line
      {"\n", false},
      {"H 0\r\n", false},
      {"RZ 0 0.5\n", false},
      {"CX 3 3\n", false},
      {"H 25\n", false},                   // wire out of range
      {"H0\n", false},
      {"h 0\n", false},
      {"H 0 1\n", false},
      {"CX 0\n", false},
      {"IF 0 1 X 0\n", false},
      {"H " + std::string(300, '0') + "\n", false},
  };
  for (const Case& c : cases) {
    ph::CliffordScan scan;
    EXPECT_EQ(ph::clifford_prescan(header(25, ph::Output::kSamples), c.body, &scan), c.accepted)
        << c.body.substr(0, 40);
    // The line "T 0" after a full chain shows that records read before a refusal do not reach the
    // scan.
    if (!c.accepted) {
      EXPECT_TRUE(scan.codes.empty());
    }
  }
}

TEST(CliffordPrescan, LineLimitsAndConditions) {
  ph::CliffordScan scan;
  // 1 + 253 + 1 = 255 characters; the line feed is not counted.
  std::string line = "H" + std::string(253, ' ') + "0\n";  // 255 characters before the line feed
  EXPECT_TRUE(ph::clifford_prescan(header(25, ph::Output::kZ, 1, 1), line, &scan));
  line = "H" + std::string(255, ' ') + "0\n";  // 257
  EXPECT_FALSE(ph::clifford_prescan(header(25, ph::Output::kZ, 1, 1), line, &scan));

  std::string many;
  // 65536 records are accepted and one more is refused, because the count is tested before the
  // next line is read.
  for (int i = 0; i < 65536; ++i) many += "S 1\n";
  EXPECT_TRUE(ph::clifford_prescan(header(25, ph::Output::kSamples), many, &scan));
  EXPECT_EQ(scan.codes.size(), 65536u);
  EXPECT_FALSE(ph::clifford_prescan(header(25, ph::Output::kSamples), many + "S 1\n", &scan));

  EXPECT_FALSE(ph::clifford_prescan(header(25, ph::Output::kState), "H 0\n", &scan));
  EXPECT_FALSE(ph::clifford_prescan(header(24, ph::Output::kSamples), "H 0\n", &scan));
  ph::settings().clifford_rahmen = false;
  EXPECT_FALSE(ph::clifford_prescan(header(25, ph::Output::kSamples), "H 0\n", &scan));
  // Restores the shared switch; otherwise the prescan would refuse every program in the tests that
  // follow.
  ph::settings().clifford_rahmen = true;
}

TEST(CliffordPrescan, PairsUsedMaskAndGroupSizeTest) {
  ph::CliffordScan scan;
  {
    MinWidth one(1);
    // The sets {0,1,2} and {5} both have at least one qubit, so a least width of 1 lets the
    // program through.
    ASSERT_TRUE(ph::clifford_prescan(header(30, ph::Output::kSamples), "CX 0 1\nCX 1 0\nCX 0 1\nH 5\nCZ 1 2\n", &scan));
  }
  // Bits 0, 1, 2 and 5. H 5 stores 0 as its second wire, which must not count as a use of qubit 0.
  EXPECT_EQ(scan.used, 0b100111u);
  // The repeated CX 0 1 is dropped, but CX 1 0 stays because pairs are kept by direction.
  ASSERT_EQ(scan.pairs.size(), 3u);
  EXPECT_EQ(scan.pairs[0], std::make_pair(0, 1));
  EXPECT_EQ(scan.pairs[1], std::make_pair(1, 0));
  EXPECT_EQ(scan.pairs[2], std::make_pair(1, 2));
  // The example above has used sets {0,1,2} and {5}: too small for a wide program with several parts.
  {
    MinWidth two(2);
    EXPECT_FALSE(
        ph::clifford_prescan(header(30, ph::Output::kSamples), "CX 0 1\nCX 1 0\nCX 0 1\nH 5\nCZ 1 2\n", &scan));
  }

  // Two chains of 10 qubits on 30 qubits: refused; one chain of any length: accepted.
  std::string two;
  for (int i = 0; i < 9; ++i) two += "CX " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  for (int i = 10; i < 19; ++i) two += "CX " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  // Two used sets of 10 qubits each fall below the least width.
  EXPECT_FALSE(ph::clifford_prescan(header(30, ph::Output::kSamples), two, &scan));
  // The set {3,7} is also small, but it is the only used one, so the size rule does not apply.
  EXPECT_TRUE(ph::clifford_prescan(header(30, ph::Output::kSamples), "CX 3 7\n", &scan));
}

TEST(CliffordFast, GhzSamplesAndExpectations) {
  ph::CliffordScan scan;
  ASSERT_TRUE(ph::clifford_prescan(header(25, ph::Output::kSamples, 500), ghz_text(25), &scan));
  ph::Rng rng(42), mirror(42);
  const auto res = ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kSamples, 500), rng);
  ASSERT_EQ(res.shots.size(), 500u);
  const uint64_t all = (uint64_t{1} << 25) - 1;
  // The state has base 0 and one generator with all 25 bits set, so bit 0 of each draw decides
  // between the two words.
  for (uint64_t s : res.shots) EXPECT_EQ(s, (mirror() & 1) ? all : 0);  // one draw per shot, bit 0 picks
  EXPECT_TRUE(rng == mirror);
  // One H and 24 CX records, each counted once by its first wire.
  EXPECT_EQ(res.operations, 25u);
  EXPECT_EQ(res.largest_group, 25);
  ASSERT_EQ(res.group_details.size(), 1u);
  EXPECT_EQ(res.group_details[0].substr(res.group_details[0].find("\"width\"")),
            "\"width\":25,\"device\":\"CPU\",\"sparse_final\":false,\"method\":\"stabilizer\","
            "\"representation\":\"complex\"}");

  struct Z {
    uint64_t mask;
    double want;
  };
  // In this state an even number of Z factors gives +1 and an odd number gives 0: masks 3, all ^ 1
  // (24 bits) and bits 0 and 24 are even, while 1 and all (25 bits) are odd.
  for (const Z& z : {Z{3, 1.0}, Z{1, 0.0}, Z{all, 0.0}, Z{all ^ 1, 1.0}, Z{(1 << 24) | 1, 1.0}}) {
    ph::Rng r(1), r0(1);
    const auto zr = ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kZ, 1, z.mask), r);
    EXPECT_EQ(zr.expectation, z.want) << z.mask;
    EXPECT_TRUE(zr.shots.empty());
    EXPECT_TRUE(r == r0);  // output z draws nothing
  }
}

TEST(CliffordFast, EmptyProgramAndDeterministicStates) {
  ph::CliffordScan scan;
  ASSERT_TRUE(ph::clifford_prescan(header(25, ph::Output::kSamples, 10), "", &scan));
  ph::Rng rng(3), mirror(3);
  const auto res = ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kSamples, 10), rng);
  for (uint64_t s : res.shots) EXPECT_EQ(s, 0u);
  // A fixed outcome has no generators to choose, so the generator must stand where it started.
  EXPECT_TRUE(rng == mirror);
  EXPECT_EQ(res.operations, 0u);

  MinWidth one(1);
  // H S S H equals X, so qubits 0, 3 and 4 all end in 1. They form three separate used sets of
  // size 1, which is why the least width is lowered to 1.
  ASSERT_TRUE(ph::clifford_prescan(header(25, ph::Output::kZ, 1, 1), "X 0\nY 3\nH 4\nS 4\nS 4\nH 4\n", &scan));
  const auto z = ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kZ, 1, 0b11001), rng);
  EXPECT_EQ(z.expectation, -1.0);  // Z0 Z3 Z4 = (-1)^3
}

TEST(CliffordFast, SeveralGroupsSkipIdleOnesAndMultiply) {
  // 30 qubits: chain 0..24 (GHZ) and a pair {25, 26} after X on 25; everything else idle.
  std::string body = ghz_text(25) + "X 25\nCX 25 26\n";
  ph::CliffordScan scan;
  {
    MinWidth two(2);
    // The pair {25,26} is the smallest used set, so a least width of 2 just admits it; the idle
    // qubits 27 to 29 are not tested.
    ASSERT_TRUE(ph::clifford_prescan(header(30, ph::Output::kZ, 1, 1), body, &scan));
  }
  std::vector<std::vector<int>> groups;
  std::vector<int> chain(25);
  for (int i = 0; i < 25; ++i) chain[i] = i;
  groups.push_back(chain);
  groups.push_back({25, 26});
  for (int q = 27; q < 30; ++q) groups.push_back({q});

  ph::Rng rng(1);
  // Qubits 0 and 1 from the chain, 25 from the pair and 28 from an idle group.
  const uint64_t mask = 0b11 | (uint64_t{1} << 25) | (uint64_t{1} << 28);
  auto r = ph::run_clifford_fast(scan, groups, header(30, ph::Output::kZ, 1, mask), rng);
  EXPECT_EQ(r.expectation, -1.0);  // (+1 from Z0 Z1) · (-1 from Z25); qubit 28 is idle and passed over
  EXPECT_EQ(r.group_details.size(), 2u);
  // 25 records of the chain plus X 25 and CX 25 26.
  EXPECT_EQ(r.operations, 27u);
  EXPECT_EQ(r.largest_group, 25);

  r = ph::run_clifford_fast(scan, groups, header(30, ph::Output::kZ, 1, uint64_t{1} << 25), rng);
  EXPECT_EQ(r.group_details.size(), 1u);  // the chain has no mask bit
  EXPECT_EQ(r.operations, 2u);
  EXPECT_EQ(r.group_details[0].rfind("{\"qubits\":[25,26],\"width\":2,", 0), 0u);

  r = ph::run_clifford_fast(scan, groups, header(30, ph::Output::kSamples, 200), rng);
  EXPECT_EQ(r.group_details.size(), 2u);
  for (uint64_t s : r.shots) {
    // Shifting by 25 also brings qubits 27 to 29 into the comparison, so they must read 0.
    EXPECT_EQ(s >> 25, 0b11u);
    const uint64_t low = s & ((uint64_t{1} << 25) - 1);
    EXPECT_TRUE(low == 0 || low == (uint64_t{1} << 25) - 1);
  }
}

// Random programs on 25..60 qubits: fast-path <Z> equals the independent reference, and the fast path
// and the tableau method sample the same affine outcome space.
TEST(CliffordFast, RandomProgramsMatchReferenceAndTableau) {
  std::mt19937_64 gen(31337);
  int fixed = 0;
  for (int round = 0; round < 16; ++round) {
    const int n = 25 + static_cast<int>(gen() % 36);
    const auto gates = ph::testing::random_clifford(n, 30 * n, gen, round % 2 ? 5 : 1 << 30);
    ph::CliffordScan scan;
    ASSERT_TRUE(ph::clifford_prescan(header(n, ph::Output::kSamples), text_of(gates), &scan));
    const uint64_t all = n == 64 ? ~0ull : (uint64_t{1} << n) - 1;
    for (int m = 0; m < 150; ++m) {
      // Bit 0 keeps the mask from being empty, which would give a trivial +1.
      const uint64_t mask = (gen() & all) | 1;
      const double want = ph::testing::reference_z(n, gates, mask);
      // Counts expectations of +1 or -1. The check after the loop wants more than 50 among the
      // 2400 masks, so that the comparison does not rest on zeros alone.
      fixed += want != 0.0;
      ph::Rng rng(0);
      ASSERT_EQ(ph::run_clifford_fast(scan, one_group(n), header(n, ph::Output::kZ, 1, mask), rng).expectation, want)
          << "n=" << n << " mask=" << mask;
    }
    const cl::State st = ph::clifford_outcomes(n, scan.codes);
    Span gens;
    for (uint64_t g : st.generators) ASSERT_TRUE(gens.add(g)) << "generators must be independent";
    cl::Clifford tab(n);
    for (const auto& g : gates) tab.apply(g);
    // The seeds differ on purpose of comparison by space: the two methods' samples are matched
    // through their spans, not word by word.
    ph::Rng r1(round), r2(round + 1000);
    const auto slow = tab.sample(400, r1);
    const auto fast = st.sample(400, r2);
    Span seen_slow, seen_fast;
    for (uint64_t s : slow) {
      // An outcome belongs to the space when its difference from the base reduces to 0 over the
      // generators.
      ASSERT_EQ(gens.reduce(s ^ st.base), 0u) << "tableau sample outside the fast path's outcome space";
      // XOR with the first sample removes the unknown offset, so the rank of the differences can
      // be compared with the number of generators.
      seen_slow.add(s ^ slow[0]);
    }
    for (uint64_t s : fast) seen_fast.add(s ^ fast[0]);
    EXPECT_EQ(seen_slow.rows.size(), st.generators.size());
    EXPECT_EQ(seen_fast.rows.size(), st.generators.size());
  }
  EXPECT_GT(fixed, 50);
}

// Small programs: the exact distribution equals the dense reference.
TEST(CliffordFast, ExactDistributionMatchesDense) {
  std::mt19937_64 gen(5);
  for (int round = 0; round < 10; ++round) {
    const int n = 1 + static_cast<int>(gen() % 12);
    const auto gates = ph::testing::random_clifford(n, 20 * n, gen);
    MinWidth one(1);
    ph::CliffordScan scan;
    // Widths from 1 to 12 pass because the least width is 1; the rule about several parts starts
    // at 25 qubits.
    ASSERT_TRUE(ph::clifford_prescan(header(n, ph::Output::kSamples), text_of(gates), &scan));
    ph::testing::Dense d(n);
    for (const auto& g : gates) d.apply(g);
    const auto want = d.probabilities();
    const auto got = ph::clifford_outcomes(n, scan.codes).exact();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-12) << "n=" << n << " i=" << i;
  }
}

TEST(CliffordState, ExactAndSampleContracts) {
  cl::State big;
  big.n = 21;
  EXPECT_THROW(big.exact(), std::invalid_argument);
  cl::State s20;
  s20.n = 20;
  s20.base = 12345;
  const auto p = s20.exact();
  // Without generators the base is the sole outcome and holds the whole probability.
  EXPECT_EQ(p[12345], 1.0);

  cl::State st;
  st.n = 60;
  st.base = 0xF0;
  for (int j = 0; j < 13; ++j) st.generators.push_back((uint64_t{0x9E3779B97F4A7C15} * (j + 1)) & ((uint64_t{1} << 60) - 1));
  ph::Rng rng(77), mirror(77);
  for (uint64_t s : st.sample(300, rng)) {
    // Pins the sampling contract: one draw per shot, with bit j of the draw deciding whether
    // generator j is XORed into the base.
    const uint64_t e = mirror();
    uint64_t want = st.base;
    for (int j = 0; j < 13; ++j)
      if ((e >> j) & 1) want ^= st.generators[j];
    ASSERT_EQ(s, want);
  }
  EXPECT_TRUE(rng == mirror);
}

TEST(CliffordFast, ExactDumpLimit) {
  ph::CliffordScan scan;
  ASSERT_TRUE(ph::clifford_prescan(header(25, ph::Output::kSamples), ghz_text(25), &scan));
  // The variable makes output samples compute the exact distribution before sampling, which throws
  // for 25 qubits.
  setenv("PH_RAHMEN_EXACT", "1", 1);
  ph::Rng rng(1);
  try {
    (void)ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kSamples), rng);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Clifford: exact distribution only up to 20 qubits");
  }
  // Output z does not look at the variable, so the same width passes while it is still set.
  EXPECT_NO_THROW(ph::run_clifford_fast(scan, one_group(25), header(25, ph::Output::kZ, 1, 3), rng));
  unsetenv("PH_RAHMEN_EXACT");
}

}  // namespace
