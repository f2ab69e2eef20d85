#include "plattform/kindprozess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

using namespace std::chrono_literals;

TEST(KindAusfuehren, OutputStatusAndStandardError) {
  struct Fall {
    const char* skript;
    Fehlerausgabe fehler;
    int status;
    const char* ausgabe;
  };
  const Fall faelle[] = {
      {"printf out; printf err >&2; exit 3", Fehlerausgabe::verwerfen, 3, "out"},
      {"printf out; printf err >&2", Fehlerausgabe::mitlesen, 0, "outerr"},
      // Standard input is /dev/null: a reader ends at once instead of waiting.
      {"cat; printf fertig", Fehlerausgabe::verwerfen, 0, "fertig"},
      // Invalid UTF-8 is repaired, not refused.
      {"printf 'a\\377b'", Fehlerausgabe::verwerfen, 0, "a\xEF\xBF\xBD" "b"},
      {"kill -TERM $$", Fehlerausgabe::verwerfen, -SIGTERM, ""},
  };
  for (const Fall& f : faelle) {
    const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", f.skript}, 10s, f.fehler);
    EXPECT_TRUE(lauf.gestartet) << f.skript;
    EXPECT_FALSE(lauf.zeitUeberschritten) << f.skript;
    EXPECT_EQ(lauf.status, f.status) << f.skript;
    EXPECT_EQ(lauf.ausgabe, f.ausgabe) << f.skript;
    EXPECT_EQ(lauf.erfolgreich(), f.status == 0) << f.skript;
  }
}

TEST(KindAusfuehren, RunsInTheGivenFolder) {
  EXPECT_EQ(kindAusfuehren("/bin/sh", {"-c", "pwd"}, 10s, Fehlerausgabe::verwerfen, "/tmp").ausgabe, "/tmp\n");
  EXPECT_FALSE(kindAusfuehren("/bin/sh", {"-c", "pwd"}, 10s, Fehlerausgabe::verwerfen, "/nonexistent-folder").gestartet);
}

// A relative program is the one in this process's working folder, also for a child that works in another,
// and the child is told its full name (a Python finds its environment by it). The folders its environment
// names mean for it what they mean here: each relative entry of a search path, and each empty one (the
// working folder), is made full.
TEST(KindAusfuehren, ARelativeProgramAndSearchPathsAreFoundFromThisFolderWhereverTheChildWorks) {
  const plattform::testhilfe::TemporaererOrdner eigener("ph-kind-relativ");
  const std::filesystem::path ort = std::filesystem::canonical(eigener.pfad());
  const std::string o = ort.string();
  std::filesystem::create_directories(ort / "bin");
  for (const char* name : {"bin/zeige", "zeige"}) {
    // Prints its name, its folder and the variable named by its argument.
    std::ofstream(ort / name) << "#!/bin/sh\neval \"wert=\\${$1-ungesetzt}\"\n"
                                 "printf '%s|%s|%s' \"$0\" \"$PWD\" \"$wert\"\n";
    std::filesystem::permissions(ort / name, std::filesystem::perms::owner_all);
  }
  // This process's working folder back before its folder goes, however the test ends.
  struct Zurueck {
    std::filesystem::path vorher;
    ~Zurueck() {
      std::error_code egal;
      std::filesystem::current_path(vorher, egal);
    }
  } zurueck{std::filesystem::current_path()};
  std::filesystem::current_path(ort);
  const struct {
    const char* variable;
    const char* wert;
    std::string imKind;
  } faelle[] = {
      {"PYTHONPATH", "gegner::/opt/py:lib/x", o + "/gegner:" + o + ":/opt/py:" + o + "/lib/x"},
      // What `export PYTHONPATH=$PYTHONPATH:/opt/x` makes of an unset variable.
      {"PYTHONPATH", ":/opt/x", o + ":/opt/x"},
      {"PYTHONPATH", ":", o + ":" + o},
      {"PYTHONPATH", "./a/../b:", o + "/./a/../b:" + o},
      // Set but empty: Python adds nothing for it, here as there.
      {"PYTHONPATH", "", ""},
      {"PYTHONPATH", "/opt/py", "/opt/py"},
      {"PATH", "/usr/bin::bin", "/usr/bin:" + o + ":" + o + "/bin"},
      {"LD_LIBRARY_PATH", ":/opt/lib", o + ":/opt/lib"},
      {"TMPDIR", "tmp", o + "/tmp"},
      // Where Python finds the user's own modules.
      {"HOME", "heim", o + "/heim"},
      {"PYTHONUSERBASE", "./basis", o + "/./basis"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.variable) + "=" + f.wert);
    const char* alt = std::getenv(f.variable);
    const std::optional<std::string> vorherWert = alt ? std::optional<std::string>(alt) : std::nullopt;
    ::setenv(f.variable, f.wert, 1);
    for (const char* name : {"bin/zeige", "zeige"}) {
      const KindLauf lauf = kindAusfuehren(name, {f.variable}, 10s, Fehlerausgabe::mitlesen, "/tmp");
      EXPECT_TRUE(lauf.gestartet) << name << ": " << lauf.ausgabe;
      EXPECT_EQ(lauf.ausgabe, (ort / name).string() + "|/tmp|" + f.imKind) << name;
    }
    // Without a folder of its own the child starts the program as named, with the variable as it is.
    EXPECT_EQ(kindAusfuehren("bin/zeige", {f.variable}, 10s).ausgabe, std::string("bin/zeige|") + o + "|" + f.wert);
    // Set by the caller, the variable is the caller's.
    KindAuftrag a;
    a.programm = "zeige";
    a.argumente = {f.variable};
    a.ordner = "/tmp";
    a.umgebung = {{f.variable, "eigen:"}};
    EXPECT_EQ(kindLaufen(a).ausgabe, o + "/zeige|/tmp|eigen:");
    if (vorherWert) ::setenv(f.variable, vorherWert->c_str(), 1); else ::unsetenv(f.variable);
  }
}

