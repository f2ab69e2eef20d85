// The workbench page in the main window: the catalogue on its places with the start setup chosen, the
// curves, the build plan and the 3D view, filled from the shipped lab data; then a spectrum computed by the
// real programs and drawn with its dip. Snapshots are taken once the page shows what is checked.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "labor/werkbank.h"
#include "seiten_testhilfe.h"

namespace {

class WerkbankSeite : public gui::Seite {
 protected:
  // The real workbench and programs, with a runner that gives each program minutes instead of the
  // application's 30 s: a spectrum takes seconds alone, but far longer on a machine that runs other tests
  // beside it, and these tests check what the page draws, not the runner's limit (werkbank_programm_test).
  Schema::Dienste dienste() override {
    Schema::Dienste d = Schema::Dienste::echte();
    d.werkbank = [](const std::string& methode, const std::string& weg, const Schema::Koerper& koerper) {
      using namespace std::chrono_literals;
      static Werkbank::Programme geduldig(Zuzazidlabor::helfer(), Werkbank::Rechengrenzen{200s, 200s, 1s});
      Werkbank::Tisch tisch;
      tisch.programme = &geduldig;
      return Werkbank::antwort(methode, weg, koerper, tisch);
    };
    return d;
  }

  void SetUp() override {
    gui::Seite::SetUp();
    ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/werkbank/labor/"));
    ASSERT_EQ(wert("await window.werkbankBereit; return true;", 90000), true);
  }

  void schnappschussPruefen(const std::string& name) {
    const std::filesystem::path bild = schnappschuss(name);
    ASSERT_FALSE(bild.empty()) << name;
    EXPECT_GT(std::filesystem::file_size(bild), 20000u) << bild;
  }
};

TEST_F(WerkbankSeite, CatalogueCurvesBuildPlanAnd3DView) {
  EXPECT_EQ(anzahl("#plaetze tbody tr"), 13);
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=magnet]').value;"), "magnet-ndfeb-10x5");
  EXPECT_EQ(wert("return [...document.querySelector('select[data-platz=magnet]').options].map(o => o.value);"),
            nlohmann::json({"", "magnet-helmholtz-labor", "magnet-ndfeb-10x5"}));
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=laser]').value;"), "laser-gruen-100mw");
  EXPECT_EQ(wert("return document.querySelector('select[data-platz=referenzdiode]').value;"), "");
  EXPECT_EQ(anzahl("#kurven-flaeche svg polyline"), 8);
  EXPECT_EQ(anzahl("#gruppen li"), 99);
  EXPECT_EQ(wert("return document.querySelector('li[data-blatt=stl-deckel] a').getAttribute('href');"),
            "blatt/stl-deckel");
  // The 3D view fetches its 47 parts after the catalogue and reports when it has drawn them.
  ASSERT_TRUE(warteAufText("#einbau-meldung", "47 Teile eingebaut")) << text("#einbau-meldung");
  EXPECT_EQ(wert("return window.tisch3d.geladen;"), 47);
  schnappschussPruefen("werkbank-seite");
}

TEST_F(WerkbankSeite, SpectrumButtonDrawsTheDip) {
  ASSERT_TRUE(tue("document.getElementById('punkte').value = '21';"
                  "document.getElementById('knopf-spektrum').click();"));
  ASSERT_TRUE(gui::warteBis([&] { return anzahl("#spektrum-bild polyline") > 0; }, 120000)) << text("#rechnung-status");
  EXPECT_EQ(text("#rechnung-status"), "Spektrum: fertig.");
  const nlohmann::json punkte =
      wert("return document.querySelector('#spektrum-bild polyline').getAttribute('points').trim().split(' ')"
           ".map(p => Number(p.split(',')[1]));");
  ASSERT_TRUE(punkte.is_array());
  ASSERT_EQ(punkte.size(), 21u);
  // The dip: in the SVG the lowest signal is the largest y; it lies among the lines in the middle half of
  // the sweep, clearly below both ends.
  size_t tiefste = 0;
  for (size_t i = 0; i < punkte.size(); ++i) {
    if (punkte[i].get<double>() > punkte[tiefste].get<double>()) tiefste = i;
  }
  EXPECT_GE(tiefste, 5u);
  EXPECT_LE(tiefste, 15u);
  EXPECT_GT(punkte[tiefste].get<double>(), std::max(punkte[0].get<double>(), punkte[20].get<double>()) + 5.0);
  ASSERT_TRUE(tue("document.getElementById('rechnen').scrollIntoView();"));
  schnappschussPruefen("werkbank-spektrum");
}

}  // namespace
