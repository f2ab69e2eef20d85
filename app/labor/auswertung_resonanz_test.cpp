#include "labor/auswertung_resonanz.h"

#include <gtest/gtest.h>

#include <cmath>

#include "labor/auswertung_testhilfe.h"

namespace auswertung {
namespace {

using test::gitter;
using test::punkte;

// Flat light 1 with a dip of three points (smoothed: three equally low points, no fit) at index `mitte`.
std::vector<double> kleinerEinbruch(std::size_t n, std::size_t mitte, double tiefe) {
  std::vector<double> v(n, 1.0);
  v[mitte] = 1 - 3 * tiefe;
  return v;
}

// A computed curve set with the given depths at one level.
nlohmann::json rechnungMit(std::vector<double> einbrueche, double dbm, double frequenz, const char* seite = "mit") {
  nlohmann::json kurven = nlohmann::json::array();
  for (double e : einbrueche)
    kurven.push_back({{"dBm", dbm}, {"einbruch", e}, {"frequenz_MHz", frequenz}, {"breite_MHz", 0.7}});
  return {{seite, {{"kurven", kurven}}}};
}

TEST(WerteAus, EdgesAreThreeOrFifteenPercentOfThePoints) {
  // 20 points: values at index 3 and 16 lie outside the edges of 3; with 40 points the edges are 6 wide.
  std::vector<double> v20(20, 1.0);
  v20[3] = v20[16] = 5;
  const auto e20 = werteAus(punkte("f", gitter(1, 2, 20), v20), {{"stufe", 0}}, {});
  EXPECT_EQ(e20["basis"], 1.0);
  EXPECT_EQ(e20["rauschen"], 0.0);

  std::vector<double> v40(40, 1.0);
  for (std::size_t i : {3, 4, 5, 34, 35, 36}) v40[i] = 1.1;
  const auto e40 = werteAus(punkte("f", gitter(1, 2, 40), v40), {}, {});
  EXPECT_DOUBLE_EQ(e40["basis"].get<double>(), 1.05);
  EXPECT_NEAR(e40["rauschen"].get<double>(), 0.05 / 1.05, 1e-12);
}

TEST(WerteAus, FineScanTakesBaselineOne) {
  std::vector<double> v(19, 2.0);
  v[0] = 2.2;
  const auto e = werteAus(punkte("f", gitter(1, 2, 19), v), {{"fein", true}}, {});
  EXPECT_EQ(e["basis"], 1.0);
  // Plain standard deviation of the six edge values (2.2 once, 2.0 five times).
  EXPECT_NEAR(e["rauschen"].get<double>(), std::sqrt(5.0) * 0.2 / 6, 1e-12);
}

TEST(WerteAus, NoSignificantDip) {
  struct Fall {
    const char* name;
    std::vector<double> v;
  };
  std::vector<double> rauschend(30);
  for (std::size_t i = 0; i < rauschend.size(); ++i) rauschend[i] = i % 2 ? 1.01 : 0.99;
  rauschend[15] = 0.985;
  const Fall faelle[] = {
      {"flat", std::vector<double>(30, 0.8)},
      {"below the floor 0.003", kleinerEinbruch(30, 15, 0.0029)},
      {"inside the noise", rauschend},
  };
  for (const Fall& fall : faelle) {
    const auto e = werteAus(punkte("f", gitter(1550, 1556, 30), fall.v), {}, rechnungMit({0.03}, 5, 1553));
    EXPECT_EQ(e["gefunden"], false) << fall.name;
    EXPECT_EQ(e["satz"], "Kein Einbruch zu erkennen. Mehr Schaltpaare nehmen oder die Spanne verschieben.") << fall.name;
    EXPECT_TRUE(e["breite_MHz"].is_null()) << fall.name;
    for (const char* k : {"basis", "rauschen", "tiefe", "f0_MHz"}) EXPECT_TRUE(e[k].is_number()) << fall.name << k;
    EXPECT_FALSE(e.contains("feld_G")) << fall.name;
    EXPECT_FALSE(e.contains("urteil")) << fall.name;
  }
  EXPECT_EQ(werteAus(punkte("f", gitter(1, 2, 30), std::vector<double>(30, 0.75)), {}, {})["rauschen"], 0.0);
}

TEST(WerteAus, ZeroOrNegativeBaselineFindsNothingAndStaysFinite) {
  for (double pegel : {0.0, -0.5}) {
    std::vector<double> v(30, pegel);
    v[14] = pegel - 0.3;
    const auto e = werteAus(punkte("f", gitter(1550, 1556, 30), v), {}, rechnungMit({0.03}, 5, 1553));
    EXPECT_EQ(e["gefunden"], false);
    EXPECT_EQ(e["satz"], "Kein Einbruch zu erkennen. Mehr Schaltpaare nehmen oder die Spanne verschieben.");
    EXPECT_EQ(e["rauschen"], 0.0);
    EXPECT_EQ(e["tiefe"], 0.0);
    EXPECT_TRUE(e["f0_MHz"].is_number());
    EXPECT_EQ(e.dump().find("null"), e.dump().find("\"breite_MHz\":null") + 13) << e.dump();
  }
}

TEST(WerteAus, NarrowDipKeepsTheLowestPointAndNoWidth) {
  const auto f = gitter(1550, 1556, 31);
  const auto e = werteAus(punkte("f", f, kleinerEinbruch(31, 12, 0.02)), {}, {});
  EXPECT_EQ(e["gefunden"], true);
  // Three equally low smoothed points: the first of them.
  EXPECT_EQ(e["f0_MHz"], f[11]);
  EXPECT_NEAR(e["tiefe"].get<double>(), 0.02, 1e-12);
  EXPECT_TRUE(e["breite_MHz"].is_null());
  EXPECT_EQ(e["satz"], "Einbruch gefunden.");
  EXPECT_NEAR(e["feld_G"].get<double>(), (2872.165 - f[11]) / 2.8025, 1e-9);
}

TEST(WerteAus, ExactLorentzDipAgreesWithNumpyPolyfit) {
  const auto ref = test::numpy("resonanz");
  if (!ref) GTEST_SKIP() << "numpy not importable by /usr/bin/python3";
  const Punkte p((*ref)["punkte"].begin(), (*ref)["punkte"].end());
  const auto e = werteAus(p, {{"fein", true}}, {});
  ASSERT_EQ(e["gefunden"], true);
  EXPECT_NEAR(e["f0_MHz"].get<double>(), (*ref)["f0_MHz"].get<double>(), 1e-9);
  EXPECT_NEAR(e["tiefe"].get<double>(), (*ref)["tiefe"].get<double>(), 1e-9);
  EXPECT_NEAR(e["breite_MHz"].get<double>(), (*ref)["breite_MHz"].get<double>(), 1e-9);
  // And both are the made dip: centre 1553.037 MHz, depth 0.031, width 0.8 MHz.
  EXPECT_NEAR(e["f0_MHz"].get<double>(), 1553.037, 1e-9);
  EXPECT_NEAR(e["tiefe"].get<double>(), 0.031, 1e-9);
  EXPECT_NEAR(e["breite_MHz"].get<double>(), 0.8, 1e-9);
}

TEST(WerteAus, DepthAgainstTheComputedBand) {
  // A three-point dip of 0.02 on a noiseless baseline: tolerance 0.1 · bis.
  const auto v = kleinerEinbruch(31, 15, 0.02);
  const auto f = gitter(1550, 1556, 31);
  const double t = werteAus(punkte("f", f, v), {}, {})["tiefe"];
  ASSERT_NEAR(t, 0.02, 1e-12);
  struct Fall {
    double von, bis;
    const char* urteil;
    std::string satz;
  };
  const Fall faelle[] = {
      {0.015, 0.025, "im_band", "Der Einbruch liegt im Band der Rechnung."},
      {0.01, 0.015, "tiefer", "Der Einbruch ist tiefer als gerechnet: 2,0 statt 1,0 bis 1,5 %."},
      {0.03, 0.04, "flacher", "Der Einbruch ist flacher als gerechnet: 2,0 statt 3,0 bis 4,0 %."},
  };
  for (const Fall& fall : faelle) {
    const auto e = werteAus(punkte("f", f, v), {{"stufe", 3}}, rechnungMit({fall.bis, fall.von}, 5.7, f[14]));
    EXPECT_EQ(e["urteil"], fall.urteil);
    EXPECT_EQ(e["satz"], fall.satz);
    EXPECT_EQ(e["rechnung"], (nlohmann::json{{"einbruch_von", fall.von}, {"einbruch_bis", fall.bis},
                                             {"frequenz_MHz", f[14]}, {"breite_MHz", 0.7}}));
    EXPECT_FALSE(e.contains("verschoben_MHz"));
  }
  // A depth exactly at von − tolerance is still in the band; the next larger von is not.
  const double bis = 0.05;
  double von = t + 0.1 * bis;
  while (von - 0.1 * bis > t) von = std::nextafter(von, 0.0);
  while (von - 0.1 * bis < t) von = std::nextafter(von, 1.0);
  ASSERT_EQ(von - 0.1 * bis, t);
  EXPECT_EQ(werteAus(punkte("f", f, v), {{"stufe", 3}}, rechnungMit({von, bis}, 5, f[14]))["urteil"], "im_band");
  EXPECT_EQ(werteAus(punkte("f", f, v), {{"stufe", 3}}, rechnungMit({std::nextafter(von, 1.0), bis}, 5, f[14]))["urteil"],
            "flacher");
}

TEST(WerteAus, CurvesOfTheRunsLevelAndMagnet) {
  const auto f = gitter(1550, 1556, 31);
  const auto p = punkte("f", f, kleinerEinbruch(31, 15, 0.02));
  // "dBm" 2.9 counts for the 2 dBm level (step 2); curves of another level or side are not kept.
  auto r = rechnungMit({0.02}, 2.9, f[14]);
  r["mit"]["kurven"].push_back({{"dBm", 5}, {"einbruch", 0.5}});
  EXPECT_EQ(werteAus(p, {{"stufe", 2}}, r)["urteil"], "im_band");
  EXPECT_EQ(werteAus(p, {{"stufe", 3}}, r)["urteil"], "flacher");
  EXPECT_FALSE(werteAus(p, {{"stufe", 1}}, r).contains("urteil"));
  // A curve list holding a non-object counts as missing.
  r["mit"]["kurven"].push_back(7);
  const auto ohneKurve = werteAus(p, {{"stufe", 2}}, r);
  EXPECT_FALSE(ohneKurve.contains("rechnung"));
  EXPECT_EQ(ohneKurve["satz"], "Einbruch gefunden.");
  // Magnet off: curves from "ohne", no shift and no field.
  const auto ohne = werteAus(p, {{"magnet", false}}, rechnungMit({0.02}, -4, 1500, "ohne"));
  EXPECT_EQ(ohne["urteil"], "im_band");
  EXPECT_EQ(ohne["satz"], "Der Einbruch liegt im Band der Rechnung.");
  EXPECT_FALSE(ohne.contains("verschoben_MHz"));
  EXPECT_FALSE(ohne.contains("feld_G"));
  // A magnet setting that is not a Boolean counts as true.
  EXPECT_TRUE(werteAus(p, {{"magnet", "nein"}}, {}).contains("feld_G"));
}

TEST(WerteAus, LineShiftSentence) {
  const auto f = gitter(1550, 1556, 31);
  const auto p = punkte("f", f, kleinerEinbruch(31, 15, 0.02));
  struct Fall {
    double rechnung;
    std::string satz;
  };
  const Fall faelle[] = {
      {f[14] - 0.11, "Der Einbruch liegt im Band der Rechnung. Die Linie liegt 0,11 MHz höher als gerechnet."},
      {f[14] + 0.25, "Der Einbruch liegt im Band der Rechnung. Die Linie liegt 0,25 MHz tiefer als gerechnet."},
      {f[14] - 0.09, "Der Einbruch liegt im Band der Rechnung."},
  };
  for (const Fall& fall : faelle) {
    const auto e = werteAus(p, {}, rechnungMit({0.02}, -4, fall.rechnung));
    EXPECT_EQ(e["satz"], fall.satz);
    EXPECT_EQ(e.contains("verschoben_MHz"), std::fabs(f[14] - fall.rechnung) > 0.1);
  }
}

TEST(WerteAus, FieldFromTheLine) {
  // The dip's lowest smoothed point sits at index 11 of the grid; place that point at the frequencies.
  for (const auto& [linie, feld] : {std::pair{2872.165, 0.0}, std::pair{2844.14, 10.0}}) {
    auto f = gitter(linie - 1.1, linie + 1.9, 31);
    f[11] = linie;
    const auto e = werteAus(punkte("f", f, kleinerEinbruch(31, 12, 0.02)), {}, {});
    EXPECT_NEAR(e["feld_G"].get<double>(), feld, 1e-9) << linie;
  }
}

}  // namespace
}  // namespace auswertung
