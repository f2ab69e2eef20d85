// Tensor-network questions through the library: the answer texts, bad input, amplitudes and block
// probabilities against the numpy state vector, sliced plans, and the memory refusal.
#include "structured/netz.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "api/phasenhof.h"
#include "structured/python_reference_testhilfe.h"

namespace netz {
namespace {

using nlohmann::json;

// Sets environment variables for one scope (the tensor-network runner reads them on every run).
class Env {
 public:
  Env(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [k, v] : vars) names_.push_back(k), setenv(k, v, 1);
  }
  ~Env() {
    for (const char* k : names_) unsetenv(k);
  }

 private:
  std::vector<const char*> names_;
};

std::string rechnen(const std::string& text) {
  EXPECT_EQ(ph_start(2), 0);
  return ph_rechnen(text.data(), text.size());
}

// The line without its run-dependent parts: everything before ",\"total_seconds\":", and the search and
// execution times (a few plans and steps take 0.000 s on a quiet machine, not under a sanitizer on a busy
// one) as 0.000.
std::string head_of(const std::string& line) {
  std::string head = line.substr(0, line.find(",\"total_seconds\":"));
  for (const std::string key : {"\"suche_s\": ", "\"rechnung_s\": "}) {
    const size_t at = head.find(key);
    if (at == std::string::npos) continue;
    const size_t end = head.find(',', at);
    if (end != std::string::npos) head.replace(at + key.size(), end - at - key.size(), "0.000");
  }
  return head;
}

TEST(NetzRun, AnswerTexts) {
  const std::string pre = "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":";
  const std::string zero_cost =
      "{\"rechenschritte_log10\": 0.00, \"groesster_tensor_log2\": 0, \"scheiben\": 1, \"suche_s\": 0.000, "
      "\"rechnung_s\": 0.000, \"neustarts\": ";
  struct Case {
    std::string program, want;
  };
  const Case cases[] = {
      {"PHASENHOF_CORE_V1 1 1 7 netz amplitude 0\n",
       pre + "1,\"output\":\"netz\",\"instructions\":0,\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", "
             "\"frage\": {\"art\": \"amplitude\", \"bits\": \"0\"}, \"ergebnis\": {\"bits\": \"0\", \"index\": 0, "
             "\"amplitude\": [1, 0], \"p\": 1}, \"genauigkeit\": \"doppelt\", \"gatter\": 0, \"kosten\": " + zero_cost + "0}"},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 00\n",
       pre + "2,\"output\":\"netz\",\"instructions\":0,\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", "
             "\"frage\": {\"art\": \"amplitude\", \"bits\": \"00\"}, \"ergebnis\": {\"bits\": \"00\", \"index\": 0, "
             "\"amplitude\": [1, 0], \"p\": 1}, \"genauigkeit\": \"doppelt\", \"gatter\": 0, \"kosten\": " + zero_cost + "33}"},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 10\nX 0\n",
       pre + "2,\"output\":\"netz\",\"instructions\":1,\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", "
             "\"frage\": {\"art\": \"amplitude\", \"bits\": \"10\"}, \"ergebnis\": {\"bits\": \"10\", \"index\": 1, "
             "\"amplitude\": [1, 0], \"p\": 1}, \"genauigkeit\": \"doppelt\", \"gatter\": 1, \"kosten\": " + zero_cost + "33}"},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 11\nH 0\nCX 0 1\n",
       pre + "2,\"output\":\"netz\",\"instructions\":2,\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", "
             "\"frage\": {\"art\": \"amplitude\", \"bits\": \"11\"}, \"ergebnis\": {\"bits\": \"11\", \"index\": 3, "
             "\"amplitude\": [0.70710678118654746, 0], \"p\": 0.49999999999999989}, \"genauigkeit\": \"doppelt\", "
             "\"gatter\": 2, \"kosten\": " + zero_cost + "0}"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 0,1 --\nH 0\nCX 0 1\n",
       pre + "2,\"output\":\"netz\",\"instructions\":2,\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", "
             "\"frage\": {\"art\": \"block\", \"offen\": [0, 1], \"bits\": \"--\"}, \"ergebnis\": {\"offen\": [0, 1], "
             "\"bits\": \"--\", \"p\": [0.49999999999999989, 0, 0, 0.49999999999999989], \"blocksumme\": "
             "0.99999999999999978}, \"genauigkeit\": \"doppelt\", \"gatter\": 2, \"kosten\": " + zero_cost + "0}"},
  };
  for (const Case& c : cases) EXPECT_EQ(head_of(rechnen(c.program)), c.want) << c.program;

  const std::string three = rechnen("PHASENHOF_CORE_V1 3 1 7 netz block 2,0 -0-\nH 0\nCX 0 1\nH 2\n");
  const json j = json::parse(three);
  EXPECT_EQ(j["frage"]["offen"], json::parse("[2, 0]"));
  EXPECT_EQ(j["ergebnis"]["offen"], json::parse("[2, 0]"));
  ASSERT_EQ(j["ergebnis"]["p"].size(), 4u);
  EXPECT_NEAR(j["ergebnis"]["p"][0].get<double>(), 0.25, 1e-15);  // q2 = 0, q0 = 0
  EXPECT_NEAR(j["ergebnis"]["p"][1].get<double>(), 0.25, 1e-15);  // q2 = 1, q0 = 0
  EXPECT_EQ(j["ergebnis"]["p"][2].get<double>(), 0.0);            // q0 = 1 needs q1 = 1

  Env env({{"PH_NETZ_LIMIT_S", "abc"}});
  EXPECT_EQ(head_of(rechnen("PHASENHOF_CORE_V1 2 1 7 netz amplitude 00\n")),
            pre + "2,\"output\":\"netz\",\"instructions\":0,\"threads\":2,\"status\": \"refused\", \"code\": "
                  "\"netz_zu_tief\", \"text\": \"zu tief\", \"kosten\": " + zero_cost + "33}, \"geschaetzt_s\": 0.002000");
  EXPECT_NE(rechnen("PHASENHOF_CORE_V1 1 1 7 netz amplitude 1\nX 0\n").find("\"status\": \"completed\""), std::string::npos);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(NetzRun, ExamplePrograms) {
  const json a = json::parse(rechnen(read_file(std::string(PH_TESTDATA) + "/programs/netz_amplitude.txt")));
  EXPECT_EQ(a["ergebnis"]["amplitude"][0].get<double>(), 0.70710678118654746);
  const json b = json::parse(rechnen(read_file(std::string(PH_TESTDATA) + "/programs/netz_block.txt")));
  EXPECT_NEAR(b["ergebnis"]["blocksumme"].get<double>(), 0.5, 1e-15);
  // X 0 on three qubits: one group of all three, one distribution for all sixteen answers.
  const std::string c = rechnen(read_file(std::string(PH_TESTDATA) + "/programs/netz_antworten.txt"));
  std::string answers = "\"100\"", indices = "1";
  for (int i = 1; i < 16; ++i) answers += ", \"100\"", indices += ", 1";
  EXPECT_EQ(c.substr(0, c.find(", \"randverteilung_rechenschritte_log10_max\": ")),
            "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":3,\"output\":\"netz\",\"instructions\":1,"
            "\"threads\":2,\"status\": \"completed\", \"method\": \"netz\", \"frage\": {\"art\": \"antworten\", "
            "\"anzahl\": 16}, \"ergebnis\": {\"antworten\": [" + answers + "], \"indizes\": [" + indices +
            "], \"gruppe\": 3, \"randverteilungen\": 1");
  const json cj = json::parse(c);
  EXPECT_EQ(cj["genauigkeit"], "doppelt");
  EXPECT_EQ(cj["gatter"], 1);
  EXPECT_NE(c.find("}, \"genauigkeit\": \"doppelt\", \"gatter\": 1, \"kosten\": {\"suche_s\": "), std::string::npos);
  EXPECT_TRUE(cj["kosten"]["gesamt_s"].is_number());
}

