// Runs the built profi-probe as a user would: prepared programs, German errors with their line, the gateway.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "befehl_testhilfe.h"
#include "dienste/dienst_netz_testhilfe.h"

namespace {

const std::string probe = PH_PROBE;
const std::string daten = PH_TESTDATA + "/profi/";

TEST(ProfiProbe, PreparesProgramsOfBothFormats) {
  const struct {
    std::string datei, zusatz;
    int qubits;
    std::vector<std::string> zeilen;
    bool dynamisch;
  } faelle[] = {
      {"bell.txt", "", 2, {"H 0", "CX 0 1"}, false},
      {"bell_windows.txt", "", 2, {"H 0", "CX 0 1"}, false},
      {"dynamisch.txt", "", 2, {"H 0", "M 0 0", "IF 0 1 X 1"}, true},
      {"bell.qasm", "", 2, {"H 0", "CX 0 1"}, false},
      {"bell.qasm", " --format qasm", 2, {"H 0", "CX 0 1"}, false},
  };
  for (const auto& f : faelle) {
    const Ergebnis e = starte(probe + " vorbereiten " + daten + f.datei + f.zusatz);
    ASSERT_EQ(e.status, 0) << f.datei;
    const nlohmann::json o = nlohmann::json::parse(e.aus);
    EXPECT_EQ(o["qubits"], f.qubits) << f.datei;
    EXPECT_EQ(o["zeilen"], f.zeilen) << f.datei;
    EXPECT_EQ(o["dynamisch"], f.dynamisch) << f.datei;
  }
  const nlohmann::json qasm = nlohmann::json::parse(starte(probe + " vorbereiten " + daten + "bell.qasm").aus);
  EXPECT_EQ(qasm["cregs"], nlohmann::json::parse(R"([["c", 2]])"));
  EXPECT_EQ(qasm["mess"], nlohmann::json::parse("[0, 1]"));
}

TEST(ProfiProbe, GermanErrorsAndTheirLineGoToStandardError) {
  const struct {
    std::string argumente, ausgabe;
  } faelle[] = {
      {"qubits_ohne_zahl.txt", "fehler: Zeile 4: „QUBITS“ braucht eine Zahl.\nzeile: 4\n"},
      {"ausserhalb.txt", "fehler: Zeile 3: Qubit 2 liegt außerhalb von QUBITS 2.\nzeile: 3\n"},
      {"unbekanntes_gatter.qasm", "fehler: Zeile 5: unbekanntes Gatter"},
      // Read as the native format, an OpenQASM text is told to switch the format.
      {"bell.qasm --format eigen",
       "fehler: Zeile 1: Das ist ein OpenQASM-Programm. Stell das Format oben auf „OpenQASM“.\nzeile: 1\n"},
  };
  for (const auto& f : faelle) {
    const Ergebnis e = starte(probe + " vorbereiten " + daten + f.argumente + " 2>&1 >/dev/null");
    EXPECT_EQ(e.status, 1) << f.argumente;
    EXPECT_EQ(e.aus.rfind(f.ausgabe, 0), 0u) << f.argumente << ": " << e.aus;
  }
  EXPECT_NE(starte(probe + " vorbereiten " + daten + "unbekanntes_gatter.qasm 2>&1").aus.find("\nzeile: 5\n"),
            std::string::npos);
}

TEST(ProfiProbe, RunsExportsAndKeepsAHistory) {
  const EigenerOrdner eigener("ph-probe-test");
  ASSERT_TRUE(eigener.da());
  const std::string ordner = eigener.text();
  const std::string umgebung = "XDG_DATA_HOME=" + ordner + "/daten ";
  const Ergebnis lauf = starte(umgebung + probe + " rechnen " + daten + "bell.txt --schuesse 100 --startwert 7 --npy " +
                               ordner + "/b.npy --sichern");
  ASSERT_EQ(lauf.status, 0);
  const nlohmann::json o = nlohmann::json::parse(lauf.aus);
  EXPECT_EQ(o["titel"], "bell");
  EXPECT_EQ(o["einstellungen"]["startwert"], 7);
  EXPECT_EQ(o["haeufig"][0]["anzahl"].get<int>() + o["haeufig"][1]["anzahl"].get<int>(), 100);
  const Ergebnis npy = starte("head -c 72 " + ordner + "/b.npy | tail -c 62");
  EXPECT_EQ(npy.aus, "{'descr': '|b1', 'fortran_order': False, 'shape': (100, 2), } ");
  const Ergebnis verlauf = starte(umgebung + probe + " verlauf");
  std::string zeile = o["id"].get<std::string>();
  zeile.insert(0, 1, ' ');
  zeile += " bell\n";
  EXPECT_NE(verlauf.aus.find(zeile), std::string::npos) << verlauf.aus;

  const Ergebnis csv = starte(probe + " rechnen " + daten + "bell.qasm --schuesse 8 --csv " + ordner +
                              "/b.csv >/dev/null && cat " + ordner + "/b.csv");
  EXPECT_NE(csv.aus.find("antwort,anzahl,anteil\n"), std::string::npos);
  const Ergebnis erwartung = starte(probe + " erwartung " + daten + "bell.txt 'X0 X1'");
  EXPECT_NEAR(nlohmann::json::parse(erwartung.aus)["wert"].get<double>(), 1.0, 1e-12);
  const Ergebnis zustand = starte(probe + " zustand " + daten + "bell.qasm");
  EXPECT_EQ(nlohmann::json::parse(zustand.aus).size(), 2u);
  const Ergebnis falsch = starte(probe + " rechnen " + daten + "ausserhalb.txt 2>&1 >/dev/null");
  EXPECT_EQ(falsch.status, 1);
  EXPECT_EQ(falsch.aus, "fehler: Zeile 3: Qubit 2 liegt außerhalb von QUBITS 2.\nzeile: 3\n");
}

#ifndef PH_SANITIZED  // programs of tens of megabytes, whose runs take several times that in a sanitizer
// A run is saved only when the history reads it back: a run file of 71 MB (over the 64 MiB the history once
// read) is saved and listed; one that would pass the history's limit is refused in German with exit status
// 1, and nothing is written.
TEST(ProfiProbe, TheHistoryKeepsWhatItReadsBackAndRefusesTheRest) {
  const struct {
    std::string name;
    char zeichen;  // a 36 MB program of comment lines of this character
    bool gesichert;
  } faelle[] = {
      {"anfuehrung", '"', true},  // written twice as long: a run file of 71 MB
      {"steuer", '\x01', false},  // six times as long: 213 MB
  };
  for (const auto& f : faelle) {
    const EigenerOrdner eigener("ph-probe-verlauf");
    ASSERT_TRUE(eigener.da());
    const std::filesystem::path ordner = eigener.pfad();
    const std::filesystem::path programm = ordner / (f.name + ".qasm");
    {
      std::ofstream aus(programm, std::ios::binary);
      aus << "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\ncreg c[1];\nh q[0];\nmeasure q -> c;\n";
      const std::string zeile = "//" + std::string(200, f.zeichen) + "\n";
      for (size_t n = 0; n < 36'000'000 / zeile.size(); ++n) aus << zeile;
    }
    const std::string umgebung = "LC_ALL=C XDG_DATA_HOME=" + (ordner / "daten").string() + " ";
    const Ergebnis lauf = starte(umgebung + probe + " rechnen " + programm.string() + " --schuesse 10 --sichern 2>" +
                                 (ordner / "fehler.txt").string() + " >/dev/null");
    std::stringstream fehler;
    fehler << std::ifstream(ordner / "fehler.txt").rdbuf();
    const std::filesystem::path verlaufOrdner = ordner / "daten" / "phasenhof" / "Verlauf";
    const Ergebnis verlauf = starte(umgebung + probe + " verlauf 2>&1");
    EXPECT_EQ(verlauf.status, 0) << f.name;
    if (f.gesichert) {
      EXPECT_EQ(lauf.status, 0) << f.name << ": " << fehler.str();
      EXPECT_EQ(fehler.str(), "") << f.name;
      const std::vector<std::filesystem::directory_entry> dateien{
          std::filesystem::directory_iterator(verlaufOrdner), {}};
      ASSERT_EQ(dateien.size(), 1u) << f.name;
      EXPECT_GT(dateien[0].file_size(), 70'000'000u) << f.name;
      // One line, the run's, and no word about a file that could not be read.
      EXPECT_TRUE(verlauf.aus.ends_with(" " + f.name + "\n")) << f.name << ": " << verlauf.aus;
      EXPECT_EQ(std::count(verlauf.aus.begin(), verlauf.aus.end(), '\n'), 1) << f.name << ": " << verlauf.aus;
    } else {
      EXPECT_EQ(lauf.status, 1) << f.name;
      EXPECT_EQ(fehler.str().rfind("profi-probe: Der Lauf ließ sich nicht sichern: „" + verlaufOrdner.string() + "/", 0),
                0u)
          << f.name << ": " << fehler.str();
      EXPECT_NE(fehler.str().find(".json“ (sie wäre 213,"), std::string::npos) << f.name << ": " << fehler.str();
      EXPECT_TRUE(fehler.str().ends_with(" MB groß; der Verlauf fasst höchstens 201,3 MB je Lauf).\n"))
          << f.name << ": " << fehler.str();
      EXPECT_EQ(verlauf.aus, "") << f.name;
      EXPECT_TRUE(std::filesystem::is_empty(verlaufOrdner)) << f.name;
    }
  }
}
#endif

#ifndef PH_SANITIZED  // a run of about 190 MB, whose making takes several times as long in a sanitizer
// A run of about 190 MB saved while the history is listed beside it, as the window or a script lists it: the
// save is stopped (SIGSTOP) while its temporary file holds bytes, so the listings meet it for certain. They
// leave its file alone; let go on, the save ends well and the run is listed. A save that ends before it
// can be stopped is run again.
TEST(ProfiProbe, AHistoryListedBesideALargeSaveLeavesItsFile) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  const EigenerOrdner eigener("ph-probe-beiseite");
  ASSERT_TRUE(eigener.da());
  const fs::path ordner = eigener.pfad();
  const fs::path programm = ordner / "gross.qasm";
  {
    // Comment lines of a control character, which the run file holds six times as long.
    std::ofstream aus(programm, std::ios::binary);
    aus << "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\ncreg c[1];\nh q[0];\nmeasure q -> c;\n";
    const std::string zeile = "//" + std::string(200, '\x01') + "\n";
    for (size_t n = 0; n < 32'000'000 / zeile.size(); ++n) aus << zeile;
  }
  const std::string umgebung = "LC_ALL=C XDG_DATA_HOME=" + (ordner / "daten").string() + " ";
  std::vector<std::string> variablen;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("XDG_DATA_HOME=") && !std::string_view(*e).starts_with("LC_ALL="))
      variablen.emplace_back(*e);
  variablen.push_back("LC_ALL=C");
  variablen.push_back("XDG_DATA_HOME=" + (ordner / "daten").string());
  std::vector<char*> envp;
  for (std::string& v : variablen) envp.push_back(v.data());
  envp.push_back(nullptr);
  const fs::path verlaufOrdner = ordner / "daten" / "phasenhof" / "Verlauf";
  ASSERT_EQ(starte(umgebung + probe + " verlauf").status, 0);
  ASSERT_TRUE(fs::is_directory(verlaufOrdner));
  const fs::path fehler = ordner / "fehler.txt";

  pid_t sichernd = -1;
  fs::path temp;
  for (int runde = 0; runde < 5 && temp.empty(); ++runde) {
    for (const auto& e : fs::directory_iterator(verlaufOrdner)) fs::remove(e.path());
    sichernd = fork();
    ASSERT_GE(sichernd, 0);
    if (sichernd == 0) {
      const int aus = open(fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), nichts = open("/dev/null", O_WRONLY);
      dup2(aus, STDERR_FILENO);
      dup2(nichts, STDOUT_FILENO);
      const char* argv[] = {probe.c_str(), "rechnen", programm.c_str(), "--schuesse", "10", "--sichern", nullptr};
      execve(argv[0], const_cast<char* const*>(argv), envp.data());
      _exit(127);
    }
    int status = 0;
    const auto frist = std::chrono::steady_clock::now() + 240s;
    bool zuEnde = false;
    while (temp.empty() && !zuEnde && std::chrono::steady_clock::now() < frist) {
      zuEnde = waitpid(sichernd, &status, WNOHANG) == sichernd;
      std::error_code f;
      for (const auto& e : fs::directory_iterator(verlaufOrdner, f)) {
        if (e.path().filename().string()[0] != '.' || fs::file_size(e.path(), f) == 0 || f) continue;
        kill(sichernd, SIGSTOP);
        if (waitpid(sichernd, &status, WUNTRACED) != sichernd || !WIFSTOPPED(status)) {
          zuEnde = true;
        } else if (fs::exists(e.path())) {
          temp = e.path();
        } else {
          kill(sichernd, SIGCONT);
          waitpid(sichernd, &status, 0);
          zuEnde = true;
        }
        break;
      }
      if (temp.empty() && !zuEnde) std::this_thread::sleep_for(100us);
    }
    if (!zuEnde && temp.empty()) {
      kill(sichernd, SIGKILL);
      waitpid(sichernd, &status, 0);
      FAIL() << "the save wrote nothing within 240 s";
    }
  }
  ASSERT_FALSE(temp.empty()) << "every save ended before it could be stopped";

  for (int i = 0; i < 2; ++i) {
    const Ergebnis verlauf = starte(umgebung + probe + " verlauf 2>&1");
    EXPECT_EQ(verlauf.status, 0);
    EXPECT_EQ(verlauf.aus, "");
    EXPECT_TRUE(fs::exists(temp)) << temp;
  }
  kill(sichernd, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(sichernd, &status, 0), sichernd);
  std::stringstream gesagt;
  gesagt << std::ifstream(fehler).rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << gesagt.str();
  EXPECT_EQ(gesagt.str(), "");
  const Ergebnis verlauf = starte(umgebung + probe + " verlauf 2>&1");
  EXPECT_TRUE(verlauf.aus.ends_with(" gross\n")) << verlauf.aus;
  EXPECT_EQ(std::count(verlauf.aus.begin(), verlauf.aus.end(), '\n'), 1) << verlauf.aus;
  const std::vector<fs::directory_entry> dateien{fs::directory_iterator(verlaufOrdner), {}};
  ASSERT_EQ(dateien.size(), 1u);
  EXPECT_GT(dateien[0].file_size(), 180'000'000u);
}
#endif

