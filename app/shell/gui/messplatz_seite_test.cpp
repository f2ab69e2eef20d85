// The measurement station's page in the main window: a resonance scan started through the form, its
// points on the chart, the evaluation's sentence and the logbook, and a snapshot of the page.
#include <gtest/gtest.h>

#include "labor/messplatz.h"
#include "seiten_hilfe.h"

namespace {

class MessplatzSeite : public gui::Seite {
 protected:
  void SetUp() override {
    gui::Seite::SetUp();
    ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/messplatz/labor/"));
    ASSERT_TRUE(warteAufText("#zustand", "ze-roro"));
  }
};

TEST_F(MessplatzSeite, ScanThroughTheForm) {
  EXPECT_EQ(text("h1"), "Messplatz");
  EXPECT_EQ(wert("return document.querySelector('[name=mitte_MHz]').value;"), "1555.02");
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.punkte.value = '41'; f.elements.paare.value = '2';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "fertig, 41 Punkte", 120000)) << text("#lauf-kopf") << text("#meldung");
  EXPECT_EQ(anzahl("#kurve circle.punkt"), 41);
  EXPECT_GT(anzahl("#kurve path.rechnung"), 0);  // the computed curve of the level under the points
  const std::string satz = text("#satz"), fehler = text("#fehler");
  EXPECT_TRUE(!satz.empty() || !fehler.empty());
  if (fehler.empty()) {
    EXPECT_TRUE(warteAufText("#logbuch tbody", "resonanz")) << text("#logbuch");
  }
  EXPECT_TRUE(warteAufText("#protokoll", "PAAR 2 100"));
  const std::filesystem::path bild = schnappschuss("messplatz-seite");
  ASSERT_FALSE(bild.empty());
  EXPECT_GT(std::filesystem::file_size(bild), 10000u);
}

TEST_F(MessplatzSeite, RefusalsShowOnThePage) {
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.versuch.value = 'rabi'; f.elements.versuch.dispatchEvent(new Event('change'));"
                  "f.elements.stufe.value = '3'; document.getElementById('starten').click();"));
  EXPECT_TRUE(warteAufText("#meldung", "Mit Verstärker nur Stufe 1 oder 2"));
  // The experiment's own defaults came with the choice.
  EXPECT_EQ(wert("return document.querySelector('[name=paare]').value;"), "100");
  EXPECT_EQ(wert("return document.querySelector('fieldset.fuer.resonanz').hidden;"), true);
}

}  // namespace
