// The application's life under its own main loop: another window keeps it running when the main window
// closes, an activation shows the main window again, the last window closing quits, and every way out
// (last window, SIGTERM, SIGINT, SIGHUP of a closed terminal) leaves the Pro working copy in the settings
// file.
#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <glibmm/main.h>

#include "gui_testhilfe.h"
#include "plattform/ordner.h"
#include "plattform/vorgaben.h"
#include "shell/datenschutz.h"
#include "shell/steuerung.h"

namespace {

std::string einstellungsDatei() {
  std::ifstream ein(plattform::konfigOrdner() / "vorgaben.ini");
  std::stringstream text;
  text << ein.rdbuf();
  return text.str();
}

// Runs the application and, once it is up, the given steps one after another, `abstand` ms apart. A
// step that is still due after 60 s counts as a hang and quits.
struct Ablauf {
  std::vector<std::function<void()>> schritte;
  int abstand = 700;
  bool haengt = false;

  int laufen(Steuerung& steuerung, Glib::RefPtr<Gtk::Application> app) {
    steuerung.verbinden();
    bool begonnen = false;
    app->signal_activate().connect([&] {
      if (begonnen) return;
      begonnen = true;
      for (size_t i = 0; i < schritte.size(); ++i) {
        Glib::signal_timeout().connect_once(schritte[i], static_cast<unsigned>(abstand * (i + 1)));
      }
      Glib::signal_timeout().connect_once([&, app] {
        haengt = true;
        app->quit();
      }, 60000);
    });
    return app->run(0, nullptr);
  }
};

Glib::RefPtr<Gtk::Application> neueAnwendung() {
  plattform::Vorgaben::global().setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  return Gtk::Application::create("example.phasenhof.Lebenslauf", Gio::Application::Flags::NON_UNIQUE);
}

TEST(Lebenslauf, AnotherWindowKeepsTheApplicationAndTheLastOneQuits) {
  auto app = neueAnwendung();
  Steuerung steuerung(app);
  std::vector<std::string> gesehen;
  Ablauf ablauf;
  ablauf.schritte = {
      [&] { Datenschutz::lesefenster("/impressum", "Impressum"); },
      [&] {
        gesehen.push_back(Datenschutz::leseFenster()->get_visible() ? "leser" : "kein leser");
        steuerung.fenster()->close();
      },
      [&] {
        // Still running with the main window hidden; a second start shows it again.
        gesehen.push_back(steuerung.fenster()->get_visible() ? "haupt" : "haupt versteckt");
        app->activate();
      },
      [&] {
        gesehen.push_back(steuerung.fenster()->get_visible() ? "haupt" : "haupt versteckt");
        app->activate();  // with the main window visible: changes nothing
      },
      [&] {
        gesehen.push_back(steuerung.fenster()->get_visible() ? "haupt" : "haupt versteckt");
        Datenschutz::leseFenster()->close();
      },
      [&] {
        gesehen.push_back("lebt");
        steuerung.fenster()->close();
      },
  };
  int status = ablauf.laufen(steuerung, app);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(ablauf.haengt);
  EXPECT_EQ(gesehen, (std::vector<std::string>{"leser", "haupt versteckt", "haupt", "haupt", "lebt"}));
  std::string datei = einstellungsDatei();
  EXPECT_NE(datei.find("profiEntwurfText=OPENQASM 2.0;"), std::string::npos) << datei;
  EXPECT_NE(datei.find("profiEntwurfTitel=Bell-Paar"), std::string::npos);
  EXPECT_NE(datei.find("fenster.Phasenhof=1320x900"), std::string::npos);
}

class Signal : public ::testing::TestWithParam<int> {};

TEST_P(Signal, EndsTheMainLoopAndSavesTheWorkingCopy) {
  auto app = neueAnwendung();
  plattform::Vorgaben::global().setzeText("profiEntwurfText", "QUBITS 1\nH 0\n");
  plattform::Vorgaben::global().setzeText("profiEntwurfFormat", "eigen");
  // As started from a terminal, whatever the test's own parent ignores.
  std::signal(GetParam(), SIG_DFL);
  Steuerung steuerung(app);
  Ablauf ablauf;
  ablauf.schritte = {[] { kill(getpid(), GetParam()); }};
  EXPECT_EQ(ablauf.laufen(steuerung, app), 0);
  EXPECT_FALSE(ablauf.haengt);
  std::string datei = einstellungsDatei();
  EXPECT_NE(datei.find("profiEntwurfText=QUBITS 1\\nH 0\\n"), std::string::npos) << datei;
  EXPECT_NE(datei.find("profiEntwurfFormat=eigen"), std::string::npos) << datei;
}

INSTANTIATE_TEST_SUITE_P(Lebenslauf, Signal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
