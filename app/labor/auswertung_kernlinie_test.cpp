/*
 * Checks the line search on a made dip of known place and depth. kernDatei plays the computed file
 * and kernReihe the measurement; both use the same curve, so the offset that fits best is the
 * place put in. The tests follow the evaluation's own order, from depth and noise limit through
 * offsets and verdicts to the choice of strength and unusable data. The last one compares the scan
 * with results obtained through numpy and is skipped when numpy is not available.
 */
#include "labor/auswertung_kernlinie.h"

#include <gtest/gtest.h>

#include <cmath>

#include "labor/auswertung_testhilfe.h"

namespace auswertung {
namespace {

// The next noise above `s` that makes five times the noise exceed `wert`.
double ueber(double s, double wert) {
  while (5 * s <= wert) s = std::nextafter(s, 1.0);
  // The result may be s itself if it already exceeds the limit. Otherwise it is the first double
  // that does, so the test sits directly at the edge of the comparison.
  return s;
}

using test::gitter;
using test::punkte;

// A computed dip of depth 0.08 and half width 2 kHz on a grid of ±30 kHz in steps of 0.25 kHz.
nlohmann::json kernDatei(double linieMHz = 5.0, double tiefe = 0.08) {
  // The curve has a fixed depth of 0.08, and the parameter tiefe changes just the stated number.
  // Tests can so move the verdict without touching the shape used for the fit.
  nlohmann::json leuchten = nlohmann::json::array();
  const auto x = gitter(-30, 30, 241);
  // At u = 2 the divisor is 2 and half the depth is left, 0.04. The full width is therefore the 4
  // kHz entered below as breite_kHz.
  for (double u : x) leuchten.push_back(1 - 0.08 / (1 + u * u / 4));
  return {{"kernlinie_MHz", linieMHz},
          {"verstimmung_kHz", x},
          {"staerken", {{"2.5", {{"leuchten", leuchten}, {"tiefe", tiefe}, {"breite_kHz", 4.0}}}}}};
}

// The light measured over ±`spanne` / 2 kHz with the line `mitte` kHz off and a depth of `tiefe`.
Punkte kernReihe(double mitte, double tiefe = 0.08, double spanne = 20, double s = 0.002) {
  // With the default span the 41 points run from −10 to 10 in steps of 0.5 kHz.
  const auto f = gitter(-spanne / 2, spanne / 2, 41);
  std::vector<double> v;
  for (double u : f) v.push_back(1 - tiefe / (1 + (u - mitte) * (u - mitte) / 4));
  return punkte("f", f, v, s);
}

TEST(WerteKernlinie, DepthFromTheEdgeLevels) {
  // The first three values average 1 and the last three 0.98, so the edge level is 0.99 and the
  // depth 0.99 − 0.9. The differing edges show that both ends are used.
  std::vector<double> v{1, 1, 1, 0.97, 0.94, 0.9, 0.93, 0.96, 0.98, 0.98, 0.98};
  const auto e = werteKernlinie(punkte("f", gitter(-10, 10, 11), v, 0.001), {}, kernDatei());
  EXPECT_NEAR(e["tiefe"].get<double>(), 0.09, 1e-12);
  EXPECT_EQ(e["versuch"], "kernlinie");
}

TEST(WerteKernlinie, DepthExactlyFiveTimesTheNoiseCounts) {
  const auto reihe = kernReihe(0);
  // The depth is taken from the evaluation itself and not set to 0.08: the curve has not quite
  // returned to 1 at ±10 kHz, so the edge level is lower and the depth comes to about 0.077.
  const double tiefe = werteKernlinie(reihe, {}, kernDatei())["tiefe"];
  // Dividing by 5 and multiplying again may miss the depth by a rounding step. The loops below
  // move s one double at a time until the product is exact.
  double s = tiefe / 5;
  while (5 * s > tiefe) s = std::nextafter(s, 0.0);
  while (5 * s < tiefe) s = ueber(s, tiefe);
  // Without exact equality the next two checks would not test the limit itself, so the test stops
  // here.
  ASSERT_EQ(5 * s, tiefe);
  EXPECT_EQ(werteKernlinie(kernReihe(0, 0.08, 20, s), {}, kernDatei())["gefunden"], true);
  // The smallest possible increase of the noise tips the result, which proves that equality still
  // counts as found.
  const auto e = werteKernlinie(kernReihe(0, 0.08, 20, ueber(s, tiefe)), {}, kernDatei());
  EXPECT_EQ(e["gefunden"], false);
  EXPECT_EQ(e["satz"], "Kein Einbruch zu erkennen. Breiter suchen, mehr Schusspaare nehmen oder prüfen, ob die "
                       "Radiowelle an der Spule ankommt.");
  EXPECT_FALSE(e.contains("mitte_kHz"));
}

TEST(WerteKernlinie, OffsetsOverTheMargin) {
  // Grid ±30 kHz, measured ±10 kHz: a margin of 20 kHz, 2001 offsets.
  const auto o = kernlinienVersaetze(20);
  ASSERT_EQ(o.size(), 2001u);
  EXPECT_EQ(o.front(), -20);
  EXPECT_NEAR(o[1000], 0, 1e-12);
  EXPECT_NEAR(o.back(), 20, 1e-12);
  // With no margin the shape can still be compared in its unshifted place.
  EXPECT_EQ(kernlinienVersaetze(0).size(), 1u);
  // 2 · 0.015 / 0.02 = 1.5 rounds half away from zero: two steps.
  EXPECT_EQ(kernlinienVersaetze(0.015).size(), 3u);
  // A negative margin means that the measurement reaches beyond the grid.
  EXPECT_TRUE(kernlinienVersaetze(-0.01).empty());
}

TEST(WerteKernlinie, FindsTheLineAndJudgesIt) {
  struct Fall {
    double mitte, gerechnet;
    const char* urteil;
    const char* zweiter;
  };
  // All three places are multiples of 0.02 kHz and so are among the offsets tried, which permits
  // the tight tolerance. For −0.6 the stated 0.2 requires at least 0.1, and the measured depth is
  // below that. For 8 the limit is 0.75 · 10 = 7.5 kHz, so the edge verdict applies.
  const Fall faelle[] = {
      {1.3, 0.08, "im_band", "Die Tiefe passt zur Rechnung (8,0 %). Bell nimmt jetzt diese Linie."},
      {-0.6, 0.2, "anders",
       "Gerechnet waren 20,0 %. Pi-Puls der Mikrowelle und Stärke der Radiowelle prüfen. Bell nimmt trotzdem diese "
       "Linie."},
      {8, 0.08, "rand", "Die Linie liegt am Rand der Suche. Breiter suchen, damit sie sicher in der Mitte liegt."},
  };
  for (const Fall& fall : faelle) {
    const auto e = werteKernlinie(kernReihe(fall.mitte), {{"staerke_kHz", 2.5}}, kernDatei(5.0, fall.gerechnet));
    ASSERT_EQ(e["gefunden"], true);
    EXPECT_NEAR(e["mitte_kHz"].get<double>(), fall.mitte, 1e-9);
    EXPECT_NEAR(e["kernlinie_MHz"].get<double>(), 5.0 + fall.mitte / 1000, 1e-12);
    EXPECT_EQ(e["urteil"], fall.urteil);
    EXPECT_EQ(e["rechnung"], (nlohmann::json{{"tiefe", fall.gerechnet}, {"breite_kHz", 4.0}}));
    // The measured depth is read back from the result, because the edge levels shift with the
    // place of the line and it is not the 0.08 put in.
    const double tiefe = e["tiefe"];
    EXPECT_EQ(e["satz"], "Die Kernlinie liegt bei " + fixed_comma((5.0 + fall.mitte / 1000) * 1000, 2) + " kHz, " +
                             fixed_comma(fall.mitte, 2) + " kHz neben der Rechnung. Der Einbruch ist " + fixed_comma(tiefe * 100, 1) +
                             " % tief. " + fall.zweiter);
  }
  // The line written in kHz.
  const auto e = werteKernlinie(kernReihe(0), {}, kernDatei(5.12345));
  EXPECT_EQ(e["satz"].get<std::string>().substr(0, 58), "Die Kernlinie liegt bei 5123,45 kHz, 0,00 kHz neben der Re");
}

TEST(WerteKernlinie, HalfTheComputedDepthIsStillInTheBand) {
  const auto reihe = kernReihe(0.5);
  // Doubling a double is exact, so half of 2 · d is d again and meets the lower limit with
  // equality. The next larger double already lies outside. The last check takes the upper limit, a
  // depth of 1.5 times the computed one.
  const double d = werteKernlinie(reihe, {}, kernDatei())["tiefe"];
  EXPECT_EQ(werteKernlinie(reihe, {}, kernDatei(5, 2 * d))["urteil"], "im_band");
  EXPECT_EQ(werteKernlinie(reihe, {}, kernDatei(5, std::nextafter(2 * d, 1.0)))["urteil"], "anders");
  EXPECT_EQ(werteKernlinie(reihe, {}, kernDatei(5, d / 1.5))["urteil"], "im_band");
}

TEST(WerteKernlinie, NearestStrength) {
  auto kern = kernDatei();
  // The second strength has the same shape and differs in its stated depth, which shows in the
  // result which entry was chosen.
  kern["staerken"]["5"] = kern["staerken"]["2.5"];
  kern["staerken"]["5"]["tiefe"] = 0.05;
  kern["staerken"]["stark"] = {{"tiefe", 1}};  // not a number: counts as strength 0
  const auto reihe = kernReihe(0);
  // 4 is 1 away from 5 and 1.5 away from 2.5, so the entry with 0.05 is taken. 3 is nearer to 2.5.
  EXPECT_EQ(werteKernlinie(reihe, {{"staerke_kHz", 4}}, kern)["rechnung"]["tiefe"], 0.05);
  EXPECT_EQ(werteKernlinie(reihe, {{"staerke_kHz", 3}}, kern)["rechnung"]["tiefe"], 0.08);
  // Equally near 2.5 and 5: the key met first (in key order "2.5") stays.
  EXPECT_EQ(werteKernlinie(reihe, {{"staerke_kHz", 3.75}}, kern)["rechnung"]["tiefe"], 0.08);
  // Strength 0 is nearest to the key that is no number; its entry has no shape.
  EXPECT_EQ(werteKernlinie(reihe, {}, kern)["gefunden"], false);
}

TEST(WerteKernlinie, UnusableComputationFindsNothing) {
  const std::string passtNicht =
      "Die Rechnung passt nicht zu dieser Suche: Der gerechnete Verlauf der Kernlinie fehlt oder reicht nicht über "
      "die gemessenen Verstimmungen hinaus.";
  struct Fall {
    const char* name;
    nlohmann::json kern;
    double spanne;
  };
  // Each case starts from a fresh usable file and spoils one thing, so a failure points to that
  // one condition.
  auto kern = [](auto aendern) {
    nlohmann::json k = kernDatei();
    aendern(k);
    return k;
  };
  // Setting the first grid value to 30 makes the first step negative. Erasing index 240 takes the
  // last of 241 light values. A span of 64 kHz measures to ±32 kHz, beyond the grid's 30, for a
  // margin of −2.
  const Fall faelle[] = {
      {"one grid value", kern([](auto& k) { k["verstimmung_kHz"] = {0.0}; }), 20},
      {"no grid", kern([](auto& k) { k.erase("verstimmung_kHz"); }), 20},
      {"first step zero", kern([](auto& k) { k["verstimmung_kHz"][1] = -30.0; }), 20},
      {"falling grid", kern([](auto& k) { k["verstimmung_kHz"][0] = 30.0; }), 20},
      {"light shorter than the grid", kern([](auto& k) { k["staerken"]["2.5"]["leuchten"].erase(240); }), 20},
      {"no strengths", kern([](auto& k) { k["staerken"] = nlohmann::json::object(); }), 20},
      {"strengths not an object", kern([](auto& k) { k["staerken"] = 2.5; }), 20},
      {"entry not an object", kern([](auto& k) { k["staerken"]["2.5"] = 1; }), 20},
      {"no data at all", nlohmann::json::object(), 20},
      {"measured beyond the grid", kernDatei(), 64},
  };
  for (const Fall& fall : faelle) {
    const auto e = werteKernlinie(kernReihe(0, 0.08, fall.spanne), {{"staerke_kHz", 2.5}}, fall.kern);
    EXPECT_EQ(e["gefunden"], false) << fall.name;
    EXPECT_EQ(e["satz"], passtNicht) << fall.name;
    // The evaluation must stop before it adds the place and the computed values; a null in the
    // text would mean that one of them was written without a number.
    EXPECT_EQ(e.dump().find("null"), std::string::npos) << fall.name;
  }
  // The grid reaching exactly the measured detunings (margin 0) still counts: one offset.
  EXPECT_EQ(werteKernlinie(kernReihe(0, 0.08, 60), {}, kernDatei())["gefunden"], true);
}

TEST(WerteKernlinie, ResidualScanAgreesWithNumpy) {
  // The reference supplies the points and the computed file as well as the expected numbers, so
  // both sides work on the same input.
  const auto ref = test::numpy("kernlinie");
  if (!ref) GTEST_SKIP() << "numpy not importable by /usr/bin/python3";
  const Punkte p((*ref)["punkte"].begin(), (*ref)["punkte"].end());
  const nlohmann::json& kern = (*ref)["kern"];
  const auto e = werteKernlinie(p, {{"staerke_kHz", 2.5}}, kern);
  EXPECT_NEAR(e["mitte_kHz"].get<double>(), (*ref)["mitte_kHz"].get<double>(), 1e-9);
  const auto x = liste(kern, "verstimmung_kHz");
  const auto y = liste(kern["staerken"]["2.5"], "leuchten");
  const auto f = werte(p, "f");
  // Repeats the margin that werteKernlinie forms, so that the scan can be called directly with the
  // same offsets.
  const auto versaetze = kernlinienVersaetze(x.back() - std::max(std::fabs(f.front()), std::fabs(f.back())));
  EXPECT_EQ(versaetze.size(), (*ref)["versaetze"].get<std::size_t>());
  // The residual is not part of the JSON result, so it can be compared only through this direct
  // call.
  const Anpassung a = kernlinienAnpassung(f, werte(p, "v"), x, y, versaetze);
  EXPECT_NEAR(a.versatz, (*ref)["mitte_kHz"].get<double>(), 1e-9);
  EXPECT_NEAR(a.rest, (*ref)["rest"].get<double>(), 1e-12);
}

}  // namespace
}  // namespace auswertung