// A program file that is not UTF-8 (a comment saved as Latin-1) is refused by every command as the Pro window
// refuses to open it: the window's words, exit status 1, nothing on standard output and no run in the history.
// A file name that is not UTF-8 is made so for the run's title, as the window makes it.
TEST(ProfiProbe, RefusesAProgramThatIsNotUtf8AsTheWindowDoes) {
  const EigenerOrdner eigener("ph-probe-utf8");
  ASSERT_TRUE(eigener.da());
  const std::string ordner = eigener.text();
  const std::string umgebung = "XDG_DATA_HOME=" + ordner + " ";
  const std::string latin1 = daten + "latin1_kommentar.qasm";
  const struct {
    std::string argumente, name;
  } faelle[] = {
      {"vorbereiten " + latin1, "latin1_kommentar.qasm"},
      {"rechnen " + latin1 + " --sichern", "latin1_kommentar.qasm"},
      {"rechnen - --sichern <" + latin1, "-"},
      {"erwartung " + latin1 + " Z0", "latin1_kommentar.qasm"},
      {"zustand " + latin1, "latin1_kommentar.qasm"},
      {"lesen " + latin1, "latin1_kommentar.qasm"},
      {"worte " + latin1, "latin1_kommentar.qasm"},
      {"umschreiben " + latin1, "latin1_kommentar.qasm"},
  };
  for (const auto& f : faelle) {
    const Ergebnis e = starte(umgebung + probe + " " + f.argumente + " 2>" + ordner + "/fehler.txt");
    std::stringstream fehler;
    fehler << std::ifstream(ordner + "/fehler.txt").rdbuf();
    EXPECT_EQ(e.status, 1) << f.argumente;
    EXPECT_EQ(e.aus, "") << f.argumente;
    EXPECT_EQ(fehler.str(), "fehler: „" + f.name + "“ ließ sich nicht als Text lesen.\n") << f.argumente;
  }
  EXPECT_EQ(starte(umgebung + probe + " verlauf 2>&1").aus, "");

  const std::string bell = ordner + "/Gl\xfc" "ck.qasm";
  std::filesystem::copy_file(daten + "bell.qasm", bell);
  const Ergebnis lauf = starte(umgebung + probe + " rechnen '" + bell + "' --schuesse 10");
  ASSERT_EQ(lauf.status, 0);
  EXPECT_EQ(nlohmann::json::parse(lauf.aus)["titel"], "Gl\uFFFD" "ck");
}

