// The bundled benchmark script run for real through the runner, with the stand-in simulators of
// testdata/tempo/gegner on PYTHONPATH: the probe, the run lines and result of every competitor, and a
// script whose simulator hangs, crashes or prints garbage. Without the stand-ins no local Python has any.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "plattform/dateien.h"
#include "tempo/skript_zeilen.h"
#include "tempo/tempo_skript.h"

namespace {

namespace fs = std::filesystem;
// The tests check for this interpreter first, so a machine without it skips them instead of
// failing.
const std::string kPython = "/usr/bin/python3";

struct TempoGegner : ::testing::Test {
  void SetUp() override {
    if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    ::setenv("PYTHONPATH", (fs::path(PH_TESTDATA) / "tempo" / "gegner").c_str(), 1);
    ::unsetenv("PHASENHOF_ERSATZ_GEGNER");
  }
  // Runs after a skipped SetUp too. The environment belongs to the whole process, so a variable
  // left set would reach the scripts that later tests start.
  void TearDown() override {
    ::unsetenv("PYTHONPATH");
    ::unsetenv("PHASENHOF_ERSATZ_GEGNER");
  }

  // "messen KEY LIST CASE" with the lines the callback saw.
  static std::optional<SkriptAntwort> messen(const std::string& key, const fs::path& liste, const std::string& fall,
                                             std::vector<std::string>& zeilen, double grenze = 120) {
    // The lock orders the callback's appends. The tests read the list without it, after ausfuehren
    // has returned. messen appends and never clears, so a caller that reuses a list must empty it
    // first.
    std::mutex sperre;
    return tempo_skript::ausfuehren(kPython, {"messen", key, liste.string(), fall}, grenze, [&](const std::string& z) {
      std::lock_guard halt(sperre);
      zeilen.push_back(z);
    });
  }
};

TEST_F(TempoGegner, ProbeListsTheStandInsVersions) {
  ASSERT_TRUE(fs::exists(tempo_skript::skript())) << tempo_skript::skript();
  const auto a = tempo_skript::ausfuehren(kPython, {"probe"}, 60);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 0);
  const auto v = skript_zeilen::probe(a->text);
  ASSERT_TRUE(v) << a->text;
  const std::map<std::string, std::string> erwartet = {
      {"aer", "0.99.1+ersatz"}, {"qsim", "0.99.2+ersatz"}, {"lightning", "0.99.3+ersatz"}, {"kokkos", "0.99.4+ersatz"}};
  EXPECT_EQ(*v, erwartet);
  // Four probed versions give five competitors: Lightning's 0.99.3+ersatz also stands for the
  // entry lightning-einfach.
  const auto gefunden = skript_zeilen::gefunden({{kPython, a->text}});
  ASSERT_EQ(gefunden.size(), 5u);
  EXPECT_EQ(gefunden[3], (Gegner{"lightning-einfach", "PennyLane Lightning, einfach", "0.99.3+ersatz", kPython, "einfach"}));
}

TEST_F(TempoGegner, WithoutStandInsEveryLocalPython3HasNoneAndPython2FailsCleanly) {
  ::unsetenv("PYTHONPATH");
  std::vector<std::string> pythons = {kPython};
  // Versions under pyenv are tested as well; entries without an interpreter are skipped below, so
  // kPython alone is enough.
  const fs::path pyenv = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/root") / ".pyenv" / "versions";
  for (const std::string& v : plattform::eintraege(pyenv)) pythons.push_back((pyenv / v / "bin" / "python").string());
  for (const std::string& p : pythons) {
    if (!fs::exists(p)) continue;
    const auto a = tempo_skript::ausfuehren(p, {"probe"}, 60);
    ASSERT_TRUE(a) << p;
    const auto version = tempo_skript::ausfuehren(p, {"-c", "x"}, 60);  // the script refuses unknown commands
    ASSERT_TRUE(version) << p;
    EXPECT_EQ(version->status, 2) << p;
    // A path such as .pyenv/versions/2.7.18/bin/python counts as Python 2 and must end with status
    // 2 without printing anything.
    if (p.find("/2.") != std::string::npos) {
      EXPECT_EQ(a->status, 2) << p;
      EXPECT_EQ(a->text, "") << p;
    } else {
      EXPECT_EQ(a->status, 0) << p;
      // An empty map is a probe that was read and found nothing. An optional without a value is
      // unequal to it, so unreadable output fails here.
      EXPECT_EQ(skript_zeilen::probe(a->text), (std::map<std::string, std::string>{})) << p << ": " << a->text;
    }
  }
}

