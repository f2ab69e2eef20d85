// Whole programs through ph_rechnen: grouping, method figures, answers against an independent reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"

namespace {

using nlohmann::json;

json run(const std::string& text) {
  EXPECT_EQ(ph_start(4), 0);
  return json::parse(ph_rechnen(text.data(), text.size()));
}

std::string error_of(const std::string& text) {
  const json j = run(text);
  return j.contains("error") ? j["error"].get<std::string>() : "";
}

TEST(Runner, PlaygroundBellProgram) {
  const json j = run("PHASENHOF_CORE_V1 2 2048 42 samples top 64\nH 0\nCX 0 1\n");
  EXPECT_EQ(j["implementation"], "phasenhof-core-v1");
  EXPECT_EQ(j["method"], "statevector");
  EXPECT_EQ(j["device"], "CPU");
  EXPECT_EQ(j["threads"], 1);
  EXPECT_EQ(j["groups"], 1);
  EXPECT_EQ(j["register"], "measure_all");
  EXPECT_EQ(j["top"], 64);
  EXPECT_EQ(j["distinct"], 2);
  EXPECT_EQ(j["rest"], 0);
  ASSERT_EQ(j["counts"].size(), 2u);
  const int c00 = j["counts"]["00"], c11 = j["counts"]["11"];
  EXPECT_EQ(c00 + c11, 2048);
  EXPECT_NEAR(c00, 1024, 150);
  // The same seed gives the same answer.
  EXPECT_EQ(run("PHASENHOF_CORE_V1 2 2048 42 samples top 64\nH 0\nCX 0 1\n")["counts"], j["counts"]);
  const std::string program = "PHASENHOF_CORE_V1 2 1 1 samples\nH 0";
  const std::string text = ph_rechnen(program.data(), program.size());
  EXPECT_EQ(text.back(), '\n');
}

TEST(Runner, KeyOrderOfAZAnswer) {
  ASSERT_EQ(ph_start(4), 0);
  const std::string text = "PHASENHOF_CORE_V1 2 10 1 z 3\nH 0\nCX 0 1";
  const std::string a = ph_rechnen(text.data(), text.size());
  const char* keys[] = {"implementation", "qubits", "precision", "device", "threads", "output", "instructions",
                        "operations", "blocked_runs", "permutations", "sparse_ops", "sparse_final", "trajectories",
                        "norm_error", "parse_seconds", "simulate_seconds", "sample_seconds", "compute_seconds",
                        "shots", "trailing_diagonals_dropped", "leading_gates_dropped", "groups", "largest_group",
                        "method", "representation", "z_mask", "expectation", "total_seconds"};
  size_t at = 0;
  for (const char* k : keys) {
    const size_t found = a.find(std::string("\"") + k + "\":", at);
    ASSERT_NE(found, std::string::npos) << k << " in " << a;
    at = found;
  }
  const json j = json::parse(a);
  EXPECT_NEAR(j["expectation"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(j["shots"], 0);
  EXPECT_FALSE(j.contains("counts"));
}

TEST(Runner, GroupingOfWidePrograms) {
  json j = run("PHASENHOF_CORE_V1 30 100 1 samples\nCX 0 1\nH 20");
  EXPECT_EQ(j["groups"], 29);
  EXPECT_EQ(j["largest_group"], 2);
  ASSERT_EQ(j["group_details"].size(), 2u);
  EXPECT_EQ(j["group_details"][0]["qubits"], json::array({0, 1}));
  EXPECT_EQ(j["group_details"][1]["qubits"], json::array({20}));
  for (const auto& [key, count] : j["counts"].items()) {
    EXPECT_EQ(key.size(), 30u);
    for (size_t c = 0; c < 30; ++c)
      if (c != 9) {
        EXPECT_EQ(key[c], '0') << key;  // only qubit 20 (column 9) can be 1
      }
  }
  EXPECT_EQ(run("PHASENHOF_CORE_V1 24 10 1 samples\nCX 0 1\nH 20")["groups"], 1);
  EXPECT_EQ(run("PHASENHOF_CORE_V1 3 10 1 state")["groups"], 1);
  j = run("PHASENHOF_CORE_V1 3 10 1 samples\nH 0\nM 0 2");
  EXPECT_EQ(j["register"], "classical");
  EXPECT_EQ(j["trajectories"], 10);
}

TEST(Runner, ZOnAWideProgramSkipsGroupsOutsideTheMask) {
  // Qubit 0 is |1>, qubit 27 is in superposition and outside the mask: it is never simulated.
  const json j = run("PHASENHOF_CORE_V1 28 10 1 z 1\nX 0\nH 27");
  EXPECT_EQ(j["expectation"], -1.0);
  EXPECT_EQ(j["groups"], 28);
  EXPECT_EQ(j["group_details"].size(), 1u);
}

// Small-group mode joins the outcome tables of tiny groups; answers keep each group's correlations.
TEST(Runner, SmallGroupTables) {
  const json j = run("PHASENHOF_CORE_V1 26 4000 3 samples\nH 0\nCX 0 1\nCX 0 2\nH 10\nCX 10 11\nRY 12 0.3\nCX 12 10");
  std::map<std::string, int> seen;
  for (const auto& [key, count] : j["counts"].items()) {
    const auto b = [&key = key](int q) { return key[25 - q]; };
    EXPECT_EQ(b(0), b(1));
    EXPECT_EQ(b(0), b(2));
    seen[key] += count.get<int>();
  }
  EXPECT_GE(seen.size(), 4u);
  EXPECT_EQ(j["group_details"].size(), 2u);
}

TEST(Runner, Refusals) {
  // 35 qubits entangled across every cut: the matrix-product state declines it, so the dense step refuses.
  std::string wide = "PHASENHOF_CORE_V1 35 10 1 samples\n";
  for (int i = 0; i < 34; ++i) wide += "CX " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  for (int layer = 0; layer < 4; ++layer) {
    for (int i = 0; i < 35; ++i) wide += "U " + std::to_string(i) + " " + std::to_string(layer + 1) + " 1 2\n";
    for (int i = 0; i < 35; ++i)
      if ((i * 13 + 5 * layer + 7) % 35 != i)
        wide += "CX " + std::to_string(i) + " " + std::to_string((i * 13 + 5 * layer + 7) % 35) + "\n";
  }
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"PHASENHOF_CORE_V1 2 10 1 z 1\nM 0 0", "Dynamic/noisy programs return samples, not a fictitious pure state or expectation"},
      {"PHASENHOF_CORE_V1 2 10 1 reihe 0 1 2\nX 0", "Invalid series layout"},
      {"PHASENHOF_CORE_V1 2 10 1 reihe 0 0 1\nX 0", "Invalid series layout"},
      {"PHASENHOF_CORE_V1 2 10 1 reihe 0 1 241\nX 0", "Invalid series layout"},
      {"PHASENHOF_CORE_V1 2 10 1 reihe 1 1 1\nX 0\nRZ 0 1", "Series needs the graphics card"},
      {"PHASENHOF_CORE_V1 2 10 1 reihe 0 1 1\nM 0 0", "Series needs a pure circuit"},
      {wide.c_str(), "A connected group of qubits is wider than the simulator can hold"},
      // Past 24 qubits the processor takes static groups only, and no state text is written.
      {"PHASENHOF_CORE_V1 25 10 1 samples\nH 0\nCX 0 24\nM 0 0", "Programs with measurements or noise are limited to 24 qubits"},
      {"PHASENHOF_CORE_V1 25 1 1 state\nH 0\nCX 0 24", "Full state output is limited to 14 qubits"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// Sets one environment variable for a scope (the work limit is read at each run).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

// A 10-qubit program of 110 gates with bit flips: thousands of trajectories are a fraction of a second.
std::string small_noisy_program(int shots) {
  std::mt19937 rng(3);
  std::string text = "PHASENHOF_CORE_V1 10 " + std::to_string(shots) + " 7 samples\n";
  for (int k = 0; k < 110; ++k) {
    const int q = static_cast<int>(rng() % 10);
    switch (k % 4) {
      case 0: text += "RX " + std::to_string(q) + " 0." + std::to_string(k + 1) + "\n"; break;
      case 1: text += "CX " + std::to_string(q) + " " + std::to_string((q + 1) % 10) + "\n"; break;
      case 2: text += "H " + std::to_string(q) + "\n"; break;
      default: text += "BITFLIP " + std::to_string(q) + " 0.01\n";
    }
  }
  return text;
}

// The processor's work limit is an estimate in seconds from the engine's measured speed: a small noisy
// program is never refused for its size, while any run whose estimate passes PH_RECHNEN_LIMIT_S is
// refused before it starts.
TEST(Runner, DenseWorkLimitInSeconds) {
  const std::string noisy = small_noisy_program(2048);  // 2,048 x 110 x 2^10: far beyond a fixed budget of 10^8
  const json j = run(noisy);
  ASSERT_FALSE(j.contains("error")) << j.dump();
  EXPECT_EQ(j["trajectories"], 2048);
  std::string wide = "PHASENHOF_CORE_V1 22 10 1 samples device=cpu\n";
  for (int layer = 0; layer < 40; ++layer)
    for (int q = 0; q < 22; ++q) wide += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " + std::to_string((q + 1) % 22) + "\n";
  ScopedEnv limit("PH_RECHNEN_LIMIT_S", "0.001");
  EXPECT_EQ(error_of(noisy), "Work budget exceeded");
  EXPECT_EQ(error_of(wide), "Work budget exceeded");
  // Work of at most 10^8 operations x amplitudes is never measured against the limit.
  EXPECT_EQ(error_of("PHASENHOF_CORE_V1 8 390625 1 samples\nM 0 0"), "");
}

TEST(Runner, DynamicProgramsMeasureAtTheEnd) {
  // Without M every qubit is measured after each trajectory; RESET puts qubit 1 back to 0.
  const json j = run("PHASENHOF_CORE_V1 2 500 9 samples\nX 1\nRESET 1\nBITFLIP 0 1\n");
  EXPECT_EQ(j["counts"], json({{"01", 500}}));
  // With M the answer is the classical bits as the program left them.
  const json k = run("PHASENHOF_CORE_V1 2 500 9 samples\nX 0\nM 0 1\n");
  EXPECT_EQ(k["counts"], json({{"10", 500}}));
}

TEST(Runner, ThreadsFieldBelongsToItsOwnRun) {
  std::string wide = "PHASENHOF_CORE_V1 20 10 1 samples\n";
  for (int q = 0; q < 20; ++q) wide += "RY " + std::to_string(q) + " 0.4\nCX " + std::to_string(q) + " " + std::to_string((q + 1) % 20) + "\n";
  EXPECT_EQ(run(wide)["threads"], 4);
  EXPECT_EQ(run("PHASENHOF_CORE_V1 30 10 1 samples\nH 0\nCX 0 29")["threads"], 1);
  EXPECT_EQ(run("PHASENHOF_CORE_V1 2 10 1 samples\nH 0")["threads"], 1);
}

TEST(Runner, StateOutput) {
  const json j = run("PHASENHOF_CORE_V1 2 1 1 state\nH 0\nCX 0 1");
  const double h = 1 / std::sqrt(2.0);
  ASSERT_EQ(j["state"].size(), 4u);
  EXPECT_NEAR(j["state"][0][0].get<double>(), h, 1e-15);
  EXPECT_NEAR(j["state"][3][0].get<double>(), h, 1e-15);
  EXPECT_EQ(j["state"][1][0].get<double>(), 0.0);
}

// Random circuits against an independent numpy state vector: <Z> within 1e-10 and samples by chi-square.
class Reference : public ::testing::Test {
 protected:
  static std::string python() { return "/usr/bin/python3"; }
  static bool available() { return std::system((python() + " -c 'import numpy' 2>/dev/null").c_str()) == 0; }

  static std::vector<std::string> reference(const std::vector<std::string>& programs) {
    const std::string in = std::string(PH_BUILD_ROOT) + "/reference_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    {
      std::ofstream f(in);
      for (const auto& p : programs) f << p << "---\n";
    }
    const std::string cmd = python() + " " + PH_TESTDATA + "/reference/statevector.py < " + in;
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    std::string all;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
    pclose(p);
    std::istringstream s(all);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }

  static std::string random_circuit(std::mt19937_64& rng, int n, int gates, const std::string& output) {
    static const char* one[] = {"H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG", "RX", "RY", "RZ", "P", "U"};
    static const char* two[] = {"CX", "CY", "CZ", "SWAP", "CP"};
    std::uniform_real_distribution<double> angle(-3.2, 3.2);
    std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 20000 " + std::to_string(rng() % 1000) + " " + output + "\n";
    for (int g = 0; g < gates; ++g) {
      const int a = static_cast<int>(rng() % n);
      int b = static_cast<int>(rng() % n);
      const int pick = static_cast<int>(rng() % 10);
      char num[64];
      if (n >= 3 && pick == 0) {
        int c = static_cast<int>(rng() % n);
        while (b == a) b = static_cast<int>(rng() % n);
        while (c == a || c == b) c = static_cast<int>(rng() % n);
        t += "CCX " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
      } else if (n >= 2 && pick < 4) {
        while (b == a) b = static_cast<int>(rng() % n);
        const std::string name = two[rng() % 5];
        t += name + " " + std::to_string(a) + " " + std::to_string(b);
        if (name == "CP") std::snprintf(num, sizeof num, " %.17g", angle(rng)), t += num;
        t += "\n";
      } else {
        const std::string name = one[rng() % 15];
        t += name + " " + std::to_string(a);
        const int params = name == "U" ? 3 : (name[0] == 'R' || name == "P") ? 1 : 0;
        for (int k = 0; k < params; ++k) std::snprintf(num, sizeof num, " %.17g", angle(rng)), t += num;
        t += "\n";
      }
    }
    return t;
  }
};

TEST_F(Reference, ZValuesOfRandomCircuits) {
  if (!available()) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(2024);
  std::vector<std::string> programs;
  for (int i = 0; i < 200; ++i) {
    const int n = 2 + i % 19;
    std::string output = "z " + std::to_string(1 + rng() % ((1ULL << n) - 1));
    programs.push_back(random_circuit(rng, n, 4 * n, output));
  }
  const auto expected = reference(programs);
  ASSERT_EQ(expected.size(), programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    const json j = run(programs[i]);
    ASSERT_TRUE(j.contains("expectation")) << j.dump() << "\n" << programs[i];
    EXPECT_NEAR(j["expectation"].get<double>(), std::stod(expected[i]), 1e-10) << programs[i];
  }
}

TEST_F(Reference, SamplesPassChiSquare) {
  if (!available()) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(77);
  std::vector<std::string> programs;
  for (int i = 0; i < 30; ++i) programs.push_back(random_circuit(rng, 2 + i % 6, 12, "samples"));
  const auto expected = reference(programs);
  ASSERT_EQ(expected.size(), programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    const json j = run(programs[i]);
    std::istringstream s(expected[i]);
    std::vector<double> probs;
    for (double p; s >> p;) probs.push_back(p);
    const int n = j["qubits"];
    double chi2 = 0;
    int dof = -1;
    for (size_t k = 0; k < probs.size(); ++k) {
      std::string key(static_cast<size_t>(n), '0');
      for (int q = 0; q < n; ++q)
        if ((k >> q) & 1) key[static_cast<size_t>(n - 1 - q)] = '1';
      const double observed = j["counts"].contains(key) ? j["counts"][key].get<double>() : 0.0;
      const double e = probs[k] * 20000;
      if (e < 1e-9) {
        EXPECT_EQ(observed, 0.0) << "impossible answer " << key;
        continue;
      }
      chi2 += (observed - e) * (observed - e) / e;
      ++dof;
    }
    if (dof > 0) {
      EXPECT_LT(chi2, dof + 6 * std::sqrt(2.0 * dof) + 10) << programs[i];
    }
  }
}

}  // namespace

namespace {

// Thousands of MARK/DIFFUSE rounds: the diffusion's mean and the norm are summed with compensation, so the
// rounding does not pile up into a norm drift that refuses the program.
TEST(Runner, OptimalMarkDiffuseSearchOnTwentyTwoQubitsKeepsItsNorm) {
  const int n = 22, rounds = 1608;
  const uint64_t target = 0x2c5a3;
  std::string text = "PHASENHOF_CORE_V1 22 1 7 z 1\n";
  for (int q = 0; q < n; ++q) text += "H " + std::to_string(q) + "\n";
  for (int r = 0; r < rounds; ++r) text += "MARK " + std::to_string(target) + "\nDIFFUSE\n";
  const json j = run(text);
  ASSERT_TRUE(j.contains("expectation")) << j.dump();
  EXPECT_LT(j["norm_error"].get<double>(), 1e-12);
  // <Z_0> = s (p - (1 - p) / (N - 1)) with s = -1 for a target whose bit 0 is set.
  const double N = std::ldexp(1.0, n);
  const double p = (-j["expectation"].get<double>() * (N - 1) + 1) / N;
  const double expected = std::pow(std::sin((2.0 * rounds + 1) * std::asin(std::ldexp(1.0, -n / 2))), 2);
  EXPECT_NEAR(p, expected, 1e-9);
}

}  // namespace

namespace {

// A random 24-qubit Clifford brickwork of 200 layers (beyond the processor's work budget), optionally
// with T gates spread through it.
std::string clifford_brickwork(int t_gates, const std::string& output) {
  std::mt19937 rng(5);
  const int n = 24;
  std::vector<std::string> gates;
  const char* singles[] = {"H", "S", "X", "SDG"};
  for (int layer = 0; layer < 200; ++layer) {
    for (int q = 0; q < n; ++q) gates.push_back(std::string(singles[rng() % 4]) + " " + std::to_string(q));
    for (int q = layer % 2; q + 1 < n; q += 2) gates.push_back("CX " + std::to_string(q) + " " + std::to_string(q + 1));
  }
  for (int t = 0; t < t_gates; ++t)
    gates.insert(gates.begin() + static_cast<long>(rng() % gates.size()), "T " + std::to_string(rng() % n));
  std::string text = "PHASENHOF_CORE_V1 24 100 1 " + output + "\n";
  for (const std::string& g : gates) text += g + "\n";
  return text;
}

// Narrow groups that the processor's work budget refuses go to the stabilizer or frame method, as wider
// ones would; groups the dense step runs keep it, and the refusal stays where no method takes the group.
TEST(Runner, NarrowCliffordGroupsBeyondTheWorkBudgetGoToTheTableauOrFrame) {
  const json clifford = run(clifford_brickwork(0, "samples"));
  ASSERT_FALSE(clifford.contains("error")) << clifford.dump();
  EXPECT_EQ(clifford["method"], "stabilizer");
  const json z = run(clifford_brickwork(0, "z 1"));
  ASSERT_FALSE(z.contains("error")) << z.dump();
  EXPECT_EQ(z["method"], "stabilizer");
  const json rotations = run(clifford_brickwork(8, "samples"));
  ASSERT_FALSE(rotations.contains("error")) << rotations.dump();
  EXPECT_EQ(rotations["method"], "frame");
  // Within the budget the dense step keeps the group.
  EXPECT_EQ(run("PHASENHOF_CORE_V1 4 10 1 samples\nH 0\nCX 0 1\nT 1\nCX 1 2\nS 3\n")["method"], "statevector");
  // A gate outside both methods: the dense step keeps the group, within its time limit (here a
  // millisecond, so that the refusal shows it went there).
  std::string text = clifford_brickwork(0, "samples");
  text += "RX 3 0.25\nU 5 0.1 0.2 0.3\n";
  ScopedEnv limit("PH_RECHNEN_LIMIT_S", "0.001");
  EXPECT_EQ(error_of(text), "Work budget exceeded");
}

}  // namespace