// `profi-probe dienst` ends as the menu stops the service, exit status 0, on SIGTERM, on Ctrl-C and when its
// terminal closes (SIGHUP); started to ignore SIGHUP (nohup), it keeps ignoring it.
TEST(ProfiProbe, TheServiceStopsWhenEndedOrItsTerminalCloses) {
  using namespace std::chrono_literals;
  const struct {
    int signal;
    bool ignoriert;  // the signal ignored from the start, as under nohup; then SIGTERM ends the service
  } faelle[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const auto& f : faelle) {
    const std::string fall = std::string(strsignal(f.signal)) + (f.ignoriert ? " ignoriert" : "");
    const EigenerOrdner eigener("ph-probe-dienst");
    ASSERT_TRUE(eigener.da());
    const std::string ordner = eigener.text();
    std::vector<std::string> umgebung;
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("XDG_")) umgebung.emplace_back(*e);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      umgebung.push_back(std::string(name) + "=" + ordner);
    std::vector<char*> envp;
    for (std::string& e : umgebung) envp.push_back(e.data());
    envp.push_back(nullptr);
    int rohr[2];
    ASSERT_EQ(pipe2(rohr, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(rohr[1], STDOUT_FILENO);
      // As started from a terminal, or under nohup.
      signal(f.signal, f.ignoriert ? SIG_IGN : SIG_DFL);
      const char* argv[] = {probe.c_str(), "dienst", nullptr};
      execve(argv[0], const_cast<char* const*>(argv), envp.data());
      _exit(127);
    }
    close(rohr[1]);
    // Its port, once it serves.
    std::string zeile;
    const auto frist = std::chrono::steady_clock::now() + 120s;
    pollfd warten{rohr[0], POLLIN, 0};
    char c = 0;
    while (c != '\n' && std::chrono::steady_clock::now() < frist && poll(&warten, 1, 1000) >= 0) {
      if (!(warten.revents & (POLLIN | POLLHUP))) continue;
      if (read(rohr[0], &c, 1) != 1) break;
      zeile.push_back(c);
    }
    close(rohr[0]);
    if (std::atoi(zeile.c_str()) == 0 && testnetz::dienstPortsBelegt()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      GTEST_SKIP() << "other programs hold all of the service's ports " << testnetz::dienstPortsText();
    }
    EXPECT_GT(std::atoi(zeile.c_str()), 0) << fall << ": " << zeile;
    if (f.ignoriert) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string eintrag;
      while (std::getline(status, eintrag) && !eintrag.starts_with("SigIgn:")) {
      }
      const unsigned long long ignoriert =
          eintrag.starts_with("SigIgn:") ? std::stoull(eintrag.substr(7), nullptr, 16) : 0;
      EXPECT_TRUE(ignoriert & (1ull << (f.signal - 1))) << fall << ": " << eintrag;
      kill(pid, SIGTERM);
    } else {
      kill(pid, f.signal);
    }
    int ende = 0;
    pid_t fertig = 0;
    const auto bis = std::chrono::steady_clock::now() + 60s;
    while ((fertig = waitpid(pid, &ende, WNOHANG)) == 0 && std::chrono::steady_clock::now() < bis)
      std::this_thread::sleep_for(10ms);
    if (fertig == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &ende, 0);
      ADD_FAILURE() << fall << ": still running after 60 s";
    } else {
      const std::string wie = WIFSIGNALED(ende) ? std::string(strsignal(WTERMSIG(ende)))
                                                : "status " + std::to_string(WEXITSTATUS(ende));
      EXPECT_TRUE(WIFEXITED(ende) && WEXITSTATUS(ende) == 0) << fall << ": " << wie;
    }
    }
}