TEST_F(TempoGegner, EveryCompetitorPrintsReadyItsRunsAndTheMedianOfTheTimedOnes) {
  // laeufe counts the LAUF lines: 6 is one warm-up and five timed runs, 12 is two such blocks, and
  // 1 is a single run that is itself the result.
  struct Fall {
    std::string key;
    fs::path liste;
    std::string fall;
    size_t laeufe;
  };
  const fs::path test = fs::path(PH_TESTDATA) / "tempo" / "faelle.json";
  const std::vector<Fall> faelle = {
      {"aer", test, "Klein 4", 6},
      {"qsim", test, "Klein 5", 12},
      {"lightning", test, "Klein 6", 6},
      {"lightning-einfach", test, "Klein 4", 6},
      {"kokkos", test, "Klein 5", 6},
      // From 26 qubits Lightning and Kokkos run once; Aer does not.
      {"kokkos", tempo_skript::faelle(), "QFT 26", 1},
      {"lightning-einfach", tempo_skript::faelle(), "QAOA 26", 1},
      {"aer", tempo_skript::faelle(), "QFT 26", 6},
  };
  for (const Fall& f : faelle) {
    std::vector<std::string> zeilen;
    const auto a = messen(f.key, f.liste, f.fall, zeilen);
    ASSERT_TRUE(a) << f.key;
    ASSERT_EQ(a->status, 0) << f.key << " " << f.fall << ":\n" << a->text;
    // The two extra lines are BEREIT at the front and the result at the end, so 6 runs make 8
    // lines; the loop below leaves both out.
    ASSERT_EQ(zeilen.size(), f.laeufe + 2) << f.key << ":\n" << a->text;
    EXPECT_EQ(zeilen.front(), "BEREIT");
    std::vector<double> s;
    for (size_t i = 1; i + 1 < zeilen.size(); ++i) {
      const auto t = skript_zeilen::lauf(zeilen[i]);
      ASSERT_TRUE(t) << zeilen[i];
      EXPECT_GT(*t, 0);
      s.push_back(*t);
    }
    // Sorts a copy of five times from index von and takes the middle one. For 12 runs the blocks
    // start at 0 and 6, so median(1) and median(7) pass over each warm-up, and the smaller median
    // counts.
    auto median = [&](size_t von) {
      std::vector<double> fuenf(s.begin() + von, s.begin() + von + 5);
      std::sort(fuenf.begin(), fuenf.end());
      return fuenf[2];
    };
    double erwartet = s[0];
    if (f.laeufe == 6) erwartet = median(1);
    if (f.laeufe == 12) erwartet = std::min(median(1), median(7));
    // The doubles are compared exactly, so the run lines must carry the times with the digits the
    // result was computed from.
    EXPECT_EQ(skript_zeilen::outer(a->text), erwartet) << f.key << ":\n" << a->text;
  }
}

TEST_F(TempoGegner, HangingCrashingAndGarbledSimulators) {
  const fs::path test = fs::path(PH_TESTDATA) / "tempo" / "faelle.json";
  std::vector<std::string> zeilen;
  ::setenv("PHASENHOF_ERSATZ_GEGNER", "qsim=stur", 1);
  auto a = messen("qsim", test, "Klein 4", zeilen, 3);
  ASSERT_TRUE(a);
  // The hanging run is ended at its limit of 3 seconds: status -9, after BEREIT and before any
  // LAUF line.
  EXPECT_EQ(a->status, -9);
  EXPECT_EQ(zeilen, std::vector<std::string>{"BEREIT"});

  ::setenv("PHASENHOF_ERSATZ_GEGNER", "absturz", 1);
  a = messen("aer", test, "Klein 4", zeilen, 60);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 11);
  EXPECT_FALSE(skript_zeilen::outer(a->text));

  ::setenv("PHASENHOF_ERSATZ_GEGNER", "muell", 1);
  zeilen.clear();
  a = messen("lightning", test, "Klein 4", zeilen, 60);
  ASSERT_TRUE(a);
  // The garbled run still exits with 0, so only the missing outer value tells that it has no
  // result.
  EXPECT_EQ(a->status, 0);
  EXPECT_FALSE(skript_zeilen::outer(a->text));
  ASSERT_EQ(zeilen.size(), 3u);
  // The bytes EF BF BD are U+FFFD, the Unicode replacement character. The callback's line and the
  // collected text must show the same form.
  EXPECT_EQ(zeilen[1], "LAUF \xEF\xBF\xBD\xEF\xBF\xBD kaputt");
  EXPECT_EQ(a->text, "BEREIT\nLAUF \xEF\xBF\xBD\xEF\xBF\xBD kaputt\n{\"outer\": \xEF\xBF\xBD(\n");
}

}  // namespace
