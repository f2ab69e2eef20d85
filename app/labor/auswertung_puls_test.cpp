#include "labor/auswertung_puls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "labor/auswertung_testhilfe.h"

namespace auswertung {
namespace {

// The next noise above `s` that makes five times the noise exceed `wert`.
double ueber(double s, double wert) {
  while (5 * s <= wert) s = std::nextafter(s, 1.0);
  return s;
}

using test::gitter;
using test::punkte;

const nlohmann::json kRabi = {{"versuch", "rabi"}, {"stufe", 2}};
// The computed half turn of 0.52 µs at 26 dBm (step 2).
const nlohmann::json kQubit = {{"rabi", {{"26", {{"halbe_drehung_us", 0.52}, {"kontrast", {0.0, 0.12, 0.3, 0.2}}}}}}};

// A Rabi series over 0 … 0.8 µs in steps of 0.02 µs whose light is lowest at `haelfte` µs.
Punkte rabiReihe(double haelfte, double s = 0.001) {
  const auto t = gitter(0, 0.8, 41);
  std::vector<double> v;
  for (double x : t) v.push_back(1 - 0.15 * (1 - std::cos(M_PI * x / haelfte)));
  return punkte("t", t, v, s);
}

TEST(WertePuls, RabiTakesTheFirstInnerMinimum) {
  // Smoothed: a first minimum at index 4, a deeper one at index 9.
  const std::vector<double> v{1, 0.9, 0.8, 0.7, 0.6, 0.7, 0.8, 0.5, 0.3, 0.2, 0.3, 0.5};
  const auto t = gitter(0, 1.1, 12);
  const auto e = wertePuls(punkte("t", t, v, 0.01), kRabi, std::nullopt);
  EXPECT_EQ(e["halbe_drehung_us"], t[4]);
  EXPECT_NEAR(e["kontrast"].get<double>(), 1 - 2.0 / 3, 1e-12);
  EXPECT_EQ(e["gefunden"], true);
  // Without the data file only the finding.
  EXPECT_EQ(e["satz"], "Das Qubit steht nach 0,40 µs auf dem Kopf, das Leuchten ist dort 33,3 % schwächer.");
  EXPECT_FALSE(e.contains("rechnung"));
  EXPECT_FALSE(e.contains("urteil"));

  // Falling only: the lowest point, which is the last.
  const std::vector<double> fallend{1, 0.95, 0.9, 0.85, 0.8, 0.75, 0.7, 0.65, 0.6, 0.55};
  const auto f = wertePuls(punkte("t", gitter(0, 0.9, 10), fallend, 0.01), kRabi, std::nullopt);
  EXPECT_DOUBLE_EQ(f["halbe_drehung_us"].get<double>(), 0.9);
}

TEST(WertePuls, RabiVerdictAgainstTheComputedHalfTurn) {
  struct Fall {
    double gemessen;
    const char* urteil;
    const char* zweiter;
  };
  // Computed 0.52 µs, step 0.02 µs: tolerance max(0.04, 0.052) = 0.052 µs.
  const Fall faelle[] = {
      {0.54, "im_band", "Das passt zur Rechnung."},
      {0.60, "langsamer", "Gerechnet waren 0,52 µs: Am Stein kommt weniger Mikrowelle an."},
      {0.44, "schneller", "Gerechnet waren 0,52 µs: Am Stein kommt mehr Mikrowelle an."},
  };
  for (const Fall& fall : faelle) {
    const auto e = wertePuls(rabiReihe(fall.gemessen), kRabi, kQubit);
    ASSERT_NEAR(e["halbe_drehung_us"].get<double>(), fall.gemessen, 1e-9);
    EXPECT_EQ(e["urteil"], fall.urteil);
    EXPECT_EQ(e["rechnung"], (nlohmann::json{{"halbe_drehung_us", 0.52}, {"kontrast", 0.3}}));
    EXPECT_EQ(e["satz"], "Das Qubit steht nach " + fixed_comma(fall.gemessen, 2) + " µs auf dem Kopf, das Leuchten ist dort " +
                             fixed_comma(e["kontrast"].get<double>() * 100, 1) + " % schwächer. " + fall.zweiter);
  }
  // Step 1 looks under "23", which the file lacks: no comparison.
  EXPECT_FALSE(wertePuls(rabiReihe(0.54), {{"versuch", "rabi"}, {"stufe", 1}}, kQubit).contains("urteil"));
}

TEST(WertePuls, RabiContrastExactlyFiveTimesTheNoiseCounts) {
  const double kontrast = wertePuls(rabiReihe(0.5), kRabi, std::nullopt)["kontrast"];
  double s = kontrast / 5;
  while (5 * s > kontrast) s = std::nextafter(s, 0.0);
  while (5 * s < kontrast) s = ueber(s, kontrast);
  ASSERT_EQ(5 * s, kontrast);
  EXPECT_EQ(wertePuls(rabiReihe(0.5, s), kRabi, std::nullopt)["gefunden"], true);
  const auto e = wertePuls(rabiReihe(0.5, ueber(s, kontrast)), kRabi, std::nullopt);
  EXPECT_EQ(e["gefunden"], false);
  EXPECT_EQ(e["satz"], "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen oder prüfen, ob die Mikrowelle ankommt.");
  // The finding stays in the result.
  EXPECT_TRUE(e["halbe_drehung_us"].is_number());
  EXPECT_TRUE(e["kontrast"].is_number());
}

// Ramsey fringes at `f` MHz over 10 µs (whole periods for every f on the 0.1 MHz grid).
Punkte ramseyReihe(double f, double s = 0.002) {
  const auto t = gitter(0, 9.98, 500);
  std::vector<double> v;
  for (double x : t) v.push_back(0.9 + 0.05 * std::cos(2 * M_PI * f * x));
  return punkte("t", t, v, s);
}

TEST(WertePuls, RamseyFrequencyAndVerdict) {
  struct Fall {
    double schwingt, eingestellt;
    const char* urteil;
  };
  const Fall faelle[] = {{2.0, 2, "im_band"}, {2.3, 2, "anders"}, {2.3, 0, "im_band"}, {1.0, 1, "im_band"}};
  for (const Fall& fall : faelle) {
    const auto e = wertePuls(ramseyReihe(fall.schwingt), {{"versuch", "ramsey"}, {"verstimmung_MHz", fall.eingestellt}},
                             std::nullopt);
    EXPECT_NEAR(e["schwingung_MHz"].get<double>(), fall.schwingt, 1e-9);
    EXPECT_EQ(e["urteil"], fall.urteil) << fall.schwingt;
    EXPECT_EQ(e["satz"], "Das Leuchten schwingt mit " + fixed_comma(fall.schwingt, 2) + " MHz. Eingestellt waren " +
                             fixed_comma(fall.eingestellt, 0) +
                             " MHz neben der Linie. Die Schwingung klingt nach etwa einer Mikrosekunde ab: Das ist "
                             "die Linienbreite des Steins (T2*).");
  }
  // Without a visible oscillation: the frequency and height stay, "gefunden" false.
  const auto still = wertePuls(ramseyReihe(2.0, 2), {{"versuch", "ramsey"}}, std::nullopt);
  EXPECT_EQ(still["gefunden"], false);
  EXPECT_EQ(still["satz"], "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen.");
  EXPECT_TRUE(still["hub"].is_number());
  EXPECT_FALSE(still.contains("urteil"));
}

TEST(WertePuls, RamseySpectrumAgreesWithNumpy) {
  const auto ref = test::numpy("ramsey");
  if (!ref) GTEST_SKIP() << "numpy not importable by /usr/bin/python3";
  const Punkte p((*ref)["punkte"].begin(), (*ref)["punkte"].end());
  const auto e = wertePuls(p, {{"versuch", "ramsey"}, {"verstimmung_MHz", 2}}, std::nullopt);
  EXPECT_NEAR(e["schwingung_MHz"].get<double>(), (*ref)["schwingung_MHz"].get<double>(), 1e-12);
  EXPECT_NEAR(e["hub"].get<double>(), (*ref)["hub"].get<double>(), 1e-12);
  EXPECT_EQ(e["gefunden"], true);
}

TEST(WertePuls, EchoHalfLevelCrossing) {
  const auto t = gitter(0, 200, 41);
  std::vector<double> v;
  for (double x : t) v.push_back(0.8 + 0.1 * std::exp(-x / 50));
  // Any name but "rabi" and "ramsey" is the echo, the empty one too.
  for (const nlohmann::json& einst :
       {nlohmann::json{{"versuch", "echo"}}, nlohmann::json{{"versuch", ""}}, nlohmann::json{{"versuch", 7}}}) {
    const auto e = wertePuls(punkte("t", t, v, 0.002), einst, std::nullopt);
    EXPECT_EQ(e["versuch"], einst["versuch"].is_string() ? einst["versuch"] : nlohmann::json(""));
    EXPECT_EQ(e["gefunden"], true);
    // Smoothed, the light first reaches the half level (≈ 0.849) at 40 µs.
    EXPECT_EQ(e["halbwert_us"], 40.0);
    EXPECT_EQ(e["satz"], "Das Echo ist nach 40 µs zur Hälfte verblasst. So lange hält das Qubit seine Phase, wenn ein "
                         "Umkehrpuls die Linienbreite des Steins zurückholt.");
  }
  // Equal first and last smoothed values: index 0, and nothing to see.
  const auto flach = wertePuls(punkte("t", t, std::vector<double>(41, 0.9), 0.002), {}, std::nullopt);
  EXPECT_EQ(flach["halbwert_us"], 0.0);
  EXPECT_EQ(flach["anfang"], flach["ende"]);
  EXPECT_EQ(flach["gefunden"], false);
  EXPECT_EQ(flach["satz"], "Kein Abklingen zu erkennen. Längere Zeiten oder mehr Schusspaare nehmen.");
}

}  // namespace
}  // namespace auswertung
