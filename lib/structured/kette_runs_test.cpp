// The matrix-product-state method through the library: random circuits against the numpy state vector,
// a 60-qubit brickwork against its light cones, the debug line of a refusal, and cancel.
#include "structured/kette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "api/phasenhof.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "structured/python_reference_testhilfe.h"

namespace kette {
namespace {

using nlohmann::json;
using netz::Gate;
using Clock = std::chrono::steady_clock;

// Sets the library's settings for the duration of a test (the library reads them once, at its start).
class Env {
 public:
  // saved_ is copied before ph_start runs. The variables are set only afterwards, so the explicit
  // reset and re-read below are what bring them into ph::settings(). names_ keeps bare pointers,
  // so the names must outlive the object; string literals do.
  Env(std::initializer_list<std::pair<const char*, const char*>> vars, int threads = 4) : saved_(ph::settings()) {
    EXPECT_EQ(ph_start(threads), 0);
    for (const auto& [k, v] : vars) {
      names_.push_back(k);
      setenv(k, v, 1);
    }
    ph::settings() = ph::Settings{};
    ph::read_start_settings();
  }
  // Removes the variables as well as restoring the settings, so a later Env does not read them
  // again. Two Envs in one test therefore belong in separate scopes, or the first must end before
  // the second begins.
  ~Env() {
    for (const char* k : names_) unsetenv(k);
    ph::settings() = saved_;
  }

