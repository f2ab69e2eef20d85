// The display goes away (its X server ends): the application ends (in a process of its own, the test's
// death-test child, on an X server of the test's own) as after its other ends but SIGKILL: while a benchmark
// race runs a competitor script, no process of the run is left afterwards and nothing of the program's stays
// in the temporary folder; what the person typed last in the Pro window is in its working copy.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glibmm/main.h>

#include "dienste/werkstatt.h"
#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/prozesse_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "profi/profi.h"
#include "shell/profi_fenster.h"
#include "shell/steuerung.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The names in `ordner`.
std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen;
  std::error_code fehlt;
  for (const auto& e : fs::directory_iterator(ordner, fehlt)) namen.push_back(e.path().filename());
  std::sort(namen.begin(), namen.end());
  return namen;
}

// An X server of the test's own (Xvfb picks a free display); its display number, or nothing.
std::optional<int> xvfbStarten(pid_t& pid) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 3);
  std::vector<std::string> argumente = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& a : argumente) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int fehler = ::posix_spawnp(&pid, "Xvfb", &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  std::string zahl;
  char c;
  while (fehler == 0 && ::read(rohr[0], &c, 1) == 1 && c != '\n') zahl += c;
  ::close(rohr[0]);
  if (fehler != 0 || zahl.empty()) return std::nullopt;
  return std::stoi(zahl);
}

// One step of the application's life: tried every tenth of a second until it answers that it came about.
using Schritt = std::function<bool(Gtk::Application&)>;

// The application's life as its main() runs it, with `schritte` taken in order once it is up. Exit code: the
// application's, or 20 and more when a step did not come about within its bound, or 40 and more when the
// main loop ended by itself.
[[noreturn]] void anwendungMit(const std::vector<Schritt>& schritte) {
  prozesse::nichtsVererben();
  plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  auto app = Gtk::Application::create("example.phasenhof.AnzeigeVerloren", Gio::Application::Flags::NON_UNIQUE);
  Steuerung steuerung(app);
  steuerung.verbinden();
  size_t schritt = 0;
  const auto beginn = std::chrono::steady_clock::now();
  app->signal_activate().connect([&] {
    Glib::signal_timeout().connect([&]() -> bool {
      if (std::chrono::steady_clock::now() - beginn > 240s) std::_Exit(20 + static_cast<int>(schritt));
      if (schritt < schritte.size() && schritte[schritt](*app)) ++schritt;
      return true;
    }, 100);
  });
  const int status = app->run(0, nullptr);
  Werkstatt::schliessen();
  std::exit(40 + status);
}

// Open the benchmark window, start a run against the stand-in Qiskit Aer, and once its script runs in a
// working folder of its own in `temporaer`, end the X server `xvfb`.
[[noreturn]] void anwendungBisAnzeigeWeg(const std::string& marke, pid_t xvfb, const fs::path& temporaer) {
  anwendungMit({
      [](Gtk::Application& app) {
        Tempo::shared().setzeFaelle(fs::path(PH_TESTDATA) / "tempo" / "faelle.json");
        app.activate_action("tempoOeffnen");
        return true;
      },
      [](Gtk::Application&) {
        Tempo& t = Tempo::shared();
        Gtk::Window* w = TempoFenster::fenster();
        if (!w || !w->get_mapped() || t.suchtPython() || t.gefunden().empty()) return false;
        t.setzeGewaehlt({"aer"});
        t.starten();
        return true;
      },
      [&](Gtk::Application&) {
        const Tempo& t = Tempo::shared();
        const std::vector<std::string> da = inhalt(temporaer);
        const bool arbeitsordner = std::any_of(da.begin(), da.end(), [](const std::string& name) {
          return name.rfind("phasenhof-arbeit.", 0) == 0;
        });
        if (!t.laufend() || t.laufend()->bahn != "aer" || !t.laufend()->bereit || !arbeitsordner ||
            !prozesse::warteAuf(marke, " messen aer ", 0ms))
          return false;
        ::kill(xvfb, SIGTERM);
        return true;
      },
  });
}

// The X server ended by the application's step, or here when that step never came.
void xvfbErnten(pid_t xvfb) {
  int status = 0;
  bool geerntet = false;
  for (auto ende = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < ende;) {
    if ((geerntet = ::waitpid(xvfb, &status, WNOHANG) == xvfb)) break;
    std::this_thread::sleep_for(20ms);
  }
  if (!geerntet) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, &status, 0);
  }
}