TEST(NetzRun, BadInput) {
  struct Case {
    std::string program, error;
  };
  const std::string unitary = "Netz: nur unit  re Gatter ohne Messung, Reset oder Rauschen";
  const Case cases[] = {
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 00\nH 0\nM 0 0\n", unitary},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 00\nRESET 1\n", unitary},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 00\nBITFLIP 0 0.1\n", unitary},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 0\nH 0\n", "Invalid netz bits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz amplitude 0x\nH 0\n", "Invalid netz bits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 1,1 --\nH 0\n", "Invalid netz open qubits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 0,2 --\nH 0\n", "Invalid netz open qubits"},
      {"PHASENHOF_CORE_V1 12 1 7 netz block 0,1,2,3,4,5,6,7,8,9,10 -----------0\nH 0\n", "Invalid netz open qubits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 0 -x\nH 0\n", "Invalid netz bits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 0 --\nH 0\n", "Netz: '-' genau an den offenen Qubits"},
      {"PHASENHOF_CORE_V1 2 1 7 netz block 0 0-\nH 0\n", "Netz: '-' genau an den offenen Qubits"},
  };
  for (const Case& c : cases) {
    const json j = json::parse(rechnen(c.program));
    EXPECT_EQ(j.value("error", ""), c.error) << c.program;
  }
  // ",1,,0" reads as [1, 0].
  const json j = json::parse(rechnen("PHASENHOF_CORE_V1 2 1 7 netz block ,1,,0 --\nH 0\n"));
  EXPECT_EQ(j["ergebnis"]["offen"], json::parse("[1, 0]"));
}

