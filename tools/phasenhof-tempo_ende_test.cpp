// phasenhof-tempo ended while a competitor script hangs (the stand-in "haengt", "stur", which also ignores
// SIGTERM, "mitkind", which has started a process of its own, or "entflieht", which has started processes
// that left its process group, each in another way): by Ctrl-C, by SIGTERM, by a closed terminal (SIGHUP),
// by a crash or SIGKILL; and at its own end. Ctrl-C still reports what was measured, at once, and then ends
// with the status of an interrupted program; no process of the run is left once the program has ended,
// however it ended, nor the private copy of the case list or a folder a script worked in when it ended in a
// way it sees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "plattform/prozesse_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the stand-in "entflieht" starts, by their command lines' ends.
const std::vector<std::string> kEntflohen = {" ersatz-sitzung", " ersatz-setsid", " ersatz-gruppe",
                                             " ersatz-daemon"};

struct PhasenhofTempoEnde : ::testing::Test {
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "phasenhof-tempo-ende.XXXXXX").string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    ort = muster;
  }
  void TearDown() override {
    if (!ort.empty()) plattform::testhilfe::wegraeumen(ort);
  }

  // Starts the program on the test case list against the stand-in Qiskit Aer behaving as `verhalten`, with
  // a home of its own and `marke` in its environment; its output goes to files in `ort`.
  // With `nohup`, SIGHUP is ignored from the start, as nohup starts a program.
  pid_t starten(const std::string& verhalten, const std::string& marke, bool nohup = false) {
    std::vector<std::string> umgebung = {
        "HOME=" + ort.string(),
        "XDG_DATA_HOME=" + (ort / "daten").string(),
        "XDG_CONFIG_HOME=" + (ort / "konfig").string(),
        "TMPDIR=" + ort.string(),
        std::string("PYTHONPATH=") + PH_TESTDATA + "/tempo/gegner",
        "PHASENHOF_ERSATZ_GEGNER=aer=" + verhalten,
        // The system's python3 as the person's own, whatever the machine's search path holds.
        "PATH=/usr/bin:/bin",
        "VIRTUAL_ENV=",
        "CONDA_PREFIX=",
        "PHASENHOF_ERSATZ_TOR=" + (ort / "tor").string(),
        marke,
    };
    for (char** e = environ; *e; ++e) {
      const std::string eintrag = *e;
      const std::string name = eintrag.substr(0, eintrag.find('=') + 1);
      bool ersetzt = false;
      for (const std::string& u : umgebung) ersetzt = ersetzt || u.rfind(name, 0) == 0;
      if (!ersetzt) umgebung.push_back(eintrag);
    }
    std::vector<std::string> argumente = {PH_TEMPO, "--umfang", "kurz", "--gegner", "aer", "--faelle",
                                          std::string(PH_TESTDATA) + "/tempo/faelle.json", "--html",
                                          (ort / "bericht.html").string()};
    std::vector<char*> argv, envp;
    for (std::string& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& u : umgebung) envp.push_back(u.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 1, (ort / "aus.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&aktionen, 2, (ort / "fehler.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // An ignored signal stays ignored in the started program.
    const sighandler_t vorher = ::signal(SIGHUP, nohup ? SIG_IGN : SIG_DFL);
    const int r = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), envp.data());
    ::signal(SIGHUP, vorher);
    posix_spawn_file_actions_destroy(&aktionen);
    return r == 0 ? pid : -1;
  }

  // Waits up to `frist` for the program's end; its wait status, or nothing (and it is killed) past that.
  static std::optional<int> warteAufEnde(pid_t pid, std::chrono::milliseconds frist) {
    const auto ende = std::chrono::steady_clock::now() + frist;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      if (std::chrono::steady_clock::now() >= ende) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  // The program's private folders that lie in the temporary folder (the test's own): the copy of the case
  // list and the folders the competitor's scripts work in.
  std::vector<fs::path> kopien() const {
    std::vector<fs::path> ordner;
    std::error_code f;
    for (auto it = fs::directory_iterator(ort, f); !f && it != fs::directory_iterator(); it.increment(f))
      if (it->path().filename().string().rfind("phasenhof-arbeit.", 0) == 0) ordner.push_back(it->path());
    return ordner;
  }

  std::string lies(const std::string& name) const {
    std::ifstream f(ort / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path ort;
};

TEST_F(PhasenhofTempoEnde, NoProcessOfTheRunOutlivesTheProgram) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const struct {
    int signal;
    const char* verhalten;
  } faelle[] = {
      {SIGINT, "haengt"}, {SIGINT, "stur"},  {SIGTERM, "haengt"}, {SIGTERM, "stur"},
      {SIGHUP, "mitkind"}, {SIGKILL, "stur"}, {SIGSEGV, "haengt"}, {SIGINT, "entflieht"},
      {SIGTERM, "entflieht"}, {SIGHUP, "entflieht"}, {SIGKILL, "entflieht"},
  };
  for (const auto& f : faelle) {
    const std::string fall = std::string(strsignal(f.signal)) + " mit " + f.verhalten;
    const std::string marke = prozesse::marke(fall.substr(0, fall.find(' ')) + "-" + f.verhalten);
    const pid_t pid = starten(f.verhalten, marke);
    ASSERT_GT(pid, 0) << fall;
    // The competitor's measuring script runs (after the search and the library's first round), and so does
    // the process it starts.
    const std::string verhalten = f.verhalten;
    const std::vector<std::string> laufen = verhalten == "mitkind"     ? std::vector<std::string>{" ersatz-kind"}
                                            : verhalten == "entflieht" ? kEntflohen
                                                                       : std::vector<std::string>{" messen aer "};
    for (const std::string& laeuft : laufen)
      EXPECT_TRUE(prozesse::warteAuf(marke, laeuft, 180s)) << fall << ": " << laeuft << "\n" << lies("fehler.txt");
    kill(pid, f.signal);
    // Ctrl-C ends the hanging script at once: the program reports and ends well within the script's own
    // limit of 330 s.
    const std::optional<int> status = warteAufEnde(pid, 120s);
    ASSERT_TRUE(status) << fall << ": did not end\n" << lies("fehler.txt");
    if (f.signal == SIGINT) {
      // The run was cut short: the report first, then the status of an interrupted program.
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGINT)
          << fall << " " << *status << "\n" << lies("fehler.txt");
      EXPECT_NE(lies("aus.txt").find(" (abgebrochen)\n"), std::string::npos) << fall << "\n" << lies("aus.txt");
      EXPECT_NE(lies("fehler.txt").find("Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war."),
                std::string::npos) << fall;
      EXPECT_NE(lies("fehler.txt").find("\nHTML: " + (ort / "bericht.html").string() + "\n"), std::string::npos)
          << fall << "\n" << lies("fehler.txt");
      EXPECT_NE(lies("bericht.html").find("<b>Klein 4</b>"), std::string::npos) << fall;
      EXPECT_NE(lies("daten/phasenhof/Tempo/letzter.json").find("\"vollstaendig\": false"), std::string::npos) << fall;
      // The case under way was not measured, so it has no entry, not a failure of the competitor.
      EXPECT_EQ(lies("aus.txt").find("lief nicht durch"), std::string::npos) << fall << "\n" << lies("aus.txt");
    } else {
      // A sanitizer's handler turns the crash into its report and an exit status.
      const bool bericht = f.signal == SIGSEGV && WIFEXITED(*status) && WEXITSTATUS(*status) != 0;
      EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == f.signal) || bericht) << fall << " " << *status;
    }
    const auto uebrig = prozesse::uebrigNach(marke, 2s);
    EXPECT_EQ(prozesse::text(uebrig), "") << fall;
    const std::vector<fs::path> geblieben = kopien();
    if (f.signal != SIGKILL && f.signal != SIGSEGV) {
      EXPECT_TRUE(geblieben.empty()) << fall << ": " << geblieben.front();
    }
    for (const fs::path& p : geblieben) fs::remove_all(p);
  }
}

