// Independent qubit groups of one run give independent answers: each group's answers follow its exact
// distribution, and the answers of every pair of groups follow the product of the two, whichever methods
// answer them (matrix-product states side by side, beside the small-group tables, the tableau, the frame,
// the split and the dense state).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "api/phasenhof.h"
#include "core/settings.h"

namespace ph {
namespace {

using nlohmann::json;

constexpr int kThreads = 4;
constexpr size_t kShots = size_t{1} << 16;

// Sets library settings for the duration of a case (the library reads them at its start).
class Env {
 public:
  explicit Env(const std::vector<std::pair<const char*, const char*>>& vars) : saved_(settings()) {
    EXPECT_EQ(ph_start(kThreads), 0);
    for (const auto& [k, v] : vars) {
      names_.push_back(k);
      setenv(k, v, 1);
    }
    settings() = Settings{};
    read_start_settings();
  }
  ~Env() {
    for (const char* k : names_) unsetenv(k);
    settings() = saved_;
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  Settings saved_;
  std::vector<const char*> names_;
};

// One group of consecutive qubits: `lead` on its first qubit ("H", or "RY"/"U" with angle theta), a CX
// chain along it, and RY(phi) on its last qubit when phi is not 0. Its answers: the chain all 0 or all 1,
// the last bit turned by phi.
struct Group {
  int first;
  int width;
  const char* lead;
  double theta;
  double phi;
  const char* method;  // the method the run must name for the group
};

std::string num(double x) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

std::string program(const Group& g) {
  const std::string lead = g.lead;
  std::string t = lead + ' ' + std::to_string(g.first);
  if (lead != "H") t.append(" ").append(num(g.theta));
  if (lead == "U") t.append(" 0.3 0.2");
  t += '\n';
  for (int q = g.first; q + 1 < g.first + g.width; ++q)
    t.append("CX ").append(std::to_string(q)).append(" ").append(std::to_string(q + 1)).append("\n");
  if (g.phi != 0)
    t.append("RY ").append(std::to_string(g.first + g.width - 1)).append(" ").append(num(g.phi)).append("\n");
  return t;
}

// Exact probabilities of the group's answers, by answer word in group bits.
std::map<uint64_t, double> exact(const Group& g) {
  const double one = std::string(g.lead) == "H" ? 0.5 : std::pow(std::sin(g.theta / 2), 2);
  const uint64_t ones = (uint64_t{1} << g.width) - 1, last = uint64_t{1} << (g.width - 1);
  const double turn = std::pow(std::sin(g.phi / 2), 2);
  std::map<uint64_t, double> p;
  p[0] += (1 - one) * (1 - turn);
  p[last] += (1 - one) * turn;
  p[ones] += one * (1 - turn);
  p[ones ^ last] += one * turn;
  for (auto it = p.begin(); it != p.end();) it = it->second > 0 ? std::next(it) : p.erase(it);
  return p;
}

// A bound that a chi-square of `dof` degrees of freedom passes with overwhelming probability.
double bound(size_t dof) { return static_cast<double>(dof) + 6 * std::sqrt(2.0 * static_cast<double>(dof)) + 10; }

struct Case {
  const char* name;
  uint64_t seed;
  std::vector<std::pair<const char*, const char*>> settings;
  std::vector<Group> groups;
};

// Seeds 0 and 2^63 are those for which the first chain's thread 0 once drew the run's own numbers.
const Case kCases[] = {
    {"two chains as in the report", 5, {}, {{0, 30, "U", 1.0, 0, "mps"}, {30, 30, "U", 1.0, 0, "mps"}}},
    {"two chains beside small tables, seed 0",
     0,
     {},
     {{0, 25, "U", 1.0, 0.7, "mps"},
      {25, 3, "U", 1.2, 0.5, "statevector"},
      {28, 25, "U", 2.0, 0, "mps"},
      {53, 3, "U", 0.4, 0, "statevector"}}},
    {"five narrow chains",
     77,
     {{"PH_KETTE_EARLY", "10"}},
     {{0, 12, "U", 0.5, 0.3, "mps"},
      {12, 12, "U", 1.0, 0, "mps"},
      {24, 12, "U", 1.5, 1.9, "mps"},
      {36, 12, "U", 2.0, 0, "mps"},
      {48, 12, "U", 2.5, 0.8, "mps"}}},
    {"a chain beside the tableau and a dense group, seed 2^63",
     uint64_t{1} << 63,
     {},
     {{0, 26, "U", 2.2, 0.5, "mps"}, {26, 25, "H", 0, 0, "stabilizer"}, {51, 8, "U", 0.9, 1.1, "statevector"}}},
    {"a chain beside the frame", 3, {}, {{0, 30, "RY", 1.3, 0, "frame"}, {30, 30, "U", 1.3, 0.9, "mps"}}},
    {"a chain beside the split", 11, {}, {{0, 27, "U", 1.0, 0, "mps"}, {27, 33, "U", 2.0, 0.4, "split"}}},
};

TEST(IndependentGroups, EveryPairOfGroupsIsIndependent) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Env env(c.settings);
    std::string text = "PHASENHOF_CORE_V1 60 " + std::to_string(kShots) + " " + std::to_string(c.seed) + " samples packed\n";
    for (const Group& g : c.groups) text += program(g);
    const json j = json::parse(ph_rechnen(text.data(), text.size()));
    ASSERT_FALSE(j.contains("error")) << j.dump();
    ASSERT_EQ(j["group_details"].size(), c.groups.size()) << j.dump();
    for (const json& d : j["group_details"]) {
      for (const Group& g : c.groups) {
        if (d["qubits"][0] == g.first) {
          EXPECT_EQ(d["method"], g.method) << "group at " << g.first;
        }
      }
    }

