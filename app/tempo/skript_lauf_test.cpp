// The script runner on real child processes (/bin/sh scripts): the collector's line splitting, the time
// limit with SIGTERM and SIGKILL, output of the last moment, signals, and a process that cannot start.
#include "tempo/skript_lauf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

// AddressSanitizer keeps freed memory in quarantine: resident memory says nothing about what is kept then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSpeicherZaehlt = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSpeicherZaehlt = false;
#else
constexpr bool kSpeicherZaehlt = true;
#endif
#else
constexpr bool kSpeicherZaehlt = true;
#endif

TEST(Ausgabe, LinesAcrossChunksCarriageReturnsAndRepairedBytes) {
  Ausgabe a;
  EXPECT_TRUE(a.anhaengen("BER").empty());
  EXPECT_EQ(a.anhaengen("EIT\r\nLAUF 1\n\nLAUF"), (std::vector<std::string>{"BEREIT\r", "LAUF 1", ""}));
  EXPECT_EQ(a.anhaengen(" 2\xff\n"), std::vector<std::string>{"LAUF 2\xEF\xBF\xBD"});
  EXPECT_TRUE(a.anhaengen("{\"outer\": 1}").empty());
  EXPECT_EQ(a.text(), "BEREIT\r\nLAUF 1\n\nLAUF 2\xEF\xBF\xBD\n{\"outer\": 1}");
  // A character split between two chunks is whole again.
  Ausgabe b;
  EXPECT_TRUE(b.anhaengen("\xC3").empty());
  EXPECT_EQ(b.anhaengen("\xA4\n"), std::vector<std::string>{"ä"});
}

// A long output keeps only what the benchmark reads of it: the last non-empty line (also behind many empty
// ones) and the unfinished line, each cut at kZeile with "…"; lines the callback gets are cut the same way.
TEST(Ausgabe, ALongOutputKeepsItsLastLineWithinABound) {
  Ausgabe a;
  const std::string zeile(1000, 'x');
  std::string stueck;
  for (int i = 0; i < 16; ++i) stueck += zeile + "\n";
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a.anhaengen(stueck).size(), 16u);
  EXPECT_EQ(a.anhaengen("{\"outer\": 1.5}\n").size(), 1u);
  EXPECT_EQ(a.text(), "{\"outer\": 1.5}\n");
  EXPECT_EQ(a.anhaengen(std::string(100000, '\n')).size(), 100000u);
  EXPECT_TRUE(a.anhaengen("ohne Ende").empty());
  EXPECT_EQ(a.text(), "{\"outer\": 1.5}\nohne Ende");

  // One line of a megabyte, in chunks: cut, and only its start kept.
  Ausgabe b;
  const std::string viel(16384, 'y');
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(b.anhaengen(viel).empty());
  EXPECT_EQ(b.text(), std::string(Ausgabe::kZeile, 'y') + "…");
  const std::vector<std::string> zeilen = b.anhaengen("y\nLAUF 1\n");
  ASSERT_EQ(zeilen.size(), 2u);
  EXPECT_EQ(zeilen[0], std::string(Ausgabe::kZeile, 'y') + "…");
  EXPECT_EQ(zeilen[1], "LAUF 1");
  EXPECT_EQ(b.text(), "LAUF 1\n");
}

class SkriptLauf : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = fs::temp_directory_path() / ("ph-skriptlauf-" + std::to_string(::getpid()));
    fs::create_directories(ordner_);
  }
  void TearDown() override { fs::remove_all(ordner_); }

  // A shell script with this body.
  std::string skript(const std::string& name, const std::string& rumpf) {
    const fs::path p = ordner_ / name;
    std::ofstream(p) << rumpf;
    return p.string();
  }

  // Runs the script through /bin/sh, gathering the lines the callback saw.
  std::optional<SkriptAntwort> laufen(const std::string& pfad, double grenze, std::vector<std::string>* zeilen = nullptr,
                                      std::vector<std::string> argumente = {}) {
    argumente.insert(argumente.begin(), pfad);
    std::mutex sperre;
    return skriptLaufen("/bin/sh", argumente, grenze, [&](const std::string& z) {
      std::lock_guard halt(sperre);
      if (zeilen) zeilen->push_back(z);
    });
  }

  fs::path ordner_;
};