TEST(KindAusfuehren, MissingProgramIsNotStarted) {
  const KindLauf lauf = kindAusfuehren("/nonexistent/python3", {"-c", "1"}, 5s);
  EXPECT_FALSE(lauf.gestartet);
  EXPECT_FALSE(lauf.erfolgreich());
  EXPECT_EQ(lauf.status, -1);
  EXPECT_FALSE(lauf.ausgabe.empty());
}

TEST(KindAusfuehren, RunPastItsLimitIsKilledWithWhatItStartedAndKeepsItsOutput) {
  const auto anfang = std::chrono::steady_clock::now();
  // The background sleep holds the pipe too: the whole group has to go, or the read would never end.
  const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", "sleep 60 & printf bisher; sleep 60"}, 700ms);
  const auto dauer = std::chrono::steady_clock::now() - anfang;
  EXPECT_TRUE(lauf.gestartet);
  EXPECT_TRUE(lauf.zeitUeberschritten);
  EXPECT_EQ(lauf.status, -9);
  EXPECT_FALSE(lauf.erfolgreich());
  EXPECT_EQ(lauf.ausgabe, "bisher");
  EXPECT_LT(dauer, 10s);
}

TEST(KindAusfuehren, EndedChildWhoseBackgroundJobHoldsThePipeCountsAsEnded) {
  const KindLauf lauf = kindAusfuehren("/bin/sh", {"-c", "sleep 3 & printf da; exit 4"}, 20s);
  EXPECT_FALSE(lauf.zeitUeberschritten);
  EXPECT_EQ(lauf.status, 4);
  EXPECT_EQ(lauf.ausgabe, "da");
}

}  // namespace
}  // namespace plattform

