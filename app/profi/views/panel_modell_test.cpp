/*
 * Checks the panel's decisions on program forms put together by hand, so neither a window nor
 * source text is needed. The cases cover the summary in two number formats, the stored page
 * setting and the order in which error, missing qubits and page choose the content.
 */
#include "profi/views/panel_modell.h"

#include <gtest/gtest.h>

namespace {

// Gates are dealt out over the columns in turn: form(2, 1234, 1200) puts gate 1199 in the last
// column and gate 1200 back in column 0. The lower bound of 1 keeps the remainder defined when
// gates are asked for with zero columns.
Programmansicht form(int qubits, int gatter, int spalten) {
  Programmansicht p;
  p.qubits = qubits;
  p.spalten = spalten;
  for (int i = 0; i < gatter; ++i) {
    Gatter g;
    g.name = "H";
    g.qubits = {0};
    g.spalte = i % std::max(spalten, 1);
    p.gatter.push_back(g);
  }
  return p;
}

TEST(PanelModell, ZusammenfassungInZweiSprachen) {
  auto de = Zahlform::aus("de_DE.UTF-8"), en = Zahlform::aus("en_US.UTF-8");
  EXPECT_EQ(panel_modell::zusammenfassung(form(1, 1, 1), de), "1 Qubits · 1 Gatter · 1 Schritte");
  EXPECT_EQ(panel_modell::zusammenfassung(form(2, 1234, 1200), de), "2 Qubits · 1.234 Gatter · 1.200 Schritte");
  EXPECT_EQ(panel_modell::zusammenfassung(form(2, 1234, 1200), en), "2 Qubits · 1,234 Gatter · 1,200 Schritte");
  // The qubit count stays "1500" in the format that writes 1200 steps as "1.200".
  EXPECT_EQ(panel_modell::zusammenfassung(form(1500, 0, 0), de), "1500 Qubits · 0 Gatter · 0 Schritte");
  EXPECT_FALSE(panel_modell::zusammenfassung(Programmansicht::leer(), de));
}

TEST(PanelModell, GespeicherteSeite) {
  using panel_modell::Seite;
  EXPECT_EQ(panel_modell::seite(std::nullopt), Seite::bild);
  EXPECT_EQ(panel_modell::seite("bild"), Seite::bild);
  EXPECT_EQ(panel_modell::seite("worte"), Seite::worte);
  // The comparison is exact, so a capital letter already falls back to the diagram.
  EXPECT_EQ(panel_modell::seite("Worte"), Seite::bild);
  EXPECT_EQ(panel_modell::seite(""), Seite::bild);
  EXPECT_STREQ(panel_modell::wert(Seite::worte), "worte");
}

TEST(PanelModell, InhaltNachFehlerQubitsUndSeite) {
  using Art = panel_modell::Inhalt::Art;
  auto de = Zahlform::aus("de_DE.UTF-8");
  Programmansicht kaputt = Programmansicht::leer();
  kaputt.fehler = "Zeile 3: unbekannter Befehl";
  // The words page is requested here, yet the error has to win.
  auto i = panel_modell::inhalt(kaputt, panel_modell::Seite::worte, 2048, de);
  EXPECT_EQ(i.art, Art::fehler);
  EXPECT_EQ(i.text, "Noch nicht lesbar: Zeile 3: unbekannter Befehl");
  EXPECT_FALSE(panel_modell::zusammenfassung(kaputt, de));

  i = panel_modell::inhalt(Programmansicht::leer(), panel_modell::Seite::bild, 2048, de);
  EXPECT_EQ(i.art, Art::leer);
  EXPECT_EQ(i.text, "Hier erscheint das Schaltbild, sobald das Programm lesbar ist.");

  EXPECT_EQ(panel_modell::inhalt(form(1, 1, 1), panel_modell::Seite::bild, 2048, de).art, Art::bild);
  i = panel_modell::inhalt(form(1, 1, 1), panel_modell::Seite::worte, 1048576, de);
  ASSERT_EQ(i.art, Art::worte);
  // Asserted rather than expected, because back() on an empty list would be undefined.
  ASSERT_EQ(i.zeilen.size(), 2u);
  EXPECT_EQ(i.zeilen.back(), "Zum Schluss: alle 1 Qubits messen, 1.048.576-mal.");
}

}  // namespace
