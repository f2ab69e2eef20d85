// The benchmark window's test bench on a virtual display: each test in a temporary home (HOME and TMPDIR),
// the window opened from the menu as a person does it, and competitors switched off by their toggles.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/switch.h>

#include "gui_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
#include "plattform/umgebung_testhilfe.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"

namespace tempo_gui {

// `Basis` is the shell's window bench (gui::Hauptfenster) or its page bench (gui::Seite).
template <class Basis>
struct Bank : Basis {
  void SetUp() override {
    ASSERT_TRUE(plattform::testhilfe::umgebung("HOME", heim.string()));
    ASSERT_TRUE(plattform::testhilfe::umgebung("TMPDIR", heim.string()));
    // The person's own python3 is asked first: here it is the system's, whatever shell started the test.
    ASSERT_TRUE(plattform::testhilfe::umgebung("PATH", pfad));
    ASSERT_TRUE(plattform::testhilfe::umgebung("VIRTUAL_ENV", std::nullopt));
    ASSERT_TRUE(plattform::testhilfe::umgebung("CONDA_PREFIX", std::nullopt));
    vorDemStart();
    if (this->HasFatalFailure()) return;
    Basis::SetUp();
  }

  // What a test needs in place before the application starts: its files, and its variables of the
  // environment (set with plattform::testhilfe::umgebung, never after the start).
  virtual void vorDemStart() {}

  // Opens the window from the menu and waits until its search is over.
  Gtk::Window* oeffnen() {
    this->app->activate_action("tempoOeffnen");
    Gtk::Window* w = TempoFenster::fenster();
    if (!w || !gui::warteBis([&] { return w->get_mapped(); })) return nullptr;
    if (!gui::warteBis([] { return !Tempo::shared().suchtPython(); }, 120000)) return nullptr;
    gui::pumpen(300);
    return w;
  }

  // The temporary home, gone with the test.
  plattform::testhilfe::TemporaererOrdner heimOrdner{"phasenhof-tempo-heim"};
  std::filesystem::path heim = heimOrdner.pfad();
  // The search path the application starts with.
  std::string pfad = "/usr/bin:/bin";
};

// Clicks the toggles of these competitors off, one after the other, each once the model has taken the last.
inline ::testing::AssertionResult ausschalten(Gtk::Window& fenster, std::initializer_list<const char*> keys) {
  Tempo& t = Tempo::shared();
  for (const char* aus : keys) {
    auto* schalter = dynamic_cast<Gtk::Switch*>(gui::finde(fenster, [&](Gtk::Widget& x) {
      return x.get_name() == aus && dynamic_cast<Gtk::Switch*>(&x);
    }));
    if (!schalter) return ::testing::AssertionFailure() << "no toggle " << aus;
    if (!gui::klickeAuf(*schalter) || !gui::warteBis([&] { return !t.gewaehlt().count(aus); }))
      return ::testing::AssertionFailure() << aus << " stayed on";
    gui::pumpen(300);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tempo_gui
