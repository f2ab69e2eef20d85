// The race's lanes and what they show: live while a run measures, replayed from a finished report.
#include "tempo/rennbahn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;

const Gegner kAer{"aer", "Qiskit Aer", "0.15", "/p", "exakt"};
const Gegner kQsim{"qsim", "qsim", "0.21", "/p", "einfach"};

TempoFall fall(std::vector<double> exakt, std::vector<double> einfach, std::map<std::string, Zeit> zeiten = {}) {
  TempoFall f;
  f.fall = "QFT 16";
  f.qubits = 16;
  f.kernExakt = std::move(exakt);
  f.kernEinfach = std::move(einfach);
  f.gegner = std::move(zeiten);
  return f;
}

TEST(Rennbahn, LanesLibraryFirstCompetitorsWithOrWithoutEntries) {
  const TempoFall f = fall({1.2, 1.5}, {}, {{"qsim", Zeit{2.0, false, std::nullopt}}});
  const auto mit = rennbahn::bahnen(f, {kAer, kQsim}, true);
  ASSERT_EQ(mit.size(), 4u);
  EXPECT_EQ(mit[0], (Bahn{"kern-exakt", "Phasenhof-Kern, exakt", true, 1.5, false, std::nullopt}));
  EXPECT_EQ(mit[1], (Bahn{"kern-einfach", "Phasenhof-Kern, einfach", true, std::nullopt, false, std::nullopt}));
  EXPECT_EQ(mit[2], (Bahn{"aer", "Qiskit Aer 0.15", false, std::nullopt, false, std::nullopt}));
  EXPECT_EQ(mit[3].s, 2.0);
  EXPECT_EQ(rennbahn::bahnen(f, {kAer, kQsim}, false).size(), 3u);
}

TEST(Rennbahn, BarWidth) {
  EXPECT_EQ(rennbahn::balken(200, 0.5), 100);
  EXPECT_EQ(rennbahn::balken(200, 0), 4);
  EXPECT_EQ(rennbahn::balken(200, 1.7), 200);
  EXPECT_EQ(rennbahn::balken(200, -1), 4);
  EXPECT_EQ(rennbahn::balken(200, std::nan("")), 4);
}

TEST(Rennbahn, LiveBlockLanesScalesAndTexts) {
  const plattform::Zeitpunkt jetzt = plattform::jetzt();
  const std::vector<Gegner> gegner = {kAer, kQsim};
  // Nothing measured and nothing running: no block.
  EXPECT_FALSE(rennbahn::live(fall({}, {}), gegner, std::nullopt, jetzt));

  // The library alone: bars against four times the slowest time; competitors without time are faint.
  auto z = rennbahn::live(fall({2.0}, {1.0}), gegner, std::nullopt, jetzt);
  ASSERT_TRUE(z);
  ASSERT_EQ(z->size(), 4u);
  EXPECT_DOUBLE_EQ((*z)[0].anteil, 0.25);
  EXPECT_DOUBLE_EQ((*z)[1].anteil, 0.125);
  EXPECT_EQ((*z)[0].text, "2,00 s");
  EXPECT_TRUE((*z)[0].fertig);
  EXPECT_EQ((*z)[2].text, "");
  EXPECT_EQ((*z)[2].deckkraft, 0.45);
  EXPECT_FALSE((*z)[2].fertig);

  // A competitor past the limit and one that failed.
  z = rennbahn::live(fall({2.0}, {1.0}, {{"aer", Zeit{300.0, true, std::nullopt}}, {"qsim", Zeit{std::nullopt, false, "lief nicht durch"}}}),
                     gegner, std::nullopt, jetzt);
  EXPECT_DOUBLE_EQ((*z)[2].anteil, 1.0);
  EXPECT_EQ((*z)[2].text, "über 5 Min");
  EXPECT_EQ((*z)[3].text, "–");
  EXPECT_EQ((*z)[3].anteil, 0);
  EXPECT_EQ((*z)[3].deckkraft, 0.45);

  // A competitor lane before its BEREIT: "lädt …", a bar of nothing; the scale counts competitors.
  LaufendeBahn l{"QFT 16", "aer", jetzt - 2s, 6, false, std::nullopt, 0, std::nullopt};
  z = rennbahn::live(fall({2.0}, {1.0}), gegner, l, jetzt);
  EXPECT_EQ((*z)[2].text, "Lauf 1/6 · lädt …");
  EXPECT_EQ((*z)[2].anteil, 0);
  EXPECT_DOUBLE_EQ((*z)[0].anteil, 1.0);

  // Ready, the first run growing with the clock.
  l.bereit = true;
  l.laufStart = jetzt - 3s;
  z = rennbahn::live(fall({2.0}, {1.0}), gegner, l, jetzt);
  EXPECT_EQ((*z)[2].text, "Lauf 1/6 · 3,00 s");
  EXPECT_DOUBLE_EQ((*z)[2].anteil, 1.0);
  EXPECT_DOUBLE_EQ((*z)[0].anteil, 2.0 / 3.0);

  // After the third of six runs: run 4 of 6 with the last run's time; after the sixth never 7 of 6.
  l.fertig = 3;
  l.letzter = 1.5;
  z = rennbahn::live(fall({2.0}, {1.0}), gegner, l, jetzt);
  EXPECT_EQ((*z)[2].text, "Lauf 4/6 · 1,50 s");
  l.fertig = 6;
  z = rennbahn::live(fall({2.0}, {1.0}), gegner, l, jetzt);
  EXPECT_EQ((*z)[2].text, "Lauf 6/6 · 1,50 s");

  // The library's own live lane counts as no competitor: scale times four; another case's lane is not here.
  LaufendeBahn k{"QFT 16", "kern-exakt", jetzt, 6, true, jetzt, 2, 0.5};
  z = rennbahn::live(fall({}, {}), gegner, k, jetzt);
  ASSERT_TRUE(z);
  EXPECT_DOUBLE_EQ((*z)[0].anteil, 0.25);
  k.fall = "QFT 20";
  EXPECT_FALSE(rennbahn::live(fall({}, {}), gegner, k, jetzt));
}

