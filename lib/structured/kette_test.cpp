// The matrix-product-state engine on its own: small states, the Toffoli, refusals and shots.
#include "structured/kette.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <set>

namespace kette {
namespace {

using netz::Gate;
using Clock = std::chrono::steady_clock;

Options options(uint64_t bond = 256, unsigned threads = 1, uint64_t seed = 5) {
  Options o;
  o.bond_limit = bond;
  o.threads = threads;
  o.seed = seed;
  return o;
}

// ---- The engine on its own ----

TEST(KetteEngine, SmallStates) {
  const Engine one(1, {{"RY", {0}, {1.0}}}, options(), Clock::now());
  EXPECT_NEAR(one.state().zexp(0), 1.0, 1e-12);
  EXPECT_NEAR(one.state().zexp(1), std::cos(1.0), 1e-12);
  EXPECT_EQ(one.state().max_bond(), 1u);

  const Engine bell(2, {{"H", {0}, {}}, {"CX", {0, 1}, {}}}, options(2), Clock::now());
  EXPECT_EQ(bell.state().max_bond(), 2u);  // a bond equal to the limit is accepted
  EXPECT_NEAR(bell.state().zexp(0), 1.0, 1e-12);
  EXPECT_NEAR(bell.state().zexp(3), 1.0, 1e-12);
  EXPECT_NEAR(bell.state().zexp(1), 0.0, 1e-12);
  for (uint64_t s : bell.sample(500)) EXPECT_TRUE(s == 0 || s == 3) << s;

  // A qubit left in state 0 does not change the product.
  const Engine three(3, {{"H", {0}, {}}, {"CX", {0, 2}, {}}}, options(), Clock::now());
  EXPECT_NEAR(three.state().zexp(2), three.state().zexp(0), 1e-12);
}

TEST(KetteEngine, ThreeWiresAreAToffoliWhateverTheName) {
  // Controls 0 and 1 set: the target flips.
  const Engine e(4, {{"X", {0}, {}}, {"X", {1}, {}}, {"ANYTHING", {0, 1, 3}, {}}}, options(), Clock::now());
  EXPECT_NEAR(e.state().zexp(1 << 3), -1.0, 1e-12);
  EXPECT_NEAR(e.state().zexp(1 << 2), 1.0, 1e-12);
}

TEST(KetteEngine, Refusals) {
  struct Case {
    int n;
    std::vector<Gate> gates;
    uint64_t bond;
    const char* code;
    std::string text;
  };
  const Case cases[] = {
      {0, {}, 4, "kette_ungueltig", "Kette: 1 bis 64 Qubits"},
      {65, {}, 4, "kette_ungueltig", "Kette: 1 bis 64 Qubits"},
      {5, {{"H", {0}, {}}, {"X", {0, 1, 2, 3}, {}}}, 4, "kette_ungueltig", "Kette: Gatter mit 1 bis 3 Qubits"},
      {2, {{"FOO", {0}, {}}}, 4, "netz_ungueltig", "Baustein FOO gehört nicht zur Netz-Stufe."},
      {2, {{"H", {0}, {}}, {"CX", {0, 1}, {}}}, 1, "kette_zu_breit",
       "Kette zu breit: Bindungsdimension 2 über der Grenze 1 nach 1 Aufspaltungen (0.0 s)"},
  };
  for (const Case& c : cases) {
    try {
      Engine(c.n, c.gates, options(c.bond), Clock::now());
      ADD_FAILURE() << c.text;
    } catch (const netz::Refusal& r) {
      EXPECT_EQ(r.code(), c.code);
      EXPECT_EQ(r.what(), c.text);
    }
  }
  // Too slow: the first budget check after 16 factorisations ends an attempt whose time is long over.
  std::vector<Gate> ladder;
  for (int i = 0; i < 20; ++i) ladder.push_back({"CX", {i % 9, i % 9 + 1}, {}});
  Options slow = options();
  slow.time_limit = 0.5;
  try {
    Engine(10, ladder, slow, Clock::now() - std::chrono::seconds(3));
    ADD_FAILURE();
  } catch (const netz::Refusal& r) {
    EXPECT_EQ(r.code(), "kette_zu_langsam");
    EXPECT_EQ(std::string(r.what()).rfind("Kette zu langsam: Aufbau nach 3.0 s (Grenze 0 s), Bindungsdimension 1", 0), 0u)
        << r.what();
  }
}

TEST(KetteEngine, ShotsDependOnSeedAndThreadCount) {
  std::mt19937_64 rng(1);
  std::vector<Gate> g;
  for (int i = 0; i < 12; ++i) g.push_back({"RY", {i}, {0.3 + 0.2 * i}});
  for (int i = 0; i < 11; ++i) g.push_back({"CX", {i, i + 1}, {}});
  auto shots = [&](unsigned threads, int count) { return Engine(12, g, options(256, threads, 9), Clock::now()).sample(count); };
  EXPECT_EQ(shots(8, 1000), shots(8, 1000));
  EXPECT_NE(shots(8, 1000), shots(1, 1000));  // eight threads draw other values
  EXPECT_EQ(shots(8, 100), shots(1, 100));    // 100 shots: one thread either way
}

// Every thread of every group of a run draws from a generator seeded apart from all the others and from
// the run's own; the first group keeps seed·1000003 + thread wherever that is not the run's own seed.
// Besides ordinary seeds the table holds those whose first group meets the run's seed: 0 and 2^63 at
// thread 0, one at thread 2, and one that meets it at thread 4 of the second group.
TEST(KetteEngine, ThreadSeedsOfARunDiffer) {
  uint64_t inverse = 500001;  // of 500001 modulo 2^64, by Newton's steps
  for (int i = 0; i < 5; ++i) inverse *= 2 - 500001 * inverse;
  const uint64_t low = (uint64_t{1} << 63) - 1;
  const uint64_t at_thread_2 = (0 - inverse) & low;  // seed·1000002 = -2
  const uint64_t at_group_1 = ((0 - inverse) * ((uint64_t{1} << 31) + 2)) & low;  // seed·1000002 = -(2^32 + 4)
  ASSERT_EQ(at_thread_2 * 1000003u + 2, at_thread_2);
  ASSERT_EQ(at_group_1 * 1000003u + (uint64_t{1} << 32) + 4, at_group_1);
  for (const uint64_t seed : {uint64_t{1}, uint64_t{42}, ~uint64_t{0}, uint64_t{0}, uint64_t{1} << 63, at_thread_2, at_group_1}) {
    SCOPED_TRACE(seed);
    std::set<uint64_t> seen;
    for (uint64_t group = 0; group < 60; ++group)
      for (uint64_t thread = 0; thread < 64; ++thread) {
        const uint64_t s = thread_seed(seed, group, thread);
        EXPECT_NE(s, seed) << group << " " << thread;
        seen.insert(s);
        if (group == 0 && seed * 1000003u + thread != seed) {
          EXPECT_EQ(s, seed * 1000003u + thread);
        }
      }
    EXPECT_EQ(seen.size(), 60u * 64u);
  }
}

}  // namespace
}  // namespace kette