namespace plattform {
namespace {

using namespace std::chrono_literals;

KindAuftrag sh(const std::string& skript, std::chrono::milliseconds grenze = 20s) {
  KindAuftrag a;
  a.programm = "/bin/sh";
  a.argumente = {"-c", skript};
  a.grenze = grenze;
  return a;
}

// Every live process (zombies left out) whose process group is `gruppe`.
std::vector<int> gruppenmitglieder(int gruppe) {
  std::vector<int> mitglieder;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const size_t klammer = text.rfind(')');
    if (klammer == std::string::npos) continue;
    std::istringstream rest(text.substr(klammer + 2));
    std::string zustand;
    int eltern = 0, pgrp = 0;
    rest >> zustand >> eltern >> pgrp;
    if (pgrp == gruppe && zustand != "Z" && zustand != "X") mitglieder.push_back(std::stoi(name));
  }
  return mitglieder;
}

TEST(KindLaufen, InputOutputAndStandardErrorTravelSeparately) {
  const std::string gross(3 << 20, 'x');  // far more than a pipe holds: both sides must move at once
  struct Fall {
    const char* skript;
    std::optional<std::string> eingabe;
    int status;
    std::string ausgabe, fehler;
  } faelle[] = {
      {"cat; printf fehler >&2; exit 2", std::string("hallo"), 2, "hallo", "fehler"},
      {"cat; cat >&2 </dev/null", gross, 0, gross, ""},
      {"printf '%s' \"$(cat)\" >&2", gross, 0, "", gross},
      {"cat", std::nullopt, 0, "", ""},
      {"cat", std::string(), 0, "", ""},
      // Exits without reading a large input: the write fails quietly, the call and this process go on.
      {"exit 0", gross, 0, "", ""},
      {"kill -SEGV $$", std::string("x"), -SIGSEGV, "", ""},
  };
  for (const Fall& f : faelle) {
    KindAuftrag a = sh(f.skript);
    a.eingabe = f.eingabe;
    const KindErgebnis e = kindLaufen(a);
    EXPECT_TRUE(e.gestartet) << f.skript;
    EXPECT_FALSE(e.zeitUeberschritten) << f.skript;
    EXPECT_EQ(e.status, f.status) << f.skript;
    EXPECT_EQ(e.ausgabe.size(), f.ausgabe.size()) << f.skript;
    EXPECT_TRUE(e.ausgabe == f.ausgabe) << f.skript;
    EXPECT_TRUE(e.fehlerausgabe == f.fehler) << f.skript;
  }
}

TEST(KindLaufen, EnvironmentFolderAndOutputPieces) {
  KindAuftrag a = sh("printf '%s|%s|' \"$PH_PROBE\" \"$PWD\"; printf '%s' \"$HOME\"");
  a.umgebung = {{"PH_PROBE", "eins"}, {"HOME", "/anders"}};
  a.ordner = "/tmp";
  std::string stuecke;
  a.beiAusgabe = [&](std::string_view s) { stuecke += s; };
  const KindErgebnis e = kindLaufen(a);
  EXPECT_EQ(e.ausgabe, "eins|/tmp|/anders");
  EXPECT_EQ(stuecke, e.ausgabe);
}

// This process's working folder is gone (a shell in a folder that was rebuilt): a relative or empty entry
// cannot be made full, and passed on as it is it would name a folder from the child's working folder, in the
// shared temporary folder ("../gegner"). No child that works in another folder is started then, and
// kindUmgebungFehler names the variable, never its value; full entries pass, and so does every variable that
// no child reads as a path, as it is; a child in this process's folder gets the variable as it is.
TEST(KindLaufen, AnEntryThatCannotBeMadeFullNeverReachesAChildElsewhere) {
  const std::filesystem::path ort =
      std::filesystem::temp_directory_path() / ("ph-kind-ohne-ordner-" + std::to_string(getpid()));
  std::filesystem::create_directories(ort / "weg");
  const std::filesystem::path vorher = std::filesystem::current_path();
  std::filesystem::current_path(ort / "weg");
  std::filesystem::remove(ort / "weg");
  const std::string grund = " lässt sich nicht zum vollen Pfad machen (der aktuelle Ordner ist gelöscht).";
  const std::string relativ = " ist ein relativer Pfad und";
  const struct {
    const char* variable;
    const char* wert;
    std::string fehler;  // empty: passed on
  } faelle[] = {
      {"PYTHONPATH", "../gegner", "Ein Eintrag in PYTHONPATH" + relativ + grund},
      {"PYTHONPATH", "/opt/py:../gegner:", "Ein Eintrag in PYTHONPATH" + relativ + grund},
      {"PYTHONPATH", "/opt/py::/opt/x", "Der leere Eintrag in PYTHONPATH" + grund},
      {"PATH", "/usr/bin:bin", "Ein Eintrag in PATH" + relativ + grund},
      {"LD_LIBRARY_PATH", ":/opt/lib", "Der leere Eintrag in LD_LIBRARY_PATH" + grund},
      {"HOME", "heim", "HOME" + relativ + grund},
      {"PYTHONUSERBASE", ".", "PYTHONUSERBASE" + relativ + grund},
      {"TMPDIR", "tmp", "TMPDIR" + relativ + grund},
      {"SSL_CERT_FILE", "geheim/ca.pem", "SSL_CERT_FILE" + relativ + grund},
      {"PYTHONPATH", "/opt/py:/opt/x", ""},
      // No child reads these as paths: they reach it as they are, and nothing is refused for them.
      {"LOADEDMODULES", "gcc/12.2.0:python/3.11", ""},
      {"CPPFLAGS", "-I../include", ""},
      {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""},
      {"LD_LIBRARY_PATH", "$ORIGIN/../lib", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.variable) + "=" + f.wert);
    const char* alt = std::getenv(f.variable);
    const std::optional<std::string> vorherWert = alt ? std::optional<std::string>(alt) : std::nullopt;
    ::setenv(f.variable, f.wert, 1);
    EXPECT_EQ(kindUmgebungFehler().value_or(""), f.fehler);
    KindAuftrag a = sh(std::string("printf '%s' \"$") + f.variable + "\"");
    a.ordner = ort.string();
    const KindErgebnis anderswo = kindLaufen(a);
    EXPECT_EQ(anderswo.gestartet, f.fehler.empty()) << anderswo.ausgabe;
    if (anderswo.gestartet) {
      EXPECT_EQ(anderswo.ausgabe, f.wert);
    } else {
      EXPECT_EQ(anderswo.startFehler, ENOENT);
    }
    a.ordner.clear();
    EXPECT_EQ(kindLaufen(a).ausgabe, f.wert);
    if (vorherWert) ::setenv(f.variable, vorherWert->c_str(), 1); else ::unsetenv(f.variable);
  }
  std::filesystem::current_path(vorher);
  std::filesystem::remove_all(ort);
}