std::string random_program(std::mt19937_64& rng, int n, int count, const std::string& head) {
  static const char* one[] = {"I", "H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG", "RX", "RY", "RZ", "P", "U"};
  static const char* two[] = {"CX", "CY", "CZ", "SWAP", "CP"};
  std::uniform_real_distribution<double> angle(-3.2, 3.2);
  std::string t = head + "\n";
  char num[40];
  for (int g = 0; g < count; ++g) {
    const int a = static_cast<int>(rng() % static_cast<uint64_t>(n));
    int b = static_cast<int>(rng() % static_cast<uint64_t>(n));
    while (b == a) b = static_cast<int>(rng() % static_cast<uint64_t>(n));
    const int pick = static_cast<int>(rng() % 10);
    if (pick == 0) {
      int c = static_cast<int>(rng() % static_cast<uint64_t>(n));
      while (c == a || c == b) c = static_cast<int>(rng() % static_cast<uint64_t>(n));
      t.append("CCX ").append(std::to_string(a)).append(1, ' ').append(std::to_string(b)).append(1, ' ').append(std::to_string(c));
    } else if (pick < 4) {
      const std::string name = two[rng() % 5];
      t.append(name).append(1, ' ').append(std::to_string(a)).append(1, ' ').append(std::to_string(b));
      if (name == "CP") std::snprintf(num, sizeof num, " %.17g", angle(rng)), t += num;
    } else {
      const std::string name = one[rng() % 16];
      t.append(name).append(1, ' ').append(std::to_string(a));
      const int params = name == "U" ? 3 : (name[0] == 'R' || name == "P") ? 1 : 0;
      for (int k = 0; k < params; ++k) std::snprintf(num, sizeof num, " %.17g", angle(rng)), t += num;
    }
    t += "\n";
  }
  return t;
}