// SIGTERM while the competitor's script has left thousands of files in its working folder (a cache, scratch
// files): the program's end removes that folder while the run's own thread, whose script was just ended,
// removes it too. The folder goes whole, every time.
TEST_F(PhasenhofTempoEnde, AWorkingFolderFullOfTheScriptsFilesGoesAtSigterm) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  constexpr int kRunden = 20;
  for (int runde = 0; runde < kRunden; ++runde) {
    SCOPED_TRACE("round " + std::to_string(runde + 1) + " of " + std::to_string(kRunden));
    fs::remove_all(ort / "tor");
    fs::create_directories(ort / "tor");
    const std::string marke = prozesse::marke("kritzelt-" + std::to_string(runde));
    const pid_t pid = starten("kritzelt", marke);
    ASSERT_GT(pid, 0);
    // The script has written its files (the first case's mark in the gate folder).
    const auto frist = std::chrono::steady_clock::now() + 180s;
    while (fs::is_empty(ort / "tor") && std::chrono::steady_clock::now() < frist) std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(fs::is_empty(ort / "tor")) << "the script wrote no files within 180 s\n" << lies("fehler.txt");
    kill(pid, SIGTERM);
    const std::optional<int> status = warteAufEnde(pid, 120s);
    ASSERT_TRUE(status) << "did not end\n" << lies("fehler.txt");
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_EQ(prozesse::text(prozesse::uebrigNach(marke, 2s)), "");
    const std::vector<fs::path> geblieben = kopien();
    ASSERT_EQ(geblieben, std::vector<fs::path>());
  }
}