// This process's working folder was removed and made anew: a relative program names nothing any more. Neither
// ".." of the removed folder nor the child's own folder may stand in for it, whichever folder the child is
// to work in.
TEST(KindLaufen, ARelativeProgramFromARemovedWorkingFolderDoesNotStart) {
  const plattform::testhilfe::TemporaererOrdner ort("ph-kind-programm-weg");
  const std::filesystem::path marke = ort.pfad() / "marke";
  const auto programm = [&](const std::filesystem::path& pfad) {
    std::filesystem::create_directories(pfad.parent_path());
    std::ofstream(pfad) << "#!/bin/sh\necho " << pfad.string() << " >> " << marke.string() << "\n";
    std::filesystem::permissions(pfad, std::filesystem::perms::owner_all);
  };
  // "../prog" from the removed folder, from the child's folder, and from the folder made anew.
  programm(ort.pfad() / "a" / "prog");
  programm(ort.pfad() / "b" / "prog");
  programm(ort.pfad() / "a" / "weg" / "prog");
  std::filesystem::create_directories(ort.pfad() / "b" / "kind");
  const std::filesystem::path vorher = std::filesystem::current_path();
  std::filesystem::current_path(ort.pfad() / "a" / "weg");
  std::filesystem::remove_all(ort.pfad() / "a" / "weg");
  std::filesystem::create_directories(ort.pfad() / "a" / "weg");
  programm(ort.pfad() / "a" / "weg" / "prog");
  for (const std::string& ordner : {std::string(), (ort.pfad() / "b" / "kind").string()}) {
    for (const char* name : {"../prog", "prog", "./prog"}) {
      SCOPED_TRACE(ordner + " " + name);
      KindAuftrag a;
      a.programm = name;
      a.ordner = ordner;
      const KindErgebnis e = kindLaufen(a);
      EXPECT_FALSE(e.gestartet);
      EXPECT_EQ(e.startFehler, ENOENT);
      EXPECT_FALSE(kindAusfuehren(name, {}, 10s, Fehlerausgabe::verwerfen, ordner).gestartet);
    }
  }
  std::filesystem::current_path(vorher);
  EXPECT_FALSE(std::filesystem::exists(marke)) << "lief: " << std::ifstream(marke).rdbuf();
}

