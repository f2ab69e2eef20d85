// Ctrl+Q in the benchmark window, or a closed terminal (SIGHUP), while a competitor script hangs: the
// application quits as its program does (in a process of its own, the test's death-test child), and no
// process of the run is left afterwards, nor one the script started, wherever it went.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glibmm/main.h>

#include "dienste/werkstatt.h"
#include "gui_testhilfe.h"
#include "plattform/prozesse_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "plattform/vorgaben.h"
#include "shell/steuerung.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The application's life as its main() runs it, with these steps once it is up: open the benchmark window,
// start a run against the stand-in Qiskit Aer, and once the processes whose command lines hold `laufen` run
// (the script, or what it started), press Ctrl+Q in the window, or with `aufgelegt` hang up as a closing
// terminal does. Exit code: the application's, or 20 and more when a step did not come about within its
// bound.
[[noreturn]] void anwendungBisEnde(const std::string& marke, const std::vector<std::string>& laufen,
                                   bool aufgelegt) {
  prozesse::nichtsVererben();
  // As started from a terminal, whatever the test's own parent ignores.
  std::signal(SIGHUP, SIG_DFL);
  plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  auto app = Gtk::Application::create("example.phasenhof.TempoBeenden", Gio::Application::Flags::NON_UNIQUE);
  Steuerung steuerung(app);
  steuerung.verbinden();
  Tempo& t = Tempo::shared();
  t.setzeFaelle(fs::path(PH_TESTDATA) / "tempo" / "faelle.json");
  int schritt = 0;
  const auto beginn = std::chrono::steady_clock::now();
  app->signal_activate().connect([&] {
    Glib::signal_timeout().connect([&]() -> bool {
      if (std::chrono::steady_clock::now() - beginn > 240s) std::_Exit(20 + schritt);
      Gtk::Window* w = TempoFenster::fenster();
      switch (schritt) {
        case 0:
          app->activate_action("tempoOeffnen");
          ++schritt;
          break;
        case 1:
          if (w && w->get_mapped() && !t.suchtPython() && !t.gefunden().empty()) {
            t.setzeGewaehlt({"aer"});
            t.starten();
            ++schritt;
          }
          break;
        case 2:
          if (t.laufend() && t.laufend()->bahn == "aer" && t.laufend()->bereit &&
              std::all_of(laufen.begin(), laufen.end(),
                          [&](const std::string& l) { return prozesse::warteAuf(marke, l, 0ms); })) {
            gui::bildschirmfoto("tempo-vor-strg-q");
            if (aufgelegt) {
              ++schritt;
              kill(getpid(), SIGHUP);
              break;
            }
            // A person's key press, through the X server, into the benchmark window.
            ++schritt;
            if (!gui::tastatur(*w, "key --clearmodifiers ctrl+q")) std::_Exit(30);
          }
          break;
        default:
          break;
      }
      return true;
    }, 100);
  });
  const int status = app->run(0, nullptr);
  // As main() does after the loop.
  Werkstatt::schliessen();
  std::exit(status);
}

TEST(TempoBeenden, QuittingDuringARunLeavesNoScriptRunning) {
  using plattform::testhilfe::umgebung;
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The home of the runs, removed when the test ends. A death test's program runs this test again from its
  // start and ends in the application's exit: it works in the home of the test that started it.
  constexpr const char* kHeim = "PH_TEMPO_BEENDEN_HEIM";
  std::optional<plattform::testhilfe::TemporaererOrdner> eigenesHeim;
  fs::path heim;
  if (const char* geerbt = std::getenv(kHeim)) {
    heim = geerbt;
  } else {
    eigenesHeim.emplace("phasenhof-tempo-beenden");
    heim = eigenesHeim->pfad();
    ASSERT_TRUE(umgebung(kHeim, heim.string()));
  }
  ASSERT_TRUE(umgebung("HOME", heim.string()));
  ASSERT_TRUE(umgebung("TMPDIR", heim.string()));
  ASSERT_TRUE(umgebung("PYTHONPATH", (fs::path(PH_TESTDATA) / "tempo" / "gegner").string()));
  // "stur" ignores SIGTERM; "mitkind" has started a process of its own ("ersatz-kind"); "entflieht" has
  // started four that left its process group, each in another way.
  const std::vector<std::string> entflohen = {" ersatz-sitzung", " ersatz-setsid", " ersatz-gruppe",
                                              " ersatz-daemon"};
  const struct {
    const char* verhalten;
    bool aufgelegt;  // SIGHUP, else Ctrl+Q
    std::vector<std::string> laufen;
  } faelle[] = {{"haengt", false, {" messen aer "}},
                {"stur", false, {" messen aer "}},
                {"mitkind", true, {" ersatz-kind"}},
                {"entflieht", false, entflohen}};
  for (const auto& [verhalten, aufgelegt, laufen] : faelle) {
    ASSERT_TRUE(umgebung("PHASENHOF_ERSATZ_GEGNER", verhalten));
    const std::string marke = prozesse::marke(verhalten);
    const auto gleich = marke.find('=');
    ASSERT_TRUE(umgebung(marke.substr(0, gleich), marke.substr(gleich + 1)));
    EXPECT_EXIT(anwendungBisEnde(marke, laufen, aufgelegt), ::testing::ExitedWithCode(0), "") << verhalten;
    ASSERT_TRUE(umgebung(marke.substr(0, gleich), std::nullopt));
    // WebKit's own helper processes carry the marker too; they end with their connection to the
    // application, by WebKit's rules, and are no part of the run.
    std::vector<prozesse::Prozess> uebrig;
    for (const prozesse::Prozess& p : prozesse::uebrigNach(marke, 2s))
      if (p.befehl.find("/webkitgtk-6.0/") == std::string::npos) uebrig.push_back(p);
    EXPECT_EQ(prozesse::text(uebrig), "") << verhalten;
  }
}

}  // namespace