std::vector<std::vector<double>> reference_probabilities(const std::vector<std::string>& programs) {
  // One file per test: ctest runs the tests of this file side by side.
  const std::string in = std::string(PH_BUILD_ROOT) + "/netz_run_reference_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  {
    std::ofstream f(in);
    for (const auto& p : programs) f << p << "---\n";
  }
  const std::string all = python_output(reference_script("statevector.py"), in);
  std::vector<std::vector<double>> out;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream s(line);
    out.emplace_back();
    for (double x; s >> x;) out.back().push_back(x);
  }
  return out;
}

TEST(NetzRun, AmplitudesAndBlocksMatchStateVector) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  // The reference answers the most likely outcome x and the probabilities around it in qubits 1, n/2
  // and n-1 (bit j of its count: the j-th of them in ascending order).
  std::mt19937_64 rng(99);
  std::vector<std::string> bodies;
  std::vector<int> widths;
  for (int i = 0; i < 100; ++i) {
    const int n = i < 90 ? 12 + i % 5 : 17 + i % 4;  // the reference's time grows with 2^n
    widths.push_back(n);
    const uint64_t mask = (uint64_t{1} << 1) | (uint64_t{1} << (n / 2)) | (uint64_t{1} << (n - 1));
    bodies.push_back(random_program(rng, n, 4 * n, "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 around " + std::to_string(mask)));
  }
  const auto around = reference_probabilities(bodies);
  ASSERT_EQ(around.size(), bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    const int n = widths[i];
    ASSERT_EQ(around[i].size(), 9u);
    const std::string gates = bodies[i].substr(bodies[i].find('\n') + 1);
    const uint64_t x = static_cast<uint64_t>(around[i][0]);
    const int low = 1, mid = n / 2, high = n - 1;
    const auto reference = [&](int b_low, int b_mid, int b_high) { return around[i][1 + (b_low | b_mid << 1 | b_high << 2)]; };
    const auto bit = [&](int q) { return static_cast<int>((x >> q) & 1); };
    // The amplitude of x, and the block of the three qubits listed as high, low, mid with the others fixed to x.
    std::string bits(static_cast<size_t>(n), '0');
    for (int q = 0; q < n; ++q) bits[static_cast<size_t>(q)] = bit(q) ? '1' : '0';
    const json a = json::parse(rechnen("PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 netz amplitude " + bits + "\n" + gates));
    ASSERT_EQ(a.value("status", ""), "completed") << a.dump();
    EXPECT_NEAR(a["ergebnis"]["p"].get<double>(), reference(bit(low), bit(mid), bit(high)), 1e-12) << i;
    std::string block = bits;
    for (int q : {low, mid, high}) block[static_cast<size_t>(q)] = '-';
    const json b = json::parse(rechnen("PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 netz block " + std::to_string(high) + "," +
                                       std::to_string(low) + "," + std::to_string(mid) + " " + block + "\n" + gates));
    ASSERT_EQ(b.value("status", ""), "completed") << b.dump();
    for (int o = 0; o < 8; ++o)
      EXPECT_NEAR(b["ergebnis"]["p"][static_cast<size_t>(o)].get<double>(), reference(o >> 1 & 1, o >> 2 & 1, o & 1), 1e-12) << i << " " << o;
  }
}

TEST(NetzRun, SlicedPlansAndTooFewRestarts) {
  std::mt19937_64 rng(7);
  const std::string text = random_program(rng, 16, 160, "PHASENHOF_CORE_V1 16 1 3 netz block 0,5,9 -0000-000-000000");
  const json whole = json::parse(rechnen(text));
  ASSERT_EQ(whole.value("status", ""), "completed") << whole.dump();
  const std::string smaller = std::to_string(whole["kosten"]["groesster_tensor_log2"].get<int>() - 3);
  json sliced, one_plan;
  {
    Env env({{"PH_NETZ_MAX_SIZE", smaller.c_str()}});
    sliced = json::parse(rechnen(text));
  }
  {
    Env env({{"PH_NETZ_RESTARTS", "abc"}});
    one_plan = json::parse(rechnen(text));
  }
  ASSERT_EQ(whole["kosten"]["scheiben"], 1) << whole.dump();
  EXPECT_GT(sliced["kosten"]["scheiben"].get<int>(), 1);
  EXPECT_EQ(one_plan["kosten"]["neustarts"], 1);
  for (size_t o = 0; o < 8; ++o) {
    EXPECT_NEAR(sliced["ergebnis"]["p"][o].get<double>(), whole["ergebnis"]["p"][o].get<double>(), 1e-12);
    EXPECT_NEAR(one_plan["ergebnis"]["p"][o].get<double>(), whole["ergebnis"]["p"][o].get<double>(), 1e-12);
  }
}