// Whatever variable holds a relative path, a child in its private folder reads it from this process's
// working folder, never from beside its own folder in the shared temporary folder, where another user may
// have put a library or Python's byte code: the loader's preloaded library and Python's byte-code folder,
// read by the real loader and a real Python.
TEST(KindLaufen, RelativePathsOfEveryVariableLeadWhereTheyLeadHere) {
  namespace fs = std::filesystem;
  const testhilfe::TemporaererOrdner eigener("ph-kind-pfade");
  const fs::path ort = fs::canonical(eigener.pfad());
  fs::create_directories(ort / "person" / "hier");
  fs::create_directories(ort / "geteilt" / "privat");
  // The same library on both ways; the child's memory map says which one the loader read.
  for (const char* wo : {"person", "geteilt"}) fs::copy_file(PH_VORGELADEN, ort / wo / "eigen.so");
  struct Zurueck {
    fs::path vorher;
    std::vector<std::pair<const char*, std::optional<std::string>>> variablen;
    ~Zurueck() {
      std::error_code egal;
      fs::current_path(vorher, egal);
      for (const auto& [name, wert] : variablen) {
        if (wert) ::setenv(name, wert->c_str(), 1); else ::unsetenv(name);
      }
    }
  } zurueck{fs::current_path(), {}};
  for (const auto& [name, wert] : {std::pair{"LD_PRELOAD", "../eigen.so"}, std::pair{"PYTHONPYCACHEPREFIX", "../pyc"}}) {
    const char* alt = std::getenv(name);
    zurueck.variablen.emplace_back(name, alt ? std::optional<std::string>(alt) : std::nullopt);
    ::setenv(name, wert, 1);
  }
  fs::current_path(ort / "person" / "hier");

  KindAuftrag a = sh("grep -o -m 1 '/.*eigen\\.so' /proc/$$/maps");
  a.ordner = (ort / "geteilt" / "privat").string();
  const KindErgebnis geladen = kindLaufen(a);
  EXPECT_EQ(geladen.ausgabe, (ort / "person" / "eigen.so").string() + "\n") << geladen.fehlerausgabe;

  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  a.programm = "/usr/bin/python3";
  a.argumente = {"-c", "import importlib.util as u, os; print(os.path.realpath(u.cache_from_source('/q/m.py')))"};
  const KindErgebnis python = kindLaufen(a);
  EXPECT_EQ(python.ausgabe.rfind((ort / "person" / "pyc" / "q").string() + "/", 0), 0u)
      << python.ausgabe << python.fehlerausgabe;
}

TEST(KindLaufen, ProgramThatCannotStart) {
  const std::string nichtAusfuehrbar =
      (std::filesystem::temp_directory_path() / ("ph-kind-nicht-ausfuehrbar-" + std::to_string(getpid()))).string();
  std::ofstream(nichtAusfuehrbar) << "#!/bin/sh\n";
  std::filesystem::permissions(nichtAusfuehrbar, std::filesystem::perms::owner_read);
  for (const auto& [programm, fehler] : {std::pair{std::string("/nonexistent/x"), ENOENT},
                                         std::pair{nichtAusfuehrbar, EACCES}}) {
    KindAuftrag a;
    a.programm = programm;
    a.eingabe = "eingabe";
    const KindErgebnis e = kindLaufen(a);
    EXPECT_FALSE(e.gestartet) << programm;
    EXPECT_EQ(e.startFehler, fehler) << programm;
  }
  std::filesystem::remove(nichtAusfuehrbar);
}

TEST(KindLaufen, HungGroupIsTerminatedThenKilledAndReaped) {
  // The child ignores SIGTERM and leaves a grandchild that ignores it too and holds every pipe; the child
  // never reads its input either.
  KindAuftrag a = sh("echo $$; trap '' TERM; (trap '' TERM; sleep 60) & sleep 60", 600ms);
  a.eingabe = std::string(1 << 20, 'e');
  a.nachfrist = 300ms;
  const auto anfang = std::chrono::steady_clock::now();
  const KindErgebnis e = kindLaufen(a);
  EXPECT_LT(std::chrono::steady_clock::now() - anfang, 10s);
  EXPECT_TRUE(e.zeitUeberschritten);
  EXPECT_EQ(e.status, -SIGKILL);
  ASSERT_FALSE(e.ausgabe.empty());
  const int gruppe = std::stoi(e.ausgabe);
  // SIGKILL is sent to the whole group before the call returns; the kernel takes a moment to end them.
  const auto frist = std::chrono::steady_clock::now() + 10s;
  while (!gruppenmitglieder(gruppe).empty() && std::chrono::steady_clock::now() < frist) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(gruppenmitglieder(gruppe), std::vector<int>{});

  // A child that stops at SIGTERM is not waited for beyond that.
  const KindErgebnis sanft = kindLaufen(sh("sleep 60", 300ms));
  EXPECT_TRUE(sanft.zeitUeberschritten);
  EXPECT_EQ(sanft.status, -SIGTERM);
}