// A run to its end whose competitor leaves processes outside its process group at each case: the program
// ends as usual, and none of them is left.
TEST_F(PhasenhofTempoEnde, AtItsOwnEndNothingAScriptStartedIsLeft) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string marke = prozesse::marke("ende-entflieht");
  const pid_t pid = starten("entflieht-fertig", marke);
  ASSERT_GT(pid, 0);
  const std::optional<int> status = warteAufEnde(pid, 300s);
  ASSERT_TRUE(status) << "did not end\n" << lies("fehler.txt");
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << lies("fehler.txt");
  // The competitor was measured: each case has its time.
  EXPECT_NE(lies("aus.txt").find("Qiskit Aer"), std::string::npos) << lies("aus.txt");
  EXPECT_EQ(lies("aus.txt").find("lief nicht durch"), std::string::npos) << lies("aus.txt");
  EXPECT_EQ(prozesse::text(prozesse::uebrigNach(marke, 2s)), "");
  EXPECT_EQ(kopien(), std::vector<fs::path>());
}

// Started under nohup, the run goes on when the terminal closes: SIGHUP is dropped, SIGTERM still ends it.
TEST_F(PhasenhofTempoEnde, UnderNohupAClosedTerminalLeavesTheRunGoing) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string marke = prozesse::marke("nohup-mitkind");
  const pid_t pid = starten("mitkind", marke, true);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(prozesse::warteAuf(marke, " ersatz-kind", 180s)) << lies("fehler.txt");
  // Its handlers are all in place by now: SIGHUP is still ignored, not caught.
  std::ifstream zustand("/proc/" + std::to_string(pid) + "/status");
  std::string zeile;
  const unsigned long long hup = 1ull << (SIGHUP - 1);
  while (std::getline(zustand, zeile)) {
    if (zeile.rfind("SigIgn:", 0) == 0) {
      EXPECT_NE(std::stoull(zeile.substr(7), nullptr, 16) & hup, 0u) << zeile;
    } else if (zeile.rfind("SigCgt:", 0) == 0) {
      EXPECT_EQ(std::stoull(zeile.substr(7), nullptr, 16) & hup, 0u) << zeile;
    }
  }
  kill(pid, SIGHUP);
  // A signal that is ignored is dropped when it is sent: what ends the program now is SIGTERM.
  kill(pid, SIGTERM);
  const std::optional<int> status = warteAufEnde(pid, 120s);
  ASSERT_TRUE(status) << "did not end\n" << lies("fehler.txt");
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
  EXPECT_EQ(prozesse::text(prozesse::uebrigNach(marke, 2s)), "");
}

}  // namespace
