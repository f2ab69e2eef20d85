/*
 * Checks the comparison model on small hand-made runs: choosing candidates, the picker's text, the
 * paired bars and the ⟨Z⟩ line. Two tests also call ProfiRechner::abstand, because the page feeds
 * its value and its exactness flag into abstandText and erklaerung.
 */
#include "profi/views/seite_vergleich_modell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "profi/ausgabe.h"

namespace profi::ansicht::vergleich {
namespace {

// The id is left as Lauf creates it; the candidate test depends on these ids differing, and on
// copies of a run keeping theirs.
Lauf laufMit(int64_t qubits, std::vector<Eintrag> haeufig, int64_t schuesse = 100, int64_t rest = 0) {
  Lauf l;
  l.titel = "Lauf";
  l.qubits = qubits;
  l.haeufig = std::move(haeufig);
  l.einstellungen.schuesse = schuesse;
  l.rest = rest;
  return l;
}

TEST(VergleichModell, CandidatesAreOtherRunsOfTheSameWidthInHistoryOrder) {
  const std::vector<Lauf> verlauf{laufMit(3, {}), laufMit(5, {}), laufMit(3, {}), laufMit(3, {})};
  // The shown run is at index 2 with width 3, so indices 0 and 3 remain. Comparing addresses also
  // proves that the result points into the history and holds no copies.
  const std::vector<const Lauf*> k = kandidaten(verlauf, verlauf[2]);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0], &verlauf[0]);
  EXPECT_EQ(k[1], &verlauf[3]);
  EXPECT_TRUE(kandidaten(verlauf, verlauf[1]).empty());
  EXPECT_EQ(ohneKandidat(verlauf[1]),
            "Zum Vergleichen braucht es einen zweiten Lauf mit 5 Qubits, zum Beispiel dasselbe Programm in "
            "einfacher Genauigkeit.");

  EXPECT_EQ(gewaehlt(k, std::nullopt), nullptr);
  EXPECT_EQ(gewaehlt(k, verlauf[3].id), &verlauf[3]);
  // The shown run itself, a run of another width or a deleted one is no choice.
  EXPECT_EQ(gewaehlt(k, verlauf[2].id), nullptr);
  EXPECT_EQ(gewaehlt(k, verlauf[1].id), nullptr);
  // A history without the run at index 3: its id was valid before and must now find nothing.
  const std::vector<Lauf> ohne{verlauf[0], verlauf[2]};
  EXPECT_EQ(gewaehlt(kandidaten(ohne, ohne[1]), verlauf[3].id), nullptr);
}

TEST(VergleichModell, PickerTextWithTheTimeOfDay) {
  Lauf l = laufMit(2, {});
  l.titel = "Bell-Paar";
  // The time is passed in as finished text, so the expectation depends on neither clock nor time
  // zone.
  EXPECT_EQ(wahlText(l, "14:05"), "Bell-Paar · exakt · 14:05");
  l.einstellungen.genau = Kern::Genauigkeit::einfach;
  EXPECT_EQ(wahlText(l, "14:05"), "Bell-Paar · einfach · 14:05");
}

