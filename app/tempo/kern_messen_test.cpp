// The library measurement of one case with a stand-in gateway and clock: the program text, the median,
// a reply with "error", and cases that cannot be measured.
#include "tempo/kern_messen.h"

#include <gtest/gtest.h>

#include <locale.h>

namespace {

using nlohmann::json;

// A gateway that answers {} (or "error" on run `fehlerBei`) and a clock that moves on by the given
// durations, one per call of the gateway.
struct Attrappe {
  explicit Attrappe(std::vector<double> d = {}, int f = -1) : dauern(std::move(d)), fehlerBei(f) {}
  std::vector<double> dauern;
  int fehlerBei;
  std::vector<std::string> programme;
  double jetzt = 100;
  size_t lauf = 0;

  kern_messen::Werkzeug werkzeug() {
    kern_messen::Werkzeug w;
    w.uhr = [this] { return jetzt; };
    w.rechnen = [this](std::string_view text) {
      programme.emplace_back(text);
      jetzt += lauf < dauern.size() ? dauern[lauf] : 0.0;
      return static_cast<int>(lauf++) == fehlerBei ? json{{"error", "Cancelled"}} : json::object();
    };
    return w;
  }
};

const json kFall = json::parse(R"({"case": "Test", "qubits": 3, "gates": [
  ["h", [0], []], ["ccx", [0, 1, 2], []], ["rx", [1], [0.1]], ["ry", [2], ["0.5"]], ["cp", [0, 2], [0.7853981633974483]],
  ["swap", [1, 2], []], ["rz", [0.5], [1]], ["cx", [0, 1]], ["CX", [0, 1], []], ["cx", [0, 1], [], 4], ["rz", [2], [-2.5e-7]]]})");

TEST(KernMessen, GatesBecomeNativeLinesUnfitEntriesLeftOutInAnyLocale) {
  const char* vorher = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(kern_messen::gatter(kFall),
            "H 0\nRX 1 0.10000000000000001\nCP 0 2 0.78539816339744828\nSWAP 1 2\nRZ 2 -2.4999999999999999e-07\n");
  if (vorher) setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(kern_messen::programm(3, 0, false, "H 0\n"),
            "PHASENHOF_CORE_V1 3 2048 1 samples precision=exact device=auto\nH 0\n");
  EXPECT_EQ(kern_messen::programm(3, 5, true, ""), "PHASENHOF_CORE_V1 3 2048 6 samples precision=single device=auto\n\n");
}

TEST(KernMessen, MedianOfTheFiveRunsAfterTheWarmUp) {
  Attrappe a({9.0, 0.9, 1.3, 1.0, 1.1, 1.2});
  std::vector<double> gemeldet;
  const auto t = kern_messen::messen(kFall, true, [&](double s) { gemeldet.push_back(s); }, a.werkzeug());
  ASSERT_TRUE(t);
  EXPECT_NEAR(*t, 1.1, 1e-9);
  ASSERT_EQ(gemeldet.size(), 6u);
  EXPECT_NEAR(gemeldet[0], 9.0, 1e-9);
  ASSERT_EQ(a.programme.size(), 6u);
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(a.programme[r].substr(0, a.programme[r].find('\n')),
              "PHASENHOF_CORE_V1 3 2048 " + std::to_string(r + 1) + " samples precision=single device=auto");
}

TEST(KernMessen, AnErrorOnAnyRunGivesNoTimeAfterTheRunsBeforeIt) {
  Attrappe a({0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 2);
  int gemeldet = 0;
  EXPECT_FALSE(kern_messen::messen(kFall, false, [&](double) { ++gemeldet; }, a.werkzeug()));
  EXPECT_EQ(gemeldet, 2);
  EXPECT_EQ(a.programme.size(), 3u);
}

TEST(KernMessen, CasesThatCannotBeMeasured) {
  for (const char* text : {R"({"qubits": 3})", R"({"gates": []})", R"({"qubits": "3", "gates": []})",
                           R"({"qubits": 3.5, "gates": []})", R"({"qubits": 3, "gates": {}})",
                           R"({"qubits": 3, "gates": [["h", [0], []], "cx"]})", R"([])"}) {
    Attrappe a;
    EXPECT_FALSE(kern_messen::messen(json::parse(text), false, {}, a.werkzeug())) << text;
    EXPECT_TRUE(a.programme.empty()) << text;
  }
  // No usable gate is still a program: it ends in an empty line.
  Attrappe a({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(kern_messen::messen(json::parse(R"({"qubits": 2, "gates": [["toffoli", [0], []]]})"), false, {}, a.werkzeug()), 4.0);
  EXPECT_EQ(a.programme[0], "PHASENHOF_CORE_V1 2 2048 1 samples precision=exact device=auto\n\n");
}

}  // namespace
