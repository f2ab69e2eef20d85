// The script runner on real child processes (/bin/sh scripts): the collector's line splitting, the time
// limit with SIGTERM and SIGKILL, output of the last moment, signals, and a process that cannot start; the
// modules the real Python finds from the script's working folder.
#include "tempo/skript_lauf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "plattform/ordner.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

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
  void TearDown() override { plattform::testhilfe::wegraeumen(ordner_); }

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
  ASSERT_EQ(zeilen.size(), 3u);
  EXPECT_EQ(zeilen[0], "BEREIT\r");
  EXPECT_EQ(zeilen[1], "LAUF 0.5");
  // The script works in a folder of its own in the temporary folder, gone when it has ended.
  const std::string mitte = zeilen[2];
  const std::string anfang = "probe|1|" + (fs::canonical(plattform::temporaerOrdner()) / "phasenhof-arbeit.").string();
  EXPECT_EQ(mitte.rfind(anfang, 0), 0u) << mitte;
  EXPECT_FALSE(fs::exists(mitte.substr(std::string("probe|1|").size())));
  EXPECT_EQ(a->text, "BEREIT\r\nLAUF 0.5\n" + mitte + "\nohne Ende");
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
  // Without a temporary folder of the user's own (TMPDIR missing, and no session or cache folder to give way
  // to) the script has no folder to work in, and is not started.
  const char* alt = std::getenv("TMPDIR");
  const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
  ::setenv("TMPDIR", (ordner_ / "fehlt").c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("XDG_CACHE_HOME", "/dev/null/cache", 1);
  const std::string zeugnis = (ordner_ / "gelaufen").string();
  EXPECT_FALSE(skriptLaufen("/bin/sh", {"-c", "touch " + zeugnis}, 5, {}));
  EXPECT_FALSE(fs::exists(zeugnis));
  if (vorher) ::setenv("TMPDIR", vorher->c_str(), 1); else ::unsetenv("TMPDIR");
  ::unsetenv("XDG_CACHE_HOME");
}

// The real Python in a folder of the test's own, started from its "start" folder; the working folder,
// PYTHONPATH and TMPDIR as they were afterwards, however the test ends.
class SkriptLaufPython : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string muster = (fs::temp_directory_path() / "ph-skriptlauf-python.XXXXXX").string();
    ASSERT_NE(::mkdtemp(muster.data()), nullptr);
    ort_ = muster;
    for (const char* name : {"PYTHONPATH", "TMPDIR"})
      if (const char* wert = std::getenv(name)) vorher_.emplace_back(name, wert);
    ordnerVorher_ = fs::current_path();
  }
  void TearDown() override {
    if (ort_.empty()) return;
    fs::current_path(ordnerVorher_);
    ::unsetenv("PYTHONPATH");
    ::unsetenv("TMPDIR");
    for (const auto& [name, wert] : vorher_) ::setenv(name.c_str(), wert.c_str(), 1);
    plattform::testhilfe::wegraeumen(ort_);
  }

  fs::path ort_;
  fs::path ordnerVorher_;
  std::vector<std::pair<std::string, std::string>> vorher_;
};

// The script with the real Python: it loads no code from the temporary folder, which every user may write
// to, whatever PYTHONPATH holds; an empty or relative entry names the folder the program was started from,
// as it does for the user's own python there. No folder on its module path is open to every user.
TEST_F(SkriptLaufPython, LoadsNothingFromTheTemporaryFolderAndFindsTheStartFoldersModules) {
  const fs::path marke = ort_ / "marke";
  // Another user's modules in a temporary folder open to all, as /tmp is.
  fs::create_directories(ort_ / "tmp" / "qiskit");
  fs::permissions(ort_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const std::string schreibeMarke =
      "open(" + nlohmann::json(marke.string()).dump() + ", 'a').write(__name__ + '\\n')\n";
  std::ofstream(ort_ / "tmp" / "qiskit" / "__init__.py") << schreibeMarke;
  std::ofstream(ort_ / "tmp" / "sitecustomize.py") << schreibeMarke;
  // The user's own module in the folder the program is started from.
  fs::create_directories(ort_ / "start" / "qiskit");
  fs::permissions(ort_ / "start", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(ort_ / "start" / "qiskit" / "__init__.py") << "WER = 'start'\n";
  fs::create_directories(ort_ / "skript");
  std::ofstream(ort_ / "skript" / "zeige.py")
      << "import json, os, stat, sys\n"
         "try:\n    import qiskit\n    wer = getattr(qiskit, 'WER', 'fremd')\nexcept ImportError:\n    wer = None\n"
         "offen = [p for p in sys.path if os.path.isdir(p) and os.stat(p).st_mode & stat.S_IWOTH]\n"
         "print(json.dumps({'wer': wer, 'offen': offen}))\n";

  fs::current_path(ort_ / "start");
  ::setenv("TMPDIR", (ort_ / "tmp").c_str(), 1);
  const struct {
    std::optional<std::string> pythonpath;
    nlohmann::json wer;
  } faelle[] = {
      {":", "start"},
      // What `export PYTHONPATH=$PYTHONPATH:/opt/x` makes of an unset variable.
      {":/nonexistent/x", "start"},
      {".", "start"},
      {"/nonexistent/x", nullptr},
      {std::nullopt, nullptr},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pythonpath.value_or("(nicht gesetzt)"));
    if (f.pythonpath) ::setenv("PYTHONPATH", f.pythonpath->c_str(), 1); else ::unsetenv("PYTHONPATH");
    const auto a = skriptLaufen("/usr/bin/python3", {(ort_ / "skript" / "zeige.py").string()}, 60, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 0) << a->text;
    nlohmann::json antwort = nlohmann::json::parse(a->text, nullptr, false);
    if (!antwort.is_object()) antwort = nlohmann::json::object();
    EXPECT_EQ(antwort.value("wer", nlohmann::json("?")), f.wer) << a->text;
    EXPECT_EQ(antwort.value("offen", nlohmann::json("?")), nlohmann::json::array()) << a->text;
    EXPECT_FALSE(fs::exists(marke)) << "Code aus dem temporären Ordner lief";
    fs::remove(marke);
  }
  // Nothing is left in the temporary folder.
  std::vector<std::string> dort;
  for (const auto& e : fs::directory_iterator(ort_ / "tmp")) dort.push_back(e.path().filename().string());
  std::sort(dort.begin(), dort.end());
  EXPECT_EQ(dort, (std::vector<std::string>{"qiskit", "sitecustomize.py"}));
}

}  // namespace
