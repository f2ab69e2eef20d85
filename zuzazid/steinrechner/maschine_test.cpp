/*
 * Checks the job machine through its public commands, without the program around it. Reports go
 * into a fresh record list and are read back as JSON, while states are compared through
 * als_labor(), which gives lab and dark states the same form. Exact comparison is used where a
 * value is a copy or comes from the same calculation, a tolerance where rounding may differ.
 */
#include "zuzazid/steinrechner/maschine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "zuzazid/modell.h"

namespace steinrechner {
namespace {

// Runs reporting calls on a fresh Bericht and returns its records.
template <class F>
nlohmann::json bericht(F f) {
  Bericht b(Bericht::Uhr::now());
  f(b);
  return nlohmann::json::parse(b.dokument(1))["ergebnisse"];
}

void erwarte_fehler(const std::function<void()>& f, const std::string& meldung) {
  try {
    f();
    FAIL() << "no error, expected " << meldung;
  } catch (const std::exception& e) {
    // Compares the text itself, because one side is a std::string, so a reworded message fails
    // here.
    EXPECT_EQ(e.what(), meldung);
  }
}

TEST(Maschine, LaserOfDurationZeroAndReportsDoNotMoveTheState) {
  Maschine m(1);
  m.start(Maschine::Start::kStationaer);
  const Vektor vorher = m.als_labor();
  m.laser(0);
  EXPECT_EQ(m.als_labor(), vorher);
  const auto r = bericht([&](Bericht& b) {
    m.lies(b, 0.3, 0.01);
    // The second call is answered from the cached functional and has to give the same bits as the
    // first.
    m.lies(b, 0.3, 0.01);
    m.leuchtkurve(b, 0.01, 5);
    m.leuchtkurve(b, 0.01, 5);
    m.zustand(b, true);
    m.zustand(b, true);
  });
  EXPECT_EQ(r[0]["photonen"], r[1]["photonen"]);
  EXPECT_EQ(r[2]["rate"], r[3]["rate"]);
  EXPECT_EQ(r[4]["gg"], r[5]["gg"]);
  EXPECT_EQ(m.als_labor(), vorher);
}

TEST(Maschine, ReadoutIsTheTrapezoidRuleOfTheEmission) {
  Maschine m(1);
  m.start(Maschine::Start::kRein, 'e', 1, 1);
  const double rate0 = 67.4;
  const auto r = bericht([&](Bericht& b) {
    m.lies(b, 0, 0.02);       // N = 0: half a step times the rate now
    m.lies(b, 0.02, 0.02);    // N = 1: half a step times (now + after one step)
    m.leuchtkurve(b, 0.02, 2);
  });
  // The whole population sits in one excited level, so the rate now is 67.4 and half a step gives
  // 0.5 * 0.02 * 67.4 = 0.674.
  EXPECT_DOUBLE_EQ(r[0]["photonen"].get<double>(), 0.5 * 0.02 * rate0);
  const double danach = r[2]["rate"][1];
  EXPECT_EQ(r[2]["rate"][0], rate0);
  EXPECT_NEAR(r[1]["photonen"].get<double>(), 0.5 * 0.02 * (rate0 + danach), 1e-14);
  EXPECT_LT(danach, rate0);
}

TEST(Maschine, StoreAndFetchAroundAPulse) {
  Maschine m(2);
  m.wert("feld_G", 300);
  m.start(Maschine::Start::kStationaer);
  // The steady state under laser keeps population outside the ground levels, so a pulse is refused
  // until dunkel(10) has let it decay.
  erwarte_fehler([&] { m.puls({0.1, 2000, 3, 0, 0, 0, 0}); },
                 "angeregter Zustand oder Singulett noch besetzt: erst DUNKEL abwarten");
  m.dunkel(10);
  m.mittel(1.0, 5, 0);
  m.merke("a");
  const Vektor vorher = m.als_labor();
  m.puls({0.1, 2029.25, 3, 0, 0, 0, 0});
  EXPECT_EQ(m.modus(), Maschine::Modus::dunkel);
  EXPECT_EQ(m.proben_anzahl(), 5u);
  EXPECT_NE(m.als_labor(), vorher);
  m.merke("b");
  const Vektor gepulst = m.als_labor();
  m.hole("a");
  EXPECT_EQ(m.modus(), Maschine::Modus::labor);
  EXPECT_EQ(m.als_labor(), vorher);
  // Fetching again shows that the first fetch did not use the snapshot up.
  m.hole("a");
  EXPECT_EQ(m.als_labor(), vorher);
  // A value change keeps snapshots; fetching a dark one rebuilds samples from the new values.
  m.wert("T2e_gs", 50);
  m.hole("b");
  EXPECT_EQ(m.als_labor(), gepulst);
  m.puls({0.1, 2029.25, 3, 0, 0, 0, 0});
  // MITTEL in dark mode averages back into a lab state and drops the dark snapshots.
  m.mittel(0, 1, 0);
  EXPECT_EQ(m.modus(), Maschine::Modus::labor);
  erwarte_fehler([&] { m.hole("b"); }, "nichts gemerkt unter: b");
  m.hole("a");
  // START after a pulse discards the dark state.
  m.puls({0, 0, 0, 0, 0, 0, 0});
  m.start(Maschine::Start::kThermisch);
  const auto z = bericht([&](Bericht& b) { m.zustand(b, false); });
  EXPECT_EQ(z[0]["system"], "labor");
}

TEST(Maschine, DarkStateReportAndRenormalisedSplit) {
  Maschine m(1);
  m.mittel(2.0, 3, 0.1);
  m.start(Maschine::Start::kThermisch);
  // Duration 0 only splits the state: three samples requested with a field spread of 0.1 become
  // 21, and their weighted mean must give back 1/9 per level.
  m.puls({0, 0, 0, 0, 0, 0, 0});
  const auto z = bericht([&](Bericht& b) { m.zustand(b, true); });
  EXPECT_EQ(z[0]["system"], "dunkel");
  EXPECT_EQ(z[0]["proben"], 21);
  EXPECT_EQ(z[0]["besetzung"].size(), 9u);
  EXPECT_EQ(z[0]["gg"].size(), 81u);
  for (const auto& p : z[0]["besetzung"]) EXPECT_NEAR(p.get<double>(), 1.0 / 9, 1e-15);
}

TEST(Maschine, CurveUsesItsOwnParameters) {
  Maschine m(3);
  m.start(Maschine::Start::kThermisch);
  const Vektor vorher = m.als_labor();
  const auto r = bericht([&](Bericht& b) {
    m.kurve(b, "feld_G", 100, 100, 1);
    m.kurve(b, "feld_G", 0, 600, 4);
  });
  EXPECT_EQ(r[0]["werte"], nlohmann::json::array({100.0}));
  EXPECT_EQ(r[1]["werte"], nlohmann::json::array({0.0, 200.0, 400.0, 600.0}));
  EXPECT_EQ(r[1]["leuchten"].size(), 4u);
  EXPECT_EQ(r[1]["name"], "feld_G");
  EXPECT_EQ(m.als_labor(), vorher);
  EXPECT_EQ(m.aufbau().werte.feld_G, 0);
  // Same figures as a steady state of the machine itself at that field.
  m.wert("feld_G", 400);
  m.start(Maschine::Start::kStationaer);
  const auto z = bericht([&](Bericht& b) { m.zustand(b, false); });
  // Index 2 is the curve point at 400. Equal bits are expected, since curve and machine run the
  // same steady-state calculation with the same values.
  EXPECT_EQ(z[0]["kernspin_in_ms0"], r[1]["kernspin_in_ms0"][2]);
}

TEST(Maschine, TraceLossOfVeryLongEvolutionsIsAnError) {
  Maschine m(1);
  m.start(Maschine::Start::kThermisch);
  m.dunkel(1e4);  // long but sound
  erwarte_fehler([&] { m.dunkel(1e200); }, "Zeitentwicklung numerisch unbrauchbar: Dauer zu lang");
}

}  // namespace
}  // namespace steinrechner