// Each case on an X server and in a home of its own (HOME, TMPDIR), made by the case; a death test's program
// runs the case again from its start and finds both in its environment.
struct AnzeigeVerloren : ::testing::Test {
  void SetUp() override {
    using plattform::testhilfe::umgebung;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kHeim = "PH_ANZEIGE_VERLOREN_HEIM";
    constexpr const char* kXvfb = "PH_ANZEIGE_VERLOREN_XVFB";
    if (const char* geerbt = std::getenv(kHeim)) {
      heim = geerbt;
      xvfb = static_cast<pid_t>(std::atol(std::getenv(kXvfb)));
    } else {
      const std::optional<int> anzeige = xvfbStarten(xvfb);
      ASSERT_TRUE(anzeige) << "Xvfb started no display";
      eigenesHeim.emplace("phasenhof-anzeige-verloren");
      heim = eigenesHeim->pfad();
      fs::create_directories(heim / "tmp");
      ASSERT_TRUE(umgebung(kHeim, heim.string()));
      ASSERT_TRUE(umgebung(kXvfb, std::to_string(xvfb)));
      ASSERT_TRUE(umgebung("DISPLAY", ":" + std::to_string(*anzeige)));
      ASSERT_TRUE(umgebung("GDK_BACKEND", "x11"));
      ASSERT_TRUE(umgebung("WAYLAND_DISPLAY", std::nullopt));
    }
    ASSERT_TRUE(umgebung("HOME", heim.string()));
    ASSERT_TRUE(umgebung("TMPDIR", (heim / "tmp").string()));
  }
  void TearDown() override {
    using plattform::testhilfe::umgebung;
    umgebung("PH_ANZEIGE_VERLOREN_HEIM", std::nullopt);
    umgebung("PH_ANZEIGE_VERLOREN_XVFB", std::nullopt);
  }

  std::optional<plattform::testhilfe::TemporaererOrdner> eigenesHeim;
  fs::path heim;
  pid_t xvfb = 0;
};

// The Pro window opens, the person types, and within the pause before the working copy's save the X server
// `xvfb` ends.
[[noreturn]] void tippenBisAnzeigeWeg(pid_t xvfb, const std::string& getippt) {
  anwendungMit({
      [](Gtk::Application& app) {
        app.activate_action("profiOeffnen");
        return true;
      },
      [&](Gtk::Application&) {
        Gtk::Window* w = ProfiFenster::fenster();
        if (!w || !w->get_mapped()) return false;
        // What the editor hands the model at each keystroke.
        Profi::shared().setzeText(getippt);
        ::kill(xvfb, SIGTERM);
        return true;
      },
  });
}

// What the person typed just before the display went away is in the working copy at the next start, as
// after a quit, a SIGTERM or a close.
TEST_F(AnzeigeVerloren, WhatWasTypedLastIsSavedWhenTheDisplayGoesAway) {
  const std::string getippt = "// ZULETZT GETIPPT\nQUBITS 1\nH 0\n";
  EXPECT_EXIT(tippenBisAnzeigeWeg(xvfb, getippt), ::testing::ExitedWithCode(1), "");
  xvfbErnten(xvfb);
  plattform::Vorgaben danach(plattform::konfigOrdner() / "vorgaben.ini");
  EXPECT_EQ(danach.text("profiEntwurfText"), getippt);
}

TEST_F(AnzeigeVerloren, TheDisplayGoingAwayDuringARaceLeavesNothingBehind) {
  using plattform::testhilfe::umgebung;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  ASSERT_TRUE(umgebung("PYTHONPATH", (fs::path(PH_TESTDATA) / "tempo" / "gegner").string()));
  ASSERT_TRUE(umgebung("PHASENHOF_ERSATZ_GEGNER", "haengt"));
  const std::string marke = prozesse::marke("anzeige-verloren");
  const auto gleich = marke.find('=');
  ASSERT_TRUE(umgebung(marke.substr(0, gleich), marke.substr(gleich + 1)));

  // GDK's way out of a lost X connection: status 1.
  EXPECT_EXIT(anwendungBisAnzeigeWeg(marke, xvfb, heim / "tmp"), ::testing::ExitedWithCode(1), "");
  ASSERT_TRUE(umgebung(marke.substr(0, gleich), std::nullopt));
  xvfbErnten(xvfb);
  // WebKit's own helper processes carry the marker too; they end with their connection to the application,
  // by WebKit's rules, and are no part of the run.
  std::vector<prozesse::Prozess> uebrig;
  for (const prozesse::Prozess& p : prozesse::uebrigNach(marke, 5s))
    if (p.befehl.find("/webkitgtk-6.0/") == std::string::npos) uebrig.push_back(p);
  EXPECT_EQ(prozesse::text(uebrig), "");
  EXPECT_EQ(inhalt(heim / "tmp"), std::vector<std::string>{});
}

}  // namespace
