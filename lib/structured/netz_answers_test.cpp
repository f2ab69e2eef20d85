// Exact answers: the draw over a group distribution, and marginal networks of random circuits against
// the joint probabilities of the numpy state vector.
#include "structured/netz_answers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "structured/python_reference_testhilfe.h"

namespace netz {
namespace {

TEST(Answers, DrawPicksOnlyPositiveEntries) {
  const uint64_t top = ~uint64_t{0};
  struct Case {
    std::vector<double> d;
    uint64_t x;
    size_t want;
  };
  const Case cases[] = {
      {{0.25, 0.25, 0.5}, 0, 0},
      {{0.25, 0.25, 0.5}, uint64_t{1} << 63, 2},  // r = 0.5: the running sum 0.5 does not exceed it
      {{0.25, 0.25, 0.5}, top, 2},
      {{0, 0.5, 0, 0.5, 0}, 0, 1},                 // a zero weight is never picked, even at u = 0
      {{0, 1e-300, 0, 0}, top, 1},                 // rounding leaves none: the last positive entry
      {{0, 0.3, 0.7, 0, 0}, top, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(draw_outcome(c.d, c.x), c.want) << c.x;

  const double inf = std::numeric_limits<double>::infinity();
  for (const std::vector<double>& empty :
       {std::vector<double>{0, 0, 0, 0}, std::vector<double>{}, std::vector<double>{inf, 1}, std::vector<double>{1e308, 1e308}}) {
    try {
      draw_outcome(empty, 12345);
      ADD_FAILURE() << "drew from an empty or unbounded distribution";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Netz: leere Randverteilung");
    }
  }
}

TEST(Answers, MarginalKeepsTheLightConeOnly) {
  // Qubit 3 never meets qubit 0: its gates stay out, and a qubit outside prefix and group is summed out.
  const std::vector<Gate> gates = {{"H", {0}, {}}, {"H", {3}, {}}, {"CX", {0, 1}, {}}, {"T", {3}, {}}, {"H", {2}, {}}};
  const MarginalNet m = build_marginal(gates, {}, {0});
  // Ket and bra: starts of qubits 0 and 1, H and CX; then the copy tensor of 0 and the identity of 1.
  EXPECT_EQ(m.network.tensors.size(), 2u * 4u + 2u);
  EXPECT_TRUE(m.projectors.empty());
  ASSERT_EQ(m.network.open.size(), 1u);

  const MarginalNet p = build_marginal(gates, {1}, {0});
  EXPECT_EQ(p.projector_qubits, (std::vector<int>{1, 1}));
  ASSERT_EQ(p.projectors.size(), 2u);
  for (int pos : p.projectors) EXPECT_EQ(p.network.tensors[static_cast<size_t>(pos)].legs.size(), 1u);
}

std::vector<Gate> random_circuit(std::mt19937_64& rng, int n, int count, std::string& text) {
  static const char* one[] = {"H", "T", "SX", "RY", "U", "SDG", "X", "Y"};
  static const char* two[] = {"CX", "CZ", "CP", "SWAP", "CY"};
  std::uniform_real_distribution<double> a(-3, 3);
  std::vector<Gate> g;
  for (int i = 0; i < count; ++i) {
    const int q = static_cast<int>(rng() % static_cast<uint64_t>(n));
    int r = static_cast<int>(rng() % static_cast<uint64_t>(n));
    while (r == q) r = static_cast<int>(rng() % static_cast<uint64_t>(n));
    if (rng() % 3 == 0)
      g.push_back({two[rng() % 5], {q, r}, {a(rng)}});
    else
      g.push_back({one[rng() % 8], {q}, {a(rng), a(rng), a(rng)}});
  }
  text += "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 samples\n";
  for (const Gate& x : g) {
    text += x.name;
    for (int w : x.wires) text.append(1, ' ').append(std::to_string(w));
    const size_t params = x.name == "U" ? 3 : (x.name == "RY" || x.name == "CP") ? 1 : 0;
    char num[40];
    for (size_t k = 0; k < params; ++k) std::snprintf(num, sizeof num, " %.17g", x.params[k]), text += num;
    text += "\n";
  }
  text += "---\n";
  return g;
}

TEST(Answers, MarginalsEqualJointProbabilities) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(21);
  const int n = 10;
  std::string text;
  std::vector<std::vector<Gate>> circuits;
  for (int c = 0; c < 4; ++c) circuits.push_back(random_circuit(rng, n, 60, text));
  const std::string in = std::string(PH_BUILD_ROOT) + "/netz_answers_programs.txt";
  std::ofstream(in) << text;
  std::istringstream lines(python_output(reference_script("statevector.py"), in));
  for (const auto& gates : circuits) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream s(line);
    std::vector<double> probs;
    for (double x; s >> x;) probs.push_back(x);
    ASSERT_EQ(probs.size(), size_t{1} << n);
    // Prefix 0..3 fixed to the bits of a likely outcome, group 4..6; qubits 7..9 summed out.
    const uint64_t x = static_cast<uint64_t>(std::max_element(probs.begin(), probs.end()) - probs.begin());
    const std::vector<int> group = {4, 5, 6};
    MarginalNet m = build_marginal(gates, {0, 1, 2, 3}, group);
    simplify(m.network, &m.projectors);
    for (size_t i = 0; i < m.projectors.size(); ++i) {
      const int bit = static_cast<int>((x >> m.projector_qubits[i]) & 1);
      m.network.tensors[static_cast<size_t>(m.projectors[i])].data = {bit ? 0.0 : 1.0, bit ? 1.0 : 0.0};
    }
    std::mt19937_64 engine(3);
    const Tensor t = execute(m.network, find_order(m.network, 30, 8, 3.0, engine));
    ASSERT_EQ(t.data.size(), 8u);
    for (uint64_t g = 0; g < 8; ++g) {
      double want = 0;
      for (uint64_t y = 0; y < probs.size(); ++y) {
        if ((y & 0xF) != (x & 0xF)) continue;
        // Entry g: the first group qubit is its most significant bit.
        const uint64_t bits = ((y >> 4) & 1) << 2 | ((y >> 5) & 1) << 1 | ((y >> 6) & 1);
        if (bits == g) want += probs[y];
      }
      EXPECT_NEAR(t.data[g].real(), want, 1e-12) << g;
      EXPECT_NEAR(t.data[g].imag(), 0.0, 1e-12) << g;
    }
  }
}

}  // namespace
}  // namespace netz