// Four (or `layers`) layers of H, a CZ to a random partner and T on 40 qubits: every qubit's light cone
// is all of them.
std::string deep_40(const std::string& head, int layers = 4) {
  std::mt19937_64 rng(40);
  std::string text = head + "\n";
  for (int layer = 0; layer < layers; ++layer)
    for (int q = 0; q < 40; ++q) {
      text.append("H ").append(std::to_string(q)).append("\nCZ ").append(std::to_string(q)).append(1, ' ');
      text.append(std::to_string((q + 1 + static_cast<int>(rng() % 39)) % 40)).append("\nT ").append(std::to_string(q)).append("\n");
    }
  return text;
}

TEST(NetzRun, PlanLargerThanMemoryIsRefused) {
  const std::string text = deep_40("PHASENHOF_CORE_V1 40 1 3 netz amplitude " + std::string(40, '0'));
  // A time limit no estimate reaches, even at the product speed of a sanitizer build.
  Env env({{"PH_NETZ_MAX_SIZE", "40"}, {"PH_NETZ_LIMIT_S", "1e300"}, {"PH_NETZ_RESTARTS", "4"}});
  const json j = json::parse(rechnen(text));
  EXPECT_EQ(j.value("status", ""), "refused") << j.dump().substr(0, 400);
  EXPECT_EQ(j.value("code", ""), "netz_zu_tief");
  EXPECT_EQ(j.value("text", ""), "zu groß");
  EXPECT_TRUE(j.contains("kosten") && j.contains("geschaetzt_s"));
  EXPECT_GE(j["kosten"]["groesster_tensor_log2"].get<int>(), 36);  // 64·2^36 bytes: refused on any machine
}

