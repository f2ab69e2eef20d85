#include "labor/auswertung_kernrabi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "labor/auswertung_testhilfe.h"

namespace auswertung {
namespace {

using test::gitter;
using test::punkte;

// A nuclear Rabi oscillation of `kHz` over pulses 0 … `bis` µs, a full height of 0.04. The phase of −45
// degrees keeps the mirror frequency of the cosine and sine sums off the peak, so a series of two periods
// is found at its frequency; a series starting at its crest is found higher (see FewPeriodsFromTheCrest).
Punkte kernrabiReihe(double kHz, double bis, std::size_t n = 101, double s = 0.001, double phase = -M_PI / 4) {
  const auto t = gitter(0, bis, n);
  std::vector<double> v;
  for (double x : t) v.push_back(0.9 + 0.02 * std::cos(2 * M_PI * kHz * x / 1000 + phase));
  return punkte("t", t, v, s);
}

TEST(WerteKernrabi, CleanOscillationGivesTheExactSentence) {
  const auto e = werteKernrabi(kernrabiReihe(2.5, 800), {});
  EXPECT_NEAR(e["rabi_kHz"].get<double>(), 2.5, 0.005);
  EXPECT_NEAR(e["pi_us"].get<double>(), 200, 0.5);
  EXPECT_NEAR(e["rfhalb_us"].get<double>(), 100, 0.25);
  EXPECT_EQ(e["urteil"], "im_band");
  EXPECT_EQ(e["gefunden"], true);
  EXPECT_EQ(e["rechnung"], (nlohmann::json{{"pi_us", 200.0}, {"rabi_kHz", 2.5}}));
  EXPECT_EQ(e["satz"], "Die Radiowelle dreht den Kernspin mit 2,50 kHz. Der Pi-Puls dauert 200 µs, der Halbpuls 100 "
                       "µs. Das liegt im gerechneten Bereich von 0,75 bis 7,4 kHz. Kernlinie und Bell nehmen jetzt "
                       "diese Pulslänge.");
}

TEST(WerteKernrabi, VerdictBoundsAreWiderThanTheSentence) {
  struct Fall {
    double kHz, bis;
    std::size_t n;
    const char* urteil;
  };
  const Fall faelle[] = {{0.72, 3000, 151, "im_band"}, {7.9, 1000, 201, "im_band"}, {0.5, 3000, 151, "schwach"},
                         {11, 1000, 201, "stark"}};
  for (const Fall& fall : faelle) {
    const auto e = werteKernrabi(kernrabiReihe(fall.kHz, fall.bis, fall.n), {});
    EXPECT_NEAR(e["rabi_kHz"].get<double>(), fall.kHz, 0.02) << fall.kHz;
    EXPECT_EQ(e["urteil"], fall.urteil) << fall.kHz;
  }
  const auto schwach = werteKernrabi(kernrabiReihe(0.5, 3000, 151), {});
  EXPECT_NE(schwach["satz"].get<std::string>().find(" µs. Schwächer als gerechnet. Spule und Kabel prüfen, sonst den "
                                                    "Ausgang PGA der Signalquelle nehmen (SCHALTPLAN.md). Kernlinie und "
                                                    "Bell nehmen trotzdem diese Pulslänge."),
            std::string::npos);
  const auto stark = werteKernrabi(kernrabiReihe(11, 1000, 201), {});
  EXPECT_NE(stark["satz"].get<std::string>().find(" µs. Stärker als gerechnet. Ein Dämpfungsglied vor den Verstärker "
                                                  "setzen, damit der Widerstand an der Spule nicht zu warm wird. "
                                                  "Kernlinie und Bell nehmen trotzdem diese Pulslänge."),
            std::string::npos);
}

TEST(WerteKernrabi, PeaksOnTheFirstOrLastCandidateAreNotRefined) {
  // Far below the scan: the spectrum falls from 0.30 kHz on.
  const auto langsam = werteKernrabi(kernrabiReihe(0.05, 3000), {});
  EXPECT_EQ(langsam["rabi_kHz"], 30 * 0.01);
  // Far above it (sampled finely enough): it rises to 14.99 kHz.
  const auto schnell = werteKernrabi(kernrabiReihe(40, 100, 201), {});
  EXPECT_EQ(schnell["rabi_kHz"], 1499 * 0.01);
}

TEST(WerteKernrabi, SlowerThanTheSeriesIsLong) {
  // Pulses up to 300 µs at 2.5 kHz: one period (400 µs) is longer than 1.05 · 300 µs.
  const auto e = werteKernrabi(kernrabiReihe(2.5, 300, 61), {});
  EXPECT_EQ(e["gefunden"], false);
  const double f = e["rabi_kHz"];
  EXPECT_GT(1000 / f, 315);
  EXPECT_EQ(e["satz"], "Die Schwingung ist langsamer als die Messung lang: Pulse bis mindestens " + fixed_comma(1000 / f, 0) +
                           " µs messen.");
  EXPECT_TRUE(e["pi_us"].is_number());
  EXPECT_FALSE(e.contains("rechnung"));
}

TEST(WerteKernrabi, NoOscillationInTheNoise) {
  const auto e = werteKernrabi(kernrabiReihe(2.5, 800, 101, 0.1), {});
  EXPECT_EQ(e["gefunden"], false);
  EXPECT_EQ(e["satz"], "Keine Schwingung zu erkennen. Steht die Radiowelle auf der Kernlinie? Erst die Kernlinie "
                       "suchen, dann eichen.");
  EXPECT_NEAR(e["hub"].get<double>(), 0.04, 0.002);
  EXPECT_NEAR(e["rabi_kHz"].get<double>(), 2.5, 0.01);
}

TEST(WerteKernrabi, FewPeriodsFromTheCrest) {
  // The scan sums one cosine and one sine per frequency; with only two periods starting at the crest the
  // mirror frequency pulls the peak up (2.58 kHz), with 2.5 periods less, and with eight hardly.
  EXPECT_NEAR(werteKernrabi(kernrabiReihe(2.5, 800, 101, 0.001, 0), {})["rabi_kHz"].get<double>(), 2.5816, 1e-3);
  EXPECT_NEAR(werteKernrabi(kernrabiReihe(2.5, 1000, 101, 0.001, 0), {})["rabi_kHz"].get<double>(), 2.555, 1e-3);
  EXPECT_NEAR(werteKernrabi(kernrabiReihe(2.5, 3200, 201, 0.001, 0), {})["rabi_kHz"].get<double>(), 2.5, 0.01);
}

TEST(WerteKernrabi, SpectrumAgreesWithNumpy) {
  const auto ref = test::numpy("kernrabi");
  if (!ref) GTEST_SKIP() << "numpy not importable by /usr/bin/python3";
  const Punkte p((*ref)["punkte"].begin(), (*ref)["punkte"].end());
  const auto e = werteKernrabi(p, {});
  EXPECT_NEAR(e["rabi_kHz"].get<double>(), (*ref)["rabi_kHz"].get<double>(), 1e-9);
  EXPECT_NEAR(e["hub"].get<double>(), (*ref)["hub"].get<double>(), 1e-12);
  EXPECT_EQ(e["gefunden"], true);
}

}  // namespace
}  // namespace auswertung