    std::vector<uint8_t> field(kShots * 60);
    ASSERT_EQ(ph_feld(field.data(), kShots, 60), 0);
    // answers[k][s]: group k's answer in shot s, in group bits.
    std::vector<std::vector<uint64_t>> answers(c.groups.size(), std::vector<uint64_t>(kShots, 0));
    std::vector<uint8_t> in_group(60, 0);
    for (const Group& g : c.groups)
      for (int q = g.first; q < g.first + g.width; ++q) in_group[static_cast<size_t>(q)] = 1;
    int stray = 0;
    for (size_t s = 0; s < kShots; ++s) {
      const uint8_t* bits = field.data() + s * 60;
      for (size_t k = 0; k < c.groups.size(); ++k)
        for (int b = 0; b < c.groups[k].width; ++b)
          answers[k][s] |= uint64_t{bits[c.groups[k].first + b]} << b;
      for (int q = 0; q < 60; ++q) stray += bits[q] && !in_group[static_cast<size_t>(q)];
    }
    EXPECT_EQ(stray, 0);  // idle qubits answer 0

    // Each group alone: only its possible answers, as often as their probabilities say.
    std::vector<std::map<uint64_t, double>> p;
    for (size_t k = 0; k < c.groups.size(); ++k) {
      p.push_back(exact(c.groups[k]));
      std::map<uint64_t, long> seen;
      for (uint64_t a : answers[k]) ++seen[a];
      double chi2 = 0;
      for (const auto& [a, n] : seen) EXPECT_TRUE(p[k].count(a)) << "group " << k << " answered " << a;
      for (const auto& [a, q] : p[k]) {
        const double e = q * static_cast<double>(kShots), d = static_cast<double>(seen[a]) - e;
        chi2 += d * d / e;
      }
      EXPECT_LT(chi2, bound(p[k].size() - 1)) << "group " << k;
    }

    // Every pair: the joint answers against the product of the two exact distributions.
    for (size_t a = 0; a < c.groups.size(); ++a)
      for (size_t b = a + 1; b < c.groups.size(); ++b) {
        std::map<std::pair<uint64_t, uint64_t>, long> seen;
        for (size_t s = 0; s < kShots; ++s) ++seen[{answers[a][s], answers[b][s]}];
        double chi2 = 0;
        for (const auto& [x, px] : p[a])
          for (const auto& [y, py] : p[b]) {
            const double e = px * py * static_cast<double>(kShots), d = static_cast<double>(seen[{x, y}]) - e;
            chi2 += d * d / e;
          }
        EXPECT_LT(chi2, bound(p[a].size() * p[b].size() - 1)) << "groups " << a << " and " << b;
      }
  }
}

}  // namespace
}  // namespace ph