// A limit of the process counts like a smaller machine: under an address-space limit of 1 GiB beyond
// what the process maps, a plan of 2^26-entry tensors, which the machine could hold, is refused the same
// way, before any tensor is made, instead of ending in an allocation failure seconds into the work.
TEST(NetzRunDeathTest, PlanLargerThanProcessLimitIsRefused) {
  const std::string text = deep_40("PHASENHOF_CORE_V1 40 1 3 netz amplitude " + std::string(40, '0'), 3);
  EXPECT_EXIT(
      {
        Env env({{"PH_NETZ_MAX_SIZE", "26"}, {"PH_NETZ_LIMIT_S", "1e300"}, {"PH_NETZ_RESTARTS", "4"}});
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        rlimit r{};
        r.rlim_cur = r.rlim_max = pages * 4096 + (uint64_t{1} << 30);
        if (setrlimit(RLIMIT_AS, &r) != 0) std::exit(2);
        const json j = json::parse(rechnen(text));
        const bool refused = j.value("code", "") == "netz_zu_tief" && j.value("text", "") == "zu groß" &&
                             j["kosten"]["groesster_tensor_log2"].get<int>() >= 24;
        if (!refused) std::fprintf(stderr, "%s\n", j.dump().substr(0, 300).c_str());
        std::exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Chi-square of the answers against the reference probabilities, over the values of six consecutive
// qubits (bins below an expected count of 5 merged); true when below the 1e-4 quantile.
bool chi_square_passes(const std::vector<uint64_t>& answers, const std::vector<double>& probs, int first, std::string* why) {
  std::vector<double> expected(64, 0.0), seen(64, 0.0);
  for (uint64_t y = 0; y < probs.size(); ++y) expected[(y >> first) & 63] += probs[y] * static_cast<double>(answers.size());
  for (uint64_t a : answers) seen[(a >> first) & 63] += 1;
  double stat = 0, rest_e = 0, rest_o = 0;
  int bins = 0;
  for (size_t b = 0; b < 64; ++b) {
    if (expected[b] < 5) {
      rest_e += expected[b], rest_o += seen[b];
      continue;
    }
    stat += (seen[b] - expected[b]) * (seen[b] - expected[b]) / expected[b];
    ++bins;
  }
  if (rest_e >= 1) stat += (rest_o - rest_e) * (rest_o - rest_e) / rest_e, ++bins;
  const double df = std::max(bins - 1, 1), z = 3.719;  // Wilson–Hilferty
  const double limit = df * std::pow(1 - 2 / (9 * df) + z * std::sqrt(2 / (9 * df)), 3);
  *why = "qubits " + std::to_string(first) + "+6: chi2 " + std::to_string(stat) + " limit " + std::to_string(limit);
  return stat < limit;
}

TEST(NetzRun, ExactAnswersFollowTheStateVector) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(2048);
  std::vector<std::string> bodies;
  const std::vector<int> widths = {12, 14, 17};
  for (int n : widths) bodies.push_back(random_program(rng, n, 3 * n, "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 samples"));
  const auto probs = reference_probabilities(bodies);
  ASSERT_EQ(probs.size(), bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    const int n = widths[i];
    const std::string program = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 2048 " + std::to_string(11 + i) +
                                " netz antworten\n" + bodies[i].substr(bodies[i].find('\n') + 1);
    const std::string line = rechnen(program);
    const json j = json::parse(line);
    ASSERT_EQ(j.value("status", ""), "completed") << line.substr(0, 400);
    const json& e = j["ergebnis"];
    ASSERT_EQ(e["indizes"].size(), 2048u);
    std::vector<uint64_t> answers;
    for (size_t a = 0; a < 2048; ++a) {
      const uint64_t x = e["indizes"][a].get<uint64_t>();
      const std::string word = e["antworten"][a].get<std::string>();
      ASSERT_EQ(word.size(), static_cast<size_t>(n));
      for (int q = 0; q < n; ++q) ASSERT_EQ(word[static_cast<size_t>(q)] == '1', ((x >> q) & 1) == 1) << word << " " << x;
      ASSERT_GT(probs[i][x], 1e-13) << "impossible answer " << word;
      answers.push_back(x);
    }
    EXPECT_LE(e["randverteilungen"].get<uint64_t>(), 2048u * static_cast<uint64_t>((n + 1) / 2));
    for (int first : {0, n / 2 - 3, n - 6}) {
      std::string why;
      EXPECT_TRUE(chi_square_passes(answers, probs[i], first, &why)) << "n " << n << ", " << why;
    }
    // The same seed gives the same answers (the group width depends only on this machine's rate).
    EXPECT_EQ(json::parse(rechnen(program))["ergebnis"]["indizes"], e["indizes"]);
  }
}

TEST(NetzRun, ExactAnswerRefusals) {
  // A limit of 0 s is spent before the first distribution.
  {
    Env env({{"PH_NETZ_LIMIT_S", "abc"}});
    EXPECT_EQ(head_of(rechnen("PHASENHOF_CORE_V1 3 16 7 netz antworten\nH 0\nCX 0 1\n")),
              "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":3,\"output\":\"netz\",\"instructions\":2,\"threads\":2,"
              "\"status\": \"refused\", \"code\": \"netz_zu_tief\", \"text\": \"Antworten zu teuer: nach 0 von 16 "
              "Antworten 0 s verbraucht (Grenze 0 s)\"");
  }
  // Every marginal of the deep circuit needs the whole doubled network.
  {
    Env env({{"PH_NETZ_LIMIT_S", "1000"}, {"PH_NETZ_RESTARTS", "4"}});
    const json j = json::parse(rechnen(deep_40("PHASENHOF_CORE_V1 40 4 3 netz antworten")));
    EXPECT_EQ(j.value("code", ""), "netz_zu_tief") << j.dump();
    EXPECT_EQ(j.value("text", "").rfind("Randverteilung zu teuer: 10^", 0), 0u) << j.dump();
    EXPECT_NE(j.value("text", "").find(" Rechenschritte, geschätzt "), std::string::npos) << j.dump();
    EXPECT_FALSE(j.contains("kosten"));
  }
  // Without a time limit, a marginal larger than the memory is refused before it is contracted.
  {
    Env env({{"PH_NETZ_MAX_SIZE", "40"}, {"PH_NETZ_LIMIT_S", "1e300"}, {"PH_NETZ_RESTARTS", "4"}});
    const json j = json::parse(rechnen(deep_40("PHASENHOF_CORE_V1 40 4 3 netz antworten")));
    EXPECT_EQ(j.value("code", ""), "netz_zu_tief") << j.dump();
    EXPECT_EQ(j.value("text", ""), "zu groß") << j.dump();
    EXPECT_FALSE(j.contains("kosten"));
  }
}

// Three layers of H, a CZ to a random partner and T on 40 qubits, and a brickwork chain of 40 qubits.
std::string three_layers_40(const std::string& head) {
  std::mt19937_64 rng(4);
  std::string text = head + "\n";
  for (int layer = 0; layer < 3; ++layer)
    for (int q = 0; q < 40; ++q)
      text += "H " + std::to_string(q) + "\nCZ " + std::to_string(q) + " " +
              std::to_string((q + 1 + static_cast<int>(rng() % 39)) % 40) + "\nT " + std::to_string(q) + "\n";
  return text;
}

std::string brickwork_40(const std::string& head, int layers) {
  std::string text = head + "\n";
  for (int layer = 0; layer < layers; ++layer) {
    for (int q = 0; q < 40; ++q) text += "H " + std::to_string(q) + "\nT " + std::to_string(q) + "\n";
    for (int q = layer % 2; q + 1 < 40; q += 2) text += "CZ " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  }
  return text;
}

TEST(NetzRun, CancelEndsLongQuestions) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    std::string program;
  };
  // About 2^20 slices of small tensors, estimated at hours; thousands of small marginals for the answers.
  const Case cases[] = {
      {"sliced amplitude", three_layers_40("PHASENHOF_CORE_V1 40 1 3 netz amplitude " + std::string(40, '0'))},
      {"answers", brickwork_40("PHASENHOF_CORE_V1 40 2048 3 netz antworten", 12)},
  };
  Env env({{"PH_NETZ_MAX_SIZE", "12"}, {"PH_NETZ_LIMIT_S", "1e9"}});
  ASSERT_EQ(ph_start(2), 0);
  for (const Case& c : cases) {
    std::future<std::string> answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(c.program.data(), c.program.size())); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(3)), std::future_status::timeout) << c.what << " finished before the cancel";
    const Clock::time_point t0 = Clock::now();
    ph_abbrechen();
    const std::string got = answer.get();
    // Within a second on a quiet machine; the bound leaves room for one ten times slower, and is still
    // nothing beside the hours the run would take.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 10.0) << c.what;
    EXPECT_EQ(got, "{\"error\":\"Cancelled\"}") << c.what;
  }
  // The next run is not cancelled.
  EXPECT_EQ(json::parse(rechnen("PHASENHOF_CORE_V1 2 1 7 netz amplitude 11\nH 0\nCX 0 1\n"))["status"], "completed");
}

}  // namespace
}  // namespace netz