// The descriptors of this process that a child may inherit (not close-on-exec), as their numbers.
std::set<std::string> vererbbar() {
  std::set<std::string> fds;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream info(e.path());
    std::string zeile;
    while (std::getline(info, zeile)) {
      if (zeile.rfind("flags:", 0) == 0 && (std::stol(zeile.substr(6), nullptr, 8) & O_CLOEXEC) == 0) {
        fds.insert(e.path().filename().string());
      }
    }
  }
  return fds;
}

TEST(KindLaufen, ConcurrentChildrenHoldNoOtherPipes) {
  const std::set<std::string> erlaubt = vererbbar();
  std::vector<std::thread> faeden;
  std::atomic<int> fremde{0}, laeufe{0};
  for (int t = 0; t < 6; ++t) {
    faeden.emplace_back([&] {
      for (int i = 0; i < 8; ++i) {
        KindAuftrag a = sh("cat >/dev/null; ls /proc/$$/fd");
        a.eingabe = std::string(1, 'x');
        const KindErgebnis e = kindLaufen(a);
        std::istringstream zeilen(e.ausgabe);
        std::string fd;
        while (zeilen >> fd) {
          if (fd != "0" && fd != "1" && fd != "2" && !erlaubt.count(fd)) ++fremde;
        }
        if (e.status == 0) ++laeufe;
      }
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(laeufe, 48);
  EXPECT_EQ(fremde, 0);
}

}  // namespace
}  // namespace plattform

#include "plattform/prozesse_testhilfe.h"

namespace plattform {
namespace {

using namespace std::chrono_literals;

// A bash script (its folder for marks as its first argument) that leaves a process of each kind a child
// may leave, each carrying on as a sleep of its own number: 310 in the script's own process group, 311 in
// a session of its own (setsid), 312 in a group of its own (job control), 313 the grandchild of a daemon's
// double fork (orphaned, in a session of its own). It goes on once all of them run.
constexpr const char* kEntfliehende = R"(d="$1"
sh -c ': > "$0/gleich"; exec sleep 310' "$d" </dev/null >/dev/null 2>&1 &
setsid sh -c ': > "$0/sitzung"; exec sleep 311' "$d" </dev/null >/dev/null 2>&1 &
(set -m; sh -c ': > "$0/gruppe"; exec sleep 312' "$d" </dev/null >/dev/null 2>&1 &)
setsid sh -c 'sh -c ": > \"\$0/daemon\"; exec sleep 313" "$0" & exit 0' "$d" </dev/null >/dev/null 2>&1 &
until [ -e "$d/gleich" ] && [ -e "$d/sitzung" ] && [ -e "$d/gruppe" ] && [ -e "$d/daemon" ]; do sleep 0.01; done
)";

// A run of kEntfliehende carrying `marke`, followed by `danach`; its marks go to a folder of the marker's.
KindAuftrag mitEntfliehenden(const std::string& marke, const std::string& danach) {
  const std::filesystem::path ordner =
      std::filesystem::temp_directory_path() / ("ph-kind-" + marke.substr(marke.find('=') + 1));
  std::filesystem::create_directories(ordner);
  KindAuftrag a;
  a.programm = "/bin/bash";
  a.argumente = {"-c", std::string(kEntfliehende) + danach, "bash", ordner.string()};
  a.umgebung = {{marke.substr(0, marke.find('=')), marke.substr(marke.find('=') + 1)}};
  return a;
}

void markenOrdnerWeg(const std::string& marke) {
  std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                              ("ph-kind-" + marke.substr(marke.find('=') + 1)));
}

// When the call returns, nothing the child started is left, however it left the child's group or session:
// after the child's own end (with or without waiting for its output to close) and after its limit.
TEST(KindLaufen, NothingTheChildStartedOutlivesTheRun) {
  const struct {
    const char* name;
    const char* danach;
    bool bisAusgabeZu;
    std::chrono::milliseconds grenze;
    int status;
  } faelle[] = {
      {"ende", "echo bereit", false, 120s, 0},
      {"ende-ausgabe", "echo bereit", true, 120s, 0},
      {"grenze", "echo bereit; exec sleep 301", true, 5s, -SIGTERM},
  };
  for (const auto& f : faelle) {
    const std::string marke = prozesse::marke(std::string("lauf-") + f.name);
    KindAuftrag a = mitEntfliehenden(marke, f.danach);
    a.bisAusgabeZu = f.bisAusgabeZu;
    a.grenze = f.grenze;
    a.nachfrist = 300ms;
    const KindErgebnis e = kindLaufen(a);
    // Everything was running before the child ended.
    EXPECT_EQ(e.ausgabe, "bereit\n") << f.name;
    EXPECT_EQ(e.status, f.status) << f.name;
    // Ended and reaped before the call returned: not even a moment is needed.
    EXPECT_EQ(prozesse::text(prozesse::mitMarke(marke)), "") << f.name;
    prozesse::uebrigNach(marke, 0ms);
    markenOrdnerWeg(marke);
  }
}

// How the program that started the children ends.
enum class Ende { kinderBeenden, exitAllein, sigkill, sigsegv };

// In a program of its own (a death test): a thread runs a script that leaves one process of each kind
// (kEntfliehende) and becomes a sleep, all carrying `marke`; once they run, the program ends as `ende`
// says. Exit code 0 when what the program saw itself held; another code names what did not.
[[noreturn]] void programmMitKind(Ende ende, const std::string& marke) {
  prozesse::nichtsVererben();
  // The number through a variable: the script's own command line must not hold "sleep 301".
  KindAuftrag a = mitEntfliehenden(marke, "n=301; exec sleep $n");
  a.grenze = 600s;
  std::atomic<bool> fertig{false};
  KindErgebnis ergebnis;
  std::thread lauf([&] {
    ergebnis = kindLaufen(a);
    fertig = true;
  });
  if (!prozesse::warteAuf(marke, "sleep 301", 60s)) std::_Exit(10);
  switch (ende) {
    case Ende::kinderBeenden: {
      kinderBeenden();
      const auto frist = std::chrono::steady_clock::now() + 30s;
      while (!fertig && std::chrono::steady_clock::now() < frist) std::this_thread::sleep_for(10ms);
      if (!fertig) std::_Exit(11);
      lauf.join();
      if (!ergebnis.gestartet || !ergebnis.beendet || ergebnis.zeitUeberschritten) std::_Exit(12);
      // Nothing starts any more.
      const KindErgebnis danach = kindLaufen(sh("exit 0"));
      if (danach.gestartet || !danach.beendet) std::_Exit(13);
      std::exit(0);
    }
    case Ende::exitAllein:
      lauf.detach();
      std::exit(0);
    case Ende::sigkill:
      ::raise(SIGKILL);
      break;
    case Ende::sigsegv:
      ::raise(SIGSEGV);
      break;
  }
  std::_Exit(14);
}

// Nothing a child started outlives the program, however it ends and wherever it went: on the program's
// orderly ends (kinderBeenden, exit) before it is gone, after a crash or SIGKILL at once.
TEST(KindLaufen, NoChildOutlivesTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    Ende ende;
  } faelle[] = {
      {"kinderBeenden", Ende::kinderBeenden},
      {"exit", Ende::exitAllein},
      {"SIGKILL", Ende::sigkill},
      {"SIGSEGV", Ende::sigsegv},
  };
  for (const auto& f : faelle) {
    const std::string marke = prozesse::marke(f.name);
    if (f.ende == Ende::kinderBeenden || f.ende == Ende::exitAllein) {
      EXPECT_EXIT(programmMitKind(f.ende, marke), ::testing::ExitedWithCode(0), "") << f.name;
    } else {
      // Under a sanitizer a crash may end in its report and an exit code rather than the signal.
      EXPECT_EXIT(programmMitKind(f.ende, marke), [](int) { return true; }, "") << f.name;
    }
    // The kernel ends them at once; a little time to tear them down.
    EXPECT_EQ(prozesse::text(prozesse::uebrigNach(marke, 2s)), "") << f.name;
    markenOrdnerWeg(marke);
  }
}

}  // namespace
}  // namespace plattform
