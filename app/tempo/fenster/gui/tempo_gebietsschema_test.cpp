// The benchmark window on a fresh machine, whose locale (C.UTF-8) names no language, showing a stored report:
// its date, times and hints are German in the window and in the exported page ("2. Nov. 2026", never
// "Nov 2, 2026"), and a competitor time of 1e300 s stored by hand is a run that did not go through, no win.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/expander.h>
#include <gtkmm/scrolledwindow.h>

#include "plattform/zeit.h"
#include "seiten_testhilfe.h"
#include "tempo/fenster/tempo_ansicht.h"
#include "tempo/fenster/tempo_ergebnis.h"
#include "tempo/fenster/tempo_fenster.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_maschine.h"
#include "tempo_gui_testhilfe.h"

namespace {

namespace fs = std::filesystem;

TempoBericht bericht() {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-11-02T15:30:00Z");
  b.umfang = TempoUmfang::kurz;
  b.mac = {{"modell", "Prüfkiste"}, {"chip", "Rechenwerk"}, {"speicherGB", "23"}};
  b.gegner = {{"aer", "Qiskit Aer", "0.15.1", "/usr/bin/python3", "exakt"}};
  TempoFall f;
  f.fall = "GHZ, 12 Qubits";
  f.qubits = 12;
  f.kernExakt = {0.021, 0.0231};
  f.kernEinfach = {0.012};
  f.gegner = {{"aer", Zeit{1.0, false, std::nullopt}}};
  b.faelle = {f};
  b.hinweise = {tempo_maschine::lastHinweis(15.4)};
  b.dauer = 75.9;
  b.vollstaendig = true;
  return b;
}

struct OhneSprache : tempo_gui::Bank<gui::Seite> {
  void vorDemStart() override {
    using plattform::testhilfe::umgebung;
    ASSERT_TRUE(umgebung("LANG", "C.UTF-8"));
    ASSERT_TRUE(umgebung("LC_ALL", "C.UTF-8"));
    ASSERT_TRUE(umgebung("TZ", "UTC"));
    tzset();
    ASSERT_TRUE(umgebung("PYTHONPATH", std::nullopt));
    // Stored by hand: Aer took 1e300 seconds.
    nlohmann::json d = *tempo_json::schreiben(bericht());
    d["faelle"][0]["gegner"]["aer"]["s"] = 1e300;
    fs::create_directories(tempo_ablage::ordner());
    std::ofstream(tempo_ablage::ordner() / "letzter.json") << d.dump(2);
  }
};

TEST_F(OhneSprache, DatesNumbersAndHintsAreGermanAndAHugeTimeIsNoWin) {
  Gtk::Window* w = oeffnen();
  ASSERT_NE(w, nullptr);
  TempoErgebnis* ergebnis = TempoFenster::ansicht()->ergebnis();
  ASSERT_NE(ergebnis, nullptr);
  auto* alle = dynamic_cast<Gtk::Expander*>(gui::finde(*ergebnis, [](Gtk::Widget& x) {
    return dynamic_cast<Gtk::Expander*>(&x) != nullptr;
  }));
  ASSERT_NE(alle, nullptr);
  alle->set_expanded(true);
  gui::pumpen(500);
  const std::string texte = gui::texte(*ergebnis);
  EXPECT_NE(texte.find("2. Nov. 2026, 15:30 · Kurz · Rechenwerk · 23 GB"), std::string::npos) << texte;
  EXPECT_EQ(texte.find("Nov 2"), std::string::npos) << texte;
  EXPECT_NE(texte.find("Andere Programme rechneten gerade mit, Last 15,4."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Kein Vergleich mit Qiskit Aer möglich."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Für keine Schaltung gibt es von beiden eine Zeit."), std::string::npos) << texte;
  EXPECT_NE(texte.find("Kern exakt 23,10 ms · Kern einfach 12,00 ms · Qiskit Aer lief nicht durch"),
            std::string::npos) << texte;
  gui::bildschirmfoto("tempo-c-utf8");
  // Scrolled to the end: the tile, the case list and the hint.
  if (auto* rollen = dynamic_cast<Gtk::ScrolledWindow*>(gui::finde(*TempoFenster::ansicht(), [](Gtk::Widget& x) {
        return dynamic_cast<Gtk::ScrolledWindow*>(&x) != nullptr;
      }))) {
    auto a = rollen->get_vadjustment();
    a->set_value(a->get_upper());
    gui::pumpen(500);
    gui::bildschirmfoto("tempo-c-utf8-unten");
  }

  const auto dateien = Tempo::shared().berichtDateien();
  ASSERT_TRUE(dateien);
  std::ifstream f((*dateien)[0]);
  std::stringstream seite;
  seite << f.rdbuf();
  const std::string html = seite.str();
  EXPECT_NE(html.find("<p class=\"klein\">2. November 2026, 15:30 · Umfang Kurz · Dauer 1 min 15 s</p>"),
            std::string::npos) << html.substr(0, 3000);
  EXPECT_NE(html.find("Qiskit Aer lief nicht durch"), std::string::npos);
  EXPECT_NE(html.find("<li>Andere Programme rechneten gerade mit, Last 15,4.</li>"), std::string::npos);
}

}  // namespace