 private:
  ph::Settings saved_;
  std::vector<const char*> names_;
};

// An answer that is not valid JSON makes parse throw, which fails the calling test.
json rechnen(const std::string& text) { return json::parse(ph_rechnen(text.data(), text.size())); }

// 17 significant digits bring a double back exactly, so the library and the reference script read
// the same angle. The longest such text has 24 characters and fits the buffer.
std::string num(double x) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

// Runs statevector.py once over all programs, each closed by a line "---", and returns its output
// line by line. Callers check that there is one line per program before indexing. The input file
// carries the running test's name, so different tests do not overwrite each other's.
std::vector<std::string> reference(const std::vector<std::string>& programs) {
  const std::string in = std::string(PH_BUILD_ROOT) + "/kette_reference_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  {
    // The inner block closes the stream, and so flushes the file, before the script reads it.
    std::ofstream f(in);
    for (const auto& p : programs) f << p << "---\n";
  }
  const std::string all = python_output(reference_script("statevector.py"), in);
  std::vector<std::string> lines;
  std::istringstream s(all);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

bool numpy() { return std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0; }

// Random circuit over all 22 names (CCX included), native program text.
std::string random_program(std::mt19937_64& rng, int n, int gates, const std::string& head) {
  static const char* one[] = {"I", "H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG", "RX", "RY", "RZ", "P", "U"};
  static const char* two[] = {"CX", "CY", "CZ", "SWAP", "CP"};
  std::uniform_real_distribution<double> angle(-3.2, 3.2);
  std::string t = head + "\n";
  // Draws until the qubit is not in used, so n must exceed the number of used qubits: a CCX needs
  // n >= 3, otherwise the loop would not end.
  auto other = [&](std::initializer_list<int> used) {
    for (;;) {
      const int q = static_cast<int>(rng() % static_cast<uint64_t>(n));
      if (std::find(used.begin(), used.end(), q) == used.end()) return q;
    }
  };
  for (int g = 0; g < gates; ++g) {
    const int a = static_cast<int>(rng() % static_cast<uint64_t>(n));
    // One gate in ten is a CCX, four in ten act on two qubits and half act on one.
    const int pick = static_cast<int>(rng() % 10);
    if (pick == 0) {
      const int b = other({a}), c = other({a, b});
      t += "CCX " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    } else if (pick < 5) {
      const std::string name = two[rng() % 5];
      t += name + " " + std::to_string(a) + " " + std::to_string(other({a}));
      if (name == "CP") t += " " + num(angle(rng));
      t += "\n";
    } else {
      const std::string name = one[rng() % 16];
      t += name + " " + std::to_string(a);
      // U takes three angles, P and the names starting with R take one, the others none.
      const int params = name == "U" ? 3 : (name[0] == 'R' || name == "P") ? 1 : 0;
      for (int k = 0; k < params; ++k) t += " " + num(angle(rng));
      t += "\n";
    }
  }
  return t;
}

// ---- Through the library ----

TEST(KetteRuns, BellPairAndRefusalLeavesNoTrace) {
  // H and CX make an equal mix of 00 and 11, which needs a bond of exactly 2: reachable in the
  // first run, above the limit of 1 in the second.
  const std::string bell = "PHASENHOF_CORE_V1 2 2000 3 samples\nH 0\nCX 0 1\n";
  {
    Env env({{"PH_KETTE_MIN", "2"}, {"PH_KETTE_EARLY", "2"}});
    const json j = rechnen(bell);
    EXPECT_EQ(j["method"], "mps");
    EXPECT_EQ(j["bond"], 2);
    for (const auto& [key, count] : j["counts"].items()) EXPECT_TRUE(key == "00" || key == "11") << key;
  }
  // The first Env has ended with its block, so its restore cannot undo these values. The refused
  // program must still be answered, by the state vector and without a bond entry.
  Env env({{"PH_KETTE_MIN", "2"}, {"PH_KETTE_EARLY", "2"}, {"PH_KETTE_BOND", "1"}, {"PH_KETTE_DEBUG", "1"}});
  ::testing::internal::CaptureStderr();
  const json j = rechnen(bell);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("KETTE 2 Qubits: Kette zu breit: Bindungsdimension 2 über der Grenze 1 nach 1 Aufspaltungen (0.0 s) ("),
            std::string::npos)
      << err;
  EXPECT_EQ(j["method"], "statevector");
  EXPECT_FALSE(j.contains("bond"));
}

TEST(KetteRuns, RandomCircuitsMatchStateVector) {
  if (!numpy()) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(314);
  std::vector<std::string> z_programs, sample_programs;
  for (int i = 0; i < 100; ++i) {
    // The mask lies in 1 … 65535, never 0, which would ask for the squared norm instead of an
    // expectation value.
    const uint64_t mask = 1 + rng() % 65535;
    z_programs.push_back(random_program(rng, 16, 60, "PHASENHOF_CORE_V1 16 1 " + std::to_string(i) + " z " + std::to_string(mask)));
  }
  for (int i = 0; i < 8; ++i)
    sample_programs.push_back(random_program(rng, 16, 40, "PHASENHOF_CORE_V1 16 4096 " + std::to_string(i) + " samples"));
  // Each batch costs one start of Python. The z programs yield a single number per line, the
  // sample programs all 65,536 outcome probabilities.
  const std::vector<std::string> z_want = reference(z_programs), p_want = reference(sample_programs);
  ASSERT_EQ(z_want.size(), z_programs.size());
  ASSERT_EQ(p_want.size(), sample_programs.size());
  std::vector<double> mps_z;
  {
    Env env({{"PH_SPLIT_MIN", "61"}, {"PH_KETTE_MIN", "10"}, {"PH_KETTE_EARLY", "10"}});
    for (size_t i = 0; i < z_programs.size(); ++i) {
      const json j = rechnen(z_programs[i]);
      ASSERT_EQ(j["method"], "mps") << j.dump();
      mps_z.push_back(j["expectation"].get<double>());
      EXPECT_NEAR(mps_z.back(), std::stod(z_want[i]), 1e-9) << z_programs[i];
    }
    for (size_t i = 0; i < sample_programs.size(); ++i) {
      const json j = rechnen(sample_programs[i]);
      ASSERT_EQ(j["method"], "mps");
      std::istringstream s(p_want[i]);
      std::vector<double> probs;
      for (double p; s >> p;) probs.push_back(p);
      ASSERT_EQ(probs.size(), 65536u);
      std::vector<double> seen(65536, 0.0);
      for (const auto& [key, count] : j["counts"].items()) {
        // The leftmost character is the highest bit, so a key ending in 011 with zeros before it
        // becomes index 3, matching the order of probs.
        uint64_t x = 0;
        for (char c : key) x = 2 * x + static_cast<uint64_t>(c == '1');
        seen[x] = count.get<double>();
      }
      // Bins of consecutive outcomes holding at least 20 expected shots each.
      double chi2 = 0, e = 0, o = 0;
      int bins = 0;
      for (size_t x = 0; x < probs.size(); ++x) {
        // Expected and observed shots build up together until the bin is large enough for a
        // chi-square term. The last outcome closes whatever is left, so the final bin may hold
        // fewer than 20.
        e += probs[x] * 4096, o += seen[x];
        if (probs[x] < 1e-12) {
          EXPECT_EQ(seen[x], 0.0) << "impossible outcome " << x;
        }
        if (e >= 20 || x + 1 == probs.size()) {
          // A tail of impossible outcomes leaves e at 0 and must not be divided by.
          if (e > 0) chi2 += (o - e) * (o - e) / e, ++bins;
          e = o = 0;
        }
      }
      // The bins share a fixed total of 4096 shots, which takes away one degree of freedom.
      const int dof = bins - 1;
      // Chi-square has mean dof and variance 2·dof, so the limit is six standard deviations plus
      // 10, which leaves room when there are few bins. For dof = 50 it is 50 + 60 + 10 = 120.
      EXPECT_LT(chi2, dof + 6 * std::sqrt(2.0 * dof) + 10) << sample_programs[i];
    }
  }
  // With a bond limit of 0 the same programs go to the state vector. Every tenth one is compared
  // with the value the chain gave, which checks the library's two methods against each other.
  Env off({{"PH_SPLIT_MIN", "61"}, {"PH_KETTE_MIN", "10"}, {"PH_KETTE_EARLY", "10"}, {"PH_KETTE_BOND", "0"}});
  for (size_t i = 0; i < z_programs.size(); i += 10) {
    const json j = rechnen(z_programs[i]);
    EXPECT_EQ(j["method"], "statevector");
    EXPECT_NEAR(j["expectation"].get<double>(), mps_z[i], 1e-9);
  }
}

// A brickwork of random U and CX on 60 qubits.
std::vector<std::pair<std::string, std::vector<int>>> brickwork(std::mt19937_64& rng, int n, int depth,
                                                                std::vector<std::vector<double>>& angles) {
  std::uniform_real_distribution<double> u(-3.1, 3.1);
  std::vector<std::pair<std::string, std::vector<int>>> g;
  // Each layer puts a U on every qubit, then CX on pairs starting at 0 or 1 in turn. angles
  // receives one entry per gate, empty for a CX, so it must come in empty for angles[i] to belong
  // to gate i. 60 qubits and depth 4 give 240 U and 30 + 29 + 30 + 29 = 118 CX.
  for (int d = 0; d < depth; ++d) {
    for (int q = 0; q < n; ++q) g.push_back({"U", {q}}), angles.push_back({u(rng), u(rng), u(rng)});
    for (int q = d % 2; q + 1 < n; q += 2) g.push_back({"CX", {q, q + 1}}), angles.push_back({});
  }
  return g;
}

// With renumber given, each wire must be a key of the map, as at() throws otherwise.
std::string gate_line(const std::string& name, const std::vector<int>& wires, const std::vector<double>& params,
                      const std::map<int, int>* renumber = nullptr) {
  std::string t = name;
  for (int w : wires) t.append(1, ' ').append(std::to_string(renumber ? renumber->at(w) : w));
  for (double p : params) t.append(1, ' ').append(num(p));
  t.append(1, '\n');
  return t;
}

TEST(KetteRuns, BrickworkOfSixtyQubitsMatchesLightCones) {
  if (!numpy()) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(60);
  std::vector<std::vector<double>> angles;
  const auto gates = brickwork(rng, 60, 4, angles);
  std::string body;
  for (size_t i = 0; i < gates.size(); ++i) body += gate_line(gates[i].first, gates[i].second, angles[i]);
  std::vector<std::string> cones;
  for (int q = 0; q < 60; ++q) {
    std::set<int> cone = {q};
    std::vector<size_t> kept;
    // Walks back from the measured qubit and keeps only gates that touch the cone so far; the
    // others cancel with their inverses in the expectation value. A kept CX brings its second wire
    // into the cone.
    for (size_t i = gates.size(); i-- > 0;) {
      bool touches = false;
      for (int w : gates[i].second) touches = touches || cone.count(w);
      if (!touches) continue;
      kept.push_back(i);
      for (int w : gates[i].second) cone.insert(w);
    }
    // Going back through the four CX layers the cone holds at most 2, 4, 6 and then 8 qubits, few
    // enough for a full state vector.
    ASSERT_LE(cone.size(), 9u);
    std::map<int, int> renumber;
    // The set runs in ascending order, so the cone's qubits get the numbers 0, 1, 2, … without
    // changing their relative order.
    for (int w : cone) renumber.emplace(w, static_cast<int>(renumber.size()));
    std::string t = "PHASENHOF_CORE_V1 " + std::to_string(cone.size()) + " 1 1 z " +
                    std::to_string(uint64_t{1} << renumber.at(q)) + "\n";
    // kept was filled from the last gate to the first, so it is read backwards to restore circuit
    // order.
    for (size_t i = kept.size(); i-- > 0;) t += gate_line(gates[kept[i]].first, gates[kept[i]].second, angles[kept[i]], &renumber);
    cones.push_back(t);
  }
  const std::vector<std::string> want = reference(cones);
  ASSERT_EQ(want.size(), 60u);
  Env env({{"PH_SPLIT_MIN", "61"}});
  for (int q = 0; q < 60; ++q) {
    const json j = rechnen("PHASENHOF_CORE_V1 60 1 1 z " + std::to_string(uint64_t{1} << q) + "\n" + body);
    ASSERT_EQ(j["method"], "mps") << j.dump();
    // Only every second layer has a CX across a given cut, so four layers cross it twice and the
    // bond stays within 2 · 2 = 4.
    EXPECT_LE(j["bond"].get<int>(), 4);
    EXPECT_NEAR(j["expectation"].get<double>(), std::stod(want[static_cast<size_t>(q)]), 1e-10) << q;
  }
}

TEST(KetteRuns, ExampleChainOfFortyEightQubits) {
  std::ifstream f(std::string(PH_TESTDATA) + "/programs/mps_chain_48.txt");
  std::stringstream text;
  text << f.rdbuf();
  // Sets no variable, so this Env only resets the settings and reads them again.
  Env env({});
  const json j = rechnen(text.str());
  EXPECT_EQ(j["method"], "mps");
  EXPECT_LE(j["bond"].get<int>(), 4);
  EXPECT_EQ(j["shots"], 4096);
}

TEST(KetteRuns, CancelEndsALongSamplingRun) {
  std::mt19937_64 rng(61);
  std::vector<std::vector<double>> angles;
  const auto gates = brickwork(rng, 60, 12, angles);
  std::string body;
  for (size_t i = 0; i < gates.size(); ++i) body += gate_line(gates[i].first, gates[i].second, angles[i]);
  // 1,048,576 shots are 16,384 stretches of 64, meant to outlast the pause before the cancel by
  // far.
  const std::string text = "PHASENHOF_CORE_V1 60 1048576 1 samples\n" + body;
  Env env({{"PH_SPLIT_MIN", "61"}}, 4);
  // The same state with 64 shots, the stretch between two looks at the cancel flag: what a step of this
  // run takes on this machine as it is now, loaded or not. The long run is thousands of such steps.
  const std::string kurz = "PHASENHOF_CORE_V1 60 64 1 samples\n" + body;
  // The measured time includes building the state, not just drawing the 64 shots, which makes the
  // allowance below more generous.
  const Clock::time_point r0 = Clock::now();
  ASSERT_EQ(json::parse(ph_rechnen(kurz.data(), kurz.size()))["shots"], 64);
  const double schritt = std::chrono::duration<double>(Clock::now() - r0).count();
  std::string answer;
  Clock::time_point cancelled_at;
  // The call blocks until the run ends, so it needs its own thread while this one cancels. answer
  // is read only after join, hence without a race.
  std::thread worker([&] { answer = ph_rechnen(text.data(), text.size()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Taken before the cancel call, so the time spent inside ph_abbrechen counts as waiting too.
  cancelled_at = Clock::now();
  ph_abbrechen();
  worker.join();
  const double waited = std::chrono::duration<double>(Clock::now() - cancelled_at).count();
  // Within a second on a quiet machine; on a busy one within a few of its own steps.
  EXPECT_LT(waited, std::max(1.0, 3 * schritt)) << "one step took " << schritt << " s";
  // A run that had finished before the cancel would carry no such error, so this also shows that
  // the cancel met a run in progress.
  EXPECT_EQ(json::parse(answer)["error"], "Cancelled") << answer.substr(0, 300);
}

}  // namespace
}  // namespace kette