TEST(ProfiProbe, KernShowsTheGateway) {
  const Ergebnis e = starte(probe + " kern");
  ASSERT_EQ(e.status, 0);
  const nlohmann::json o = nlohmann::json::parse(e.aus);
  EXPECT_EQ(o["version"], "phasenhof-core 0.9.0-beta (2026-11-17)");
  EXPECT_EQ(o["faehigkeiten"]["threads"], o["threads"]);
}

TEST(ProfiProbe, WrongUseExplainsItself) {
  for (const char* argumente : {"", " vorbereiten", " vorbereiten x --format Eigen", " rechnen x"})
    EXPECT_EQ(starte(probe + argumente + " 2>/dev/null").status, 2) << argumente;
  // Asked for, the same usage goes to standard output with status 0.
  const Ergebnis falsch = starte(probe + " 2>&1 >/dev/null");
  ASSERT_EQ(falsch.aus.rfind("usage: profi-probe vorbereiten FILE|-", 0), 0u) << falsch.aus;
  for (const char* argumente : {" --help", " -h"}) {
    const Ergebnis e = starte(probe + argumente + " 2>&1");
    EXPECT_EQ(e.status, 0) << argumente;
    EXPECT_EQ(e.aus, falsch.aus) << argumente;
  }
}

TEST(ProfiProbe, ReadsDescribesAndConvertsPrograms) {
  const nlohmann::json ansicht = nlohmann::json::parse(starte(probe + " lesen " + daten + "dynamisch.txt").aus);
  EXPECT_EQ(ansicht["qubits"], 2);
  EXPECT_EQ(ansicht["spalten"], 3);  // the X conditioned on bit 0 follows the measurement into bit 0
  EXPECT_EQ(ansicht["dynamisch"], true);
  EXPECT_EQ(ansicht["gatter"][2]["bedingung"], nlohmann::json::parse(R"({"bit": 0, "wert": 1})"));

  // The user's numbers come from the environment: grouping in German, and German too where the locale names
  // no language.
  const std::string bell = " worte " + daten + "bell.txt";
  EXPECT_EQ(starte("LC_ALL=de_DE.UTF-8 " + probe + bell).aus,
            "Schritt 1: Münze schnippen (H) auf Qubit 0.\nSchritt 2: Wenn-dann (CX) von Qubit 0 auf Qubit 1.\n"
            "Zum Schluss: alle 2 Qubits messen, 2.048-mal.\n");
  EXPECT_TRUE(starte("LC_ALL=C.UTF-8 " + probe + bell + " --schuesse 4096")
                  .aus.ends_with("\nZum Schluss: alle 2 Qubits messen, 4.096-mal.\n"));

  const Ergebnis qasm = starte(probe + " umschreiben " + daten + "bell.txt");
  EXPECT_EQ(qasm.status, 0);
  EXPECT_EQ(qasm.aus,
            "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n// Umgeschrieben aus dem Phasenhof-Format\nqreg q[2];\n"
            "creg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n");
  EXPECT_TRUE(starte(probe + " umschreiben " + daten + "bell.qasm").aus.starts_with("# Umgeschrieben aus OpenQASM\n"));
  const Ergebnis abgelehnt = starte("printf 'QUBITS 2\\nCNOT 0 1\\n' | " + probe + " umschreiben - 2>&1");
  EXPECT_EQ(abgelehnt.status, 1);
  EXPECT_EQ(abgelehnt.aus, "fehler: Zeile 2: „CNOT 0 1“ lässt sich nicht umschreiben.\nzeile: 2\n");
}

