/*
 * Checks werteBell and bellFall on made cosine series whose heights and phases are known, so the
 * expected numbers follow from the input. bellReihe builds the measured points, and bellDatei
 * builds a computed file with a single case. Both go into werteBell together with the detuning
 * setting, and the tests read the returned JSON by key. The sentences are compared word for word,
 * so a changed text in the evaluation must be changed here too.
 */
#include "labor/auswertung_bell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "labor/auswertung_testhilfe.h"

namespace auswertung {
namespace {

using test::gitter;

// Both series at `kHz` over the waits `t`, with heights and phases (degrees) of their own.
Punkte bellReihe(const std::vector<double>& t, double kHz, double hubMit, double phaseMit, double hubOhne,
                 double phaseOhne, double s = 0.002) {
  // The level 0.9 is common to both series and must drop out of the fit. It has no influence on
  // the heights or the shift that the tests expect.
  Punkte p;
  for (double x : t) {
    // kHz times µs is a thousandth of a turn, hence the division by 1000: at 0.5 kHz a wait of
    // 2000 µs gives one full turn, a = 2π.
    const double a = 2 * M_PI * kHz * x / 1000;
    // The heights run from trough to crest, so half of each is the cosine's amplitude: a height of
    // 0.06 swings between 0.87 and 0.93.
    p.push_back({{"t", x},
                 {"v", 0.9 + hubMit / 2 * std::cos(a + phaseMit * M_PI / 180)},
                 {"v_ohne", 0.9 + hubOhne / 2 * std::cos(a + phaseOhne * M_PI / 180)},
                 {"s", s}});
  }
  return p;
}

// The heights are fractions like the measured ones, and the phase may be negative. The case name
// must equal what bellFall makes of the detuning, otherwise the lookup finds no case.
nlohmann::json bellDatei(const std::string& fall, double phase, double hubMit, double hubOhne) {
  return {{"faelle", {{fall, {{"phasenabstand_grad", phase}, {"hub_mit", hubMit}, {"hub_ohne", hubOhne}}}}}};
}

// The key has to match the text in the data file exactly. The last value shows that nothing is
// rounded: 0.1 + 0.2 is not the double nearest to 0.3, so its shortest exact text has 17 decimals.
TEST(WerteBell, CaseKeys) {
  EXPECT_EQ(bellFall(2), "voll|2");
  EXPECT_EQ(bellFall(1), "voll|1");
  EXPECT_EQ(bellFall(0.5), "voll|0.5");
  EXPECT_EQ(bellFall(0.75), "voll|0.75");
  EXPECT_EQ(bellFall(0.1 + 0.2), "voll|0.30000000000000004");
}

TEST(WerteBell, WholePeriodsOfTheDetuning) {
  // 0 … 3800 µs in steps of 200 µs at 0.5 kHz: span + step = 4000 µs, two periods, all 20 points; the fit
  // of exactly two periods gives the made heights and shift.
  const auto t = gitter(0, 3800, 20);
  // The shift is the difference of the two phases, 30 − (−20) = 50 degrees. Without a computed
  // file the result holds the finding but no verdict.
  const auto e = werteBell(bellReihe(t, 0.5, 0.06, 30, 0.08, -20), {{"verstimmung_kHz", 0.5}}, std::nullopt);
  EXPECT_EQ(e["schwingungen"], 2);
  EXPECT_NEAR(e["hub_mit"].get<double>(), 0.06, 1e-12);
  EXPECT_NEAR(e["hub_ohne"].get<double>(), 0.08, 1e-12);
  EXPECT_NEAR(e["verschiebung_grad"].get<double>(), 50, 1e-9);
  EXPECT_EQ(e["gefunden"], true);
  EXPECT_EQ(e["satz"], "Mit Verschränkung schwingt das Leuchten um 50 Grad verschoben gegen den Vergleich. Der Hub "
                       "ist 6,0 % statt 8,0 % ohne.");
  EXPECT_FALSE(e.contains("urteil"));

  // 0.2 kHz: a period of 5000 µs, longer than the series.
  const auto kurz = werteBell(bellReihe(t, 0.2, 0.06, 30, 0.08, -20), {{"verstimmung_kHz", 0.2}}, std::nullopt);
  // The series covers 3800 + 200 = 4000 µs, less than the 5000 µs of one turn. No height may be
  // reported then, because a fit over part of a turn would mix the mean level into it, but the
  // noise is still given.
  EXPECT_EQ(kurz["gefunden"], false);
  EXPECT_EQ(kurz["satz"], "Zu kurz gemessen: Eine Schwingung dauert 5000 µs. Die längste Wartezeit muss mindestens so "
                          "lang sein.");
  EXPECT_FALSE(kurz.contains("hub_mit"));
  EXPECT_TRUE(kurz["rauschen"].is_number());

  // 0 … 3000 µs in 61 points at 0.5 kHz: one whole period ends at 2000 µs; the window stops before it.
  const auto t61 = gitter(0, 3000, 61);
  // The step is 50 µs, so the series covers 3050 µs, or 1.525 turns, of which one is whole. The
  // point at 2000 µs has the same phase as the one at 0; counting both would upset the even
  // weighting of the turn and miss the tolerance of 1e-12.
  const auto e61 = werteBell(bellReihe(t61, 0.5, 0.06, 10, 0.06, 10), {{"verstimmung_kHz", 0.5}}, std::nullopt);
  EXPECT_EQ(e61["schwingungen"], 1);
  EXPECT_NEAR(e61["hub_mit"].get<double>(), 0.06, 1e-12);
  EXPECT_NEAR(e61["verschiebung_grad"].get<double>(), 0, 1e-9);
}

// The raw difference of two phases can reach 340 degrees, while the shift is reported without sign
// and by the shorter way round. For 170 and −170 the difference is 340, which folds to 360 − 340 =
// 20; 45 and 100 give −55, reported as 55. A difference of exactly 180 must stay 180 and not
// become 0.
TEST(WerteBell, ShiftIsFoldedIntoZeroTo180) {
  struct Fall {
    double mit, ohne, verschiebung;
  };
  const auto t = gitter(0, 3800, 20);
  for (const Fall& f : {Fall{170, -170, 20}, Fall{-170, 170, 20}, Fall{90, -90, 180}, Fall{0, 0, 0}, Fall{45, 100, 55}}) {
    const auto e = werteBell(bellReihe(t, 0.5, 0.06, f.mit, 0.06, f.ohne), {{"verstimmung_kHz", 0.5}}, std::nullopt);
    EXPECT_NEAR(e["verschiebung_grad"].get<double>(), f.verschiebung, 1e-9) << f.mit << " " << f.ohne;
  }
}

TEST(WerteBell, VerdictAgainstTheComputedCase) {
  const auto t = gitter(0, 3800, 20);
  // The measured side stays fixed for all cases: a shift of 150 degrees and a height ratio of 0.06
  // / 0.08 = 0.75. Only the computed file changes.
  const auto punkte = bellReihe(t, 0.5, 0.06, 150, 0.08, 0);
  struct Fall {
    const char* name;
    nlohmann::json datei;
    const char* urteil;
    const char* zweiter;
  };
  // Against 150 degrees and 0.75 the first case is 25 degrees and about 0.04 off, as 0.05 / 0.07
  // is 0.714. The third misses by 40 degrees with an equal ratio. The fourth has the right phase
  // but a ratio of 1.33, which is 0.58 away. In the last one the height without entanglement is 0,
  // so no usable ratio exists and the verdict must not be a match.
  const Fall faelle[] = {
      {"within 30 degrees and 0.25 in the ratio", bellDatei("voll|0.5", 175, 0.05, 0.07), "im_band",
       "Das passt zur Rechnung (175 Grad). Die zwei Zweige hingen zusammen, also war der Zustand dazwischen "
       "verschränkt, soweit diese Messung das zeigen kann."},
      {"a negative computed phase compares by its size", bellDatei("voll|0.5", -160, 0.06, 0.08), "im_band",
       "Das passt zur Rechnung (160 Grad). Die zwei Zweige hingen zusammen, also war der Zustand dazwischen "
       "verschränkt, soweit diese Messung das zeigen kann."},
      {"phase too far", bellDatei("voll|0.5", 110, 0.06, 0.08), "anders",
       "Gerechnet waren 110 Grad und ein Hub von 6,0 % statt 8,0 %. Mikrowelle, Pi-Puls und Kernlinie prüfen."},
      {"ratio too far", bellDatei("voll|0.5", 150, 0.08, 0.06), "anders",
       "Gerechnet waren 150 Grad und ein Hub von 8,0 % statt 6,0 %. Mikrowelle, Pi-Puls und Kernlinie prüfen."},
      {"a zero computed height", bellDatei("voll|0.5", 150, 0.06, 0), "anders",
       "Gerechnet waren 150 Grad und ein Hub von 6,0 % statt 0,0 %. Mikrowelle, Pi-Puls und Kernlinie prüfen."},
  };
  const std::string erster = "Mit Verschränkung schwingt das Leuchten um 150 Grad verschoben gegen den Vergleich. Der "
                             "Hub ist 6,0 % statt 8,0 % ohne.";
  for (const Fall& fall : faelle) {
    const auto e = werteBell(punkte, {{"verstimmung_kHz", 0.5}}, fall.datei);
    EXPECT_EQ(e["urteil"], fall.urteil) << fall.name;
    EXPECT_EQ(e["satz"], erster + " " + fall.zweiter) << fall.name;
    // The computed phase is handed on as its absolute value, so −160 in the file appears as 160
    // and can be compared with the measured shift, which has no sign.
    EXPECT_EQ(e["rechnung"]["verschiebung_grad"], std::fabs(fall.datei["faelle"]["voll|0.5"]["phasenabstand_grad"].get<double>()));
  }
  // No case for this detuning, or a case without a phase: the finding alone.
  for (const nlohmann::json& datei : {bellDatei("voll|1", 150, 0.06, 0.08),
                                      nlohmann::json{{"faelle", {{"voll|0.5", {{"phasenabstand_grad", "150"}}}}}},
                                      nlohmann::json{{"faelle", 3}}}) {
    // The second file holds the phase as text and the third has a number where the cases belong.
    // Both must behave like a missing case, without an exception and without a half-filled
    // comparison.
    const auto e = werteBell(punkte, {{"verstimmung_kHz", 0.5}}, datei);
    EXPECT_EQ(e["satz"], erster);
    EXPECT_FALSE(e.contains("rechnung"));
    EXPECT_FALSE(e.contains("urteil"));
  }
}

// One series swings with 0.06 and the other is flat. A flat series has no meaningful phase, so
// there is no shift to report and the whole run counts as not found, although a computed case is
// at hand. The tolerance on the height allows for rounding in the mean.
TEST(WerteBell, ZeroMeasuredHeightIsNoOscillation) {
  const auto t = gitter(0, 3800, 20);
  const auto e = werteBell(bellReihe(t, 0.5, 0.06, 0, 0, 0), {{"verstimmung_kHz", 0.5}}, bellDatei("voll|0.5", 0, 1, 1));
  EXPECT_EQ(e["gefunden"], false);
  EXPECT_EQ(e["satz"], "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen oder prüfen, ob Radiowelle und Mikrowelle "
                       "ankommen.");
  EXPECT_NEAR(e["hub_ohne"].get<double>(), 0, 1e-15);
}

}  // namespace
}  // namespace auswertung