TEST_F(SkriptLauf, LinesReachTheCallbackAndTheTextCarriesEverything) {
  std::vector<std::string> zeilen;
  const auto a = laufen(skript("gut.sh", "printf 'BEREIT\\r\\nLAUF 0.5\\n'; echo \"$1|$PYTHONDONTWRITEBYTECODE|$(pwd)\"\n"
                                         "printf 'ohne Ende'\nexit 3\n"),
                        10, &zeilen, {"probe"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 3);
  const std::string ort = fs::canonical(fs::temp_directory_path()).string();
  const std::string mitte = "probe|1|" + ort;
  EXPECT_EQ(a->text, "BEREIT\r\nLAUF 0.5\n" + mitte + "\nohne Ende");
  EXPECT_EQ(zeilen, (std::vector<std::string>{"BEREIT\r", "LAUF 0.5", mitte}));
}

TEST_F(SkriptLauf, ChattyStandardErrorNeitherBlocksNorShows) {
  // Far more than a pipe holds goes to standard error.
  const auto a = laufen(skript("laut.sh", "i=0; while [ $i -lt 2000 ]; do echo 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' >&2; i=$((i+1)); done\n"
                                          "echo '{\"outer\": 2}'\n"),
                        60);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(a->text, "{\"outer\": 2}\n");
}

TEST_F(SkriptLauf, OutputOfTheLastMomentIsKept) {
  // Written in one go right before the exit, after a pause.
  const auto a = laufen(skript("spaet.sh", "sleep 0.3; printf 'LAUF 1\\n{\"outer\": 1.5}'; exit 0\n"), 10);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(a->text, "LAUF 1\n{\"outer\": 1.5}");
}

// 120 MB on standard output, in lines and as one line, before the answer: the answer is read and the runner
// keeps no more than its bounds (before, everything was kept twice and copied once more).
TEST_F(SkriptLauf, AFloodOfOutputIsNotKept) {
  struct Fall {
    const char* name;
    const char* flut;
  };
  const Fall faelle[] = {
      {"zeilen.sh", "yes 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' "
                    "| head -c 120000000\n"},
      {"eine.sh", "head -c 120000000 /dev/zero | tr '\\0' x; echo\n"},
  };
  for (const Fall& f : faelle) {
    rusage vorher{};
    getrusage(RUSAGE_SELF, &vorher);
    size_t zeilen = 0;
    const auto a = skriptLaufen("/bin/sh", {skript(f.name, std::string("echo BEREIT\n") + f.flut + "echo '{\"outer\": 1.5}'\n")},
                                300, [&](const std::string& z) {
                                  ++zeilen;
                                  EXPECT_LE(z.size(), Ausgabe::kZeile + 3);
                                });
    rusage nachher{};
    getrusage(RUSAGE_SELF, &nachher);
    ASSERT_TRUE(a) << f.name;
    EXPECT_EQ(a->status, 0) << f.name;
    EXPECT_EQ(a->text, "{\"outer\": 1.5}\n") << f.name;
    EXPECT_GE(zeilen, 3u) << f.name;
    // Peak resident memory in KiB; the output alone is 114 MiB.
    if (kSpeicherZaehlt) {
      EXPECT_LT(nachher.ru_maxrss - vorher.ru_maxrss, 64 * 1024) << f.name;
    }
  }
}

TEST_F(SkriptLauf, PastTheLimitTermThenKillAnswersMinusNineWithoutText) {
  struct Fall {
    const char* name;
    const char* rumpf;
    double mindestens;  // seconds the runner must take at least
  };
  const Fall faelle[] = {
      {"haengt.sh", "echo BEREIT; exec sleep 600\n", 0.5},
      // Ignores SIGTERM: only the SIGKILL half a second later ends it.
      {"stur.sh", "trap '' TERM; echo BEREIT; while :; do sleep 0.05; done\n", 1.0},
  };
  for (const Fall& f : faelle) {
    std::vector<std::string> zeilen;
    const auto anfang = Uhr::now();
    const auto a = laufen(skript(f.name, f.rumpf), 0.5, &zeilen);
    const double dauer = std::chrono::duration<double>(Uhr::now() - anfang).count();
    ASSERT_TRUE(a) << f.name;
    EXPECT_EQ(a->status, -9) << f.name;
    EXPECT_EQ(a->text, "") << f.name;
    EXPECT_EQ(zeilen, std::vector<std::string>{"BEREIT"}) << f.name;
    EXPECT_GE(dauer, f.mindestens) << f.name;
    EXPECT_LT(dauer, 30) << f.name;
  }
}

TEST_F(SkriptLauf, ASignalThatIsNotTheLimitsIsAnotherStatus) {
  const auto a = laufen(skript("tot.sh", "echo LAUF 1; kill -KILL $$\n"), 30);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 9);
  const auto b = laufen(skript("segv.sh", "kill -SEGV $$\n"), 30);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->status, 11);
}

TEST_F(SkriptLauf, AProgramThatCannotStartAnswersNothing) {
  EXPECT_FALSE(skriptLaufen((ordner_ / "fehlt").string(), {}, 5, {}));
  const std::string nichtAusfuehrbar = skript("text.txt", "kein Programm\n");
  EXPECT_FALSE(skriptLaufen(nichtAusfuehrbar, {}, 5, {}));
}

}  // namespace