TEST(VergleichModell, PairedBarsAndChartHeight) {
  // The other run lacks "10", stores "11" only there, and has twice the shots.
  const Lauf a = laufMit(2, {{"00", 50}, {"01", 30}, {"10", 20}});
  // With 200 shots, 100 times "00" is the same share of 0.5 as 50 of 100 in the other run.
  const Lauf b = laufMit(2, {{"00", 100}, {"11", 60}, {"01", 40}}, 200);
  const std::vector<Reihe> r = reihen(a, b);
  ASSERT_EQ(r.size(), 6u);
  const std::tuple<const char*, std::string_view, double> erwartet[] = {
      {"00", kDieserLauf, 0.5}, {"00", kVergleich, 0.5}, {"01", kDieserLauf, 0.3},
      {"01", kVergleich, 0.2},  {"10", kDieserLauf, 0.2}, {"10", kVergleich, 0.0},
  };
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].schluessel, std::get<0>(erwartet[i]));
    EXPECT_EQ(r[i].lauf, std::get<1>(erwartet[i]));
    EXPECT_DOUBLE_EQ(r[i].anteil, std::get<2>(erwartet[i]));
  }
  // "11" is not charted but counts in the distance: 0.5 · (0 + 0.1 + 0.2 + 0.3) = 0.3.
  const ProfiRechner::Abstand d = ProfiRechner::abstand(a, b);
  EXPECT_DOUBLE_EQ(d.wert, 0.3);
  EXPECT_EQ(abstandText(d.wert), "Abstand der Verteilungen: 0.3000");

  // No shots divides by one.
  EXPECT_DOUBLE_EQ(reihen(laufMit(1, {{"1", 1}}, 0), laufMit(1, {}, 0)).at(0).anteil, 1.0);

  std::vector<Eintrag> viele;
  for (int i = 0; i < 20; ++i) viele.push_back({std::to_string(i), 20 - i});
  // 4 * 34 = 136 is raised to 160, 5 * 34 = 170 is the first height above that minimum, and 20
  // answers are charted as 12, giving 408.
  const std::pair<size_t, int> hoehen[] = {{0, 160}, {4, 160}, {5, 170}, {12, 408}, {20, 408}};
  for (const auto& [n, hoch] : hoehen) {
    const Lauf l = laufMit(2, std::vector<Eintrag>(viele.begin(), viele.begin() + static_cast<long>(n)));
    // Every answer yields two rows, so half the rows is the number of answers charted.
    const size_t antworten = reihen(l, b).size() / 2;
    EXPECT_EQ(antworten, std::min<size_t>(n, 12));
    EXPECT_EQ(hoehe(antworten), hoch) << n;
  }
}

TEST(VergleichModell, ExplanationAndZLine) {
  const std::string satz = " Ungefähr, weil nur die 4.096 häufigsten Antworten gespeichert sind.";
  EXPECT_EQ(erklaerung(true).find(satz), std::string::npos);
  EXPECT_TRUE(erklaerung(false).ends_with(satz));
  EXPECT_TRUE(erklaerung(true).starts_with("Halbe Summe der Unterschiede aller Anteile."));
  EXPECT_TRUE(ProfiRechner::abstand(laufMit(1, {}), laufMit(1, {})).genau);
  // A single shot outside the stored answers of one run is enough to make the distance inexact.
  EXPECT_FALSE(ProfiRechner::abstand(laufMit(1, {}), laufMit(1, {}, 100, 1)).genau);

  Lauf a = laufMit(5, {}), b = laufMit(5, {});
  EXPECT_FALSE(groessterZUnterschied(a, b));
  a.zJeQubit = std::vector<double>{1, 0.5, -1};
  // Only one of the two runs carries values so far, which still gives no result.
  EXPECT_FALSE(groessterZUnterschied(a, b));
  // The three pairs differ by 0, 0.25 and 0.5. The two sevens have no partner in the shorter list
  // and must not count.
  b.zJeQubit = std::vector<double>{1, 0.25, -0.5, 7, 7};
  ASSERT_TRUE(groessterZUnterschied(a, b));
  EXPECT_DOUBLE_EQ(*groessterZUnterschied(a, b), 0.5);
  EXPECT_DOUBLE_EQ(*groessterZUnterschied(b, a), 0.5);
  b.zJeQubit->clear();
  // A list that is present but empty gives a real 0; an optional without a value would not compare
  // equal to 0.0.
  EXPECT_EQ(groessterZUnterschied(a, b), 0.0);
  EXPECT_EQ(zZeile(0.5), "Größter Unterschied bei ⟨Z⟩ je Qubit: 5.00e-01");
  EXPECT_EQ(zZeile(0), "Größter Unterschied bei ⟨Z⟩ je Qubit: 0.00e+00");
}

}  // namespace
}  // namespace profi::ansicht::vergleich