TEST(Rennbahn, ReplayFactorLanesAndTexts) {
  const TempoFall f = fall({4.0}, {2.0}, {{"aer", Zeit{300.0, true, std::nullopt}}, {"qsim", Zeit{std::nullopt, false, "x"}}});
  const auto r = rennbahn::rennen(f, {kAer, kQsim});
  ASSERT_EQ(r.bahnen.size(), 3u);  // the failed competitor has no lane
  EXPECT_EQ(r.laengste, 300);
  EXPECT_EQ(r.faktor, 37.5);

  auto z = rennbahn::zeilen(r, std::nullopt);
  EXPECT_EQ(z[0].anteil, 0);
  EXPECT_EQ(z[0].text, "4,00 s");
  EXPECT_EQ(z[2].text, "über 5 Min");
  EXPECT_FALSE(z[0].fertig);
  z = rennbahn::zeilen(r, 3.0);
  EXPECT_EQ(z[0].text, "3,00 s");
  EXPECT_DOUBLE_EQ(z[0].anteil, 3.0 / 300);
  EXPECT_TRUE(z[1].fertig);
  EXPECT_EQ(z[1].text, "2,00 s");
  z = rennbahn::zeilen(r, 400.0);
  EXPECT_TRUE(z[2].fertig);
  EXPECT_EQ(z[2].text, "über 5 Min");
  EXPECT_DOUBLE_EQ(z[2].anteil, 1.0);

  EXPECT_EQ(rennbahn::rennen(fall({4.0}, {}), {}).faktor, 1.0);
  EXPECT_EQ(rennbahn::rennen(fall({20.0}, {}), {}).faktor, 2.5);
  EXPECT_EQ(rennbahn::rennen(fall({}, {}), {}).laengste, 1.0);
  EXPECT_EQ(rennbahn::rennenText(1.0).substr(0, 13), "In Echtzeit. ");
  EXPECT_EQ(rennbahn::rennenText(1.05).substr(0, 13), "In Echtzeit. ");
  EXPECT_EQ(rennbahn::rennenText(2.5),
            "Im Zeitraffer, 2-fach schneller abgespielt. Gemessen wurden die Simulatoren einzeln nacheinander; hier "
            "laufen sie nebeneinander, jeder in seiner gemessenen Zeit für einen Lauf.");
}

// A competitor time no measurement gives (held in memory, never read through a report) has no bar and
// reads as the report reads it; a replay of a library time no integer holds says its factor in digits.
TEST(Rennbahn, TimesNoMeasurementGivesHaveNoBarAndBoundedTexts) {
  const plattform::Zeitpunkt jetzt = plattform::jetzt();
  for (const double roh : {1e-9, 5e-324, 1e300, -1.0}) {
    const TempoFall f = fall({2.0}, {1.0}, {{"aer", Zeit{roh, false, std::nullopt}}});
    const auto b = rennbahn::bahnen(f, {kAer}, false);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], (Bahn{"aer", "Qiskit Aer 0.15", false, std::nullopt, false, "lief nicht durch"})) << roh;
    const auto z = rennbahn::live(f, {kAer}, std::nullopt, jetzt);
    ASSERT_TRUE(z);
    EXPECT_EQ((*z)[2].text, "–") << roh;
    EXPECT_EQ((*z)[2].anteil, 0) << roh;
    EXPECT_DOUBLE_EQ((*z)[0].anteil, 0.25) << roh;  // the library alone sets the scale
    EXPECT_EQ(rennbahn::rennen(f, {kAer}).bahnen.size(), 2u) << roh;
  }
  const std::string t = rennbahn::rennenText(1e300 * 0.125);
  ASSERT_EQ(t.rfind("Im Zeitraffer, 125", 0), 0u) << t.substr(0, 40);
  EXPECT_EQ(t.find("-fach"), 15u + 300u);  // 1.25e299: 300 digits
}

TEST(Rennbahn, ShownCaseOfAReport) {
  TempoBericht b;
  EXPECT_EQ(rennbahn::gezeigt(b, ""), nullptr);
  b.faelle = {fall({1}, {}), fall({2}, {})};
  b.faelle[0].fall = "A";
  b.faelle[1].fall = "B";
  EXPECT_EQ(rennbahn::gezeigt(b, "A")->fall, "A");
  EXPECT_EQ(rennbahn::gezeigt(b, "")->fall, "B");
  EXPECT_EQ(rennbahn::gezeigt(b, "C")->fall, "B");
}

}  // namespace