size_t wieOft(const std::string& text, const std::string& teil) {
  size_t n = 0;
  for (size_t i = text.find(teil); i != std::string::npos; i = text.find(teil, i + teil.size())) ++n;
  return n;
}

// Folders a user may find after a start as root with the user's home (root's, mode 0700; for a user other
// than root, mode 0) or after a disk went away (a link to a folder that is not there). The Pro model
// starts, takes the typed text and tells the cause once, on standard error. As root the program runs as
// the user "nobody".
TEST(ProfiProbe, AStartWithFoldersItCannotUseTypesAndSaysWhy) {
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "as root without setpriv";
  // Gone with its locked folders however the test ends.
  const EigenerOrdner eigener("ph-probe-start");
  ASSERT_TRUE(eigener.da());
  const fs::path ort = eigener.pfad();
  const fs::path konfig = ort / "konfig" / "phasenhof", daten = ort / "daten" / "phasenhof";
  const auto sperren = [root](const fs::path& ordner) { ASSERT_EQ(chmod(ordner.c_str(), root ? 0700 : 0), 0); };
  const struct {
    std::string fall;
    std::function<void()> anlegen;
    std::string bis, meldung;
  } faelle[] = {
      {"settings folder that may not be entered",
       [&] {
         fs::create_directories(konfig);
         std::ofstream(konfig / "vorgaben.ini") << "[Phasenhof]\ndatenschutzHinweisBestaetigt=1\n";
         sperren(konfig);
       },
       "getippt\n",
       "„" + (konfig / "vorgaben.ini").string() + "“ ließ sich nicht lesen und auch nicht beiseitelegen (keine "
       "Berechtigung). Phasenhof lässt die Datei, wie sie ist, und sichert nichts darin.\n"},
      {"data folder that may not be entered",
       [&] {
         fs::create_directories(daten / "Verlauf");
         sperren(daten);
       },
       "getippt\n",
       "Der Verlauf in „" + (daten / "Verlauf").string() +
           "“ ließ sich nicht lesen (keine Berechtigung); die Läufe darin fehlen in der Liste.\n"},
      // The working copy is saved two seconds after the typing.
      {"settings folder a link to a folder that is not there",
       [&] { fs::create_symlink(ort / "usb" / "phasenhof", konfig); },
       "Beenden.\n",
       "Phasenhof konnte die Einstellungen nicht sichern: „" + (konfig / "vorgaben.ini").string() +
           "“ (die Verknüpfung „" + konfig.string() + "“ führt zum Ordner „" + (ort / "usb" / "phasenhof").string() +
           "“, den es nicht gibt). Änderungen an den Einstellungen, auch am Arbeitsstand des Profi-Fensters, gelten "
           "nur bis zum Beenden.\n"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    for (const fs::path& o : {ort / "konfig", ort / "daten"}) {
      chmod((o / "phasenhof").c_str(), 0700);
      fs::remove_all(o);
      fs::create_directories(o);
    }
    for (const fs::path& o : {ort, ort / "konfig", ort / "daten"})
      EXPECT_TRUE(!root || lchown(o.c_str(), 65534, 65534) == 0) << o;
    f.anlegen();
    const Ergebnis e = starteHoechstens(
        "HOME=" + ort.string() + " XDG_CONFIG_HOME=" + (ort / "konfig").string() + " XDG_DATA_HOME=" +
            (ort / "daten").string() + (root ? " setpriv --reuid=65534 --regid=65534 --clear-groups " : " ") + probe +
            " tippen 'H 0' 2>&1",
        std::chrono::minutes(2), f.bis);
    EXPECT_EQ(e.status, kAngehalten) << e.aus;
    EXPECT_EQ(wieOft(e.aus, f.meldung), 1u) << e.aus;
    EXPECT_EQ(wieOft(e.aus, "getippt\n"), 1u) << e.aus;
  }
}

}  // namespace
