/*
 * Checks the shared helpers on small lists that can be worked out by hand, then runs the
 * evaluations with too few points. The helper tests fix the edge behaviour that the evaluations
 * build on: ties, list ends, wrong JSON types and non-finite numbers. The last test passes the
 * same kind of point through each evaluation in its table and compares whole result objects.
 */
#include "labor/auswertung_hilfen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "labor/auswertung_bell.h"
#include "labor/auswertung_kernlinie.h"
#include "labor/auswertung_kernrabi.h"
#include "labor/auswertung_puls.h"
#include "labor/auswertung_resonanz.h"

namespace auswertung {
namespace {

// The third list sorts to 1, 5, 5, 9, 9, 9, so the middle pair 5 and 9 gives 7, a value that is
// not in the list.
TEST(AuswertungHilfen, MedianOfOddAndEvenCounts) {
  EXPECT_EQ(median({3, 1, 2}), 2);
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(median({5, 5, 1, 9, 9, 9}), 7);
  EXPECT_EQ(median({-2}), -2);
}

// The first value of {1, 2, 3, 10} has one neighbour, (1 + 2) / 2 = 1.5, and an inner one has two,
// (2 + 3 + 10) / 3 = 5. A single value is its own mean.
TEST(AuswertungHilfen, MovingAverageOverNeighbours) {
  EXPECT_EQ(glaetten({1, 2, 3, 10}), (std::vector<double>{1.5, 2, 5, 6.5}));
  EXPECT_EQ(glaetten({7}), (std::vector<double>{7}));
  EXPECT_TRUE(glaetten({}).empty());
  EXPECT_EQ(glaetten({0, 3}), (std::vector<double>{1.5, 1.5}));
}

// Equal minima go to the lower index, so the result does not depend on later repeats.
TEST(AuswertungHilfen, LowestIsTheFirstOfEqualValues) {
  EXPECT_EQ(tiefster({3, 1, 2, 1}), 1u);
  EXPECT_EQ(tiefster({2, 2, 2}), 0u);
}

TEST(AuswertungHilfen, SineFitGivesHeightAndPhase) {
  struct Fall {
    std::vector<double> y;
    double hub, phase;
  };
  // At f = 1 these times are the quarter turns 0, ¼, ½ and ¾, where sine and cosine are 0 or ±1.
  // The second list dips at the first quarter, as cos(a + 90°) = −sin a does. A flat list leaves
  // both sums at 0, which gives height 0 and phase 0.
  const std::vector<double> t{0, 250, 500, 750};
  for (const Fall& fall : {Fall{{1.5, 1, 0.5, 1}, 1, 0}, Fall{{1, 0.5, 1, 1.5}, 1, 90},
                           Fall{{0.5, 1, 1.5, 1}, 1, 180}, Fall{{2, 2, 2, 2}, 0, 0}}) {
    const Welle w = welle(t, fall.y, 1);
    EXPECT_NEAR(w.hub, fall.hub, 1e-12);
    // 180 and −180 are the same phase.
    EXPECT_NEAR(std::fabs(std::remainder(w.phase - fall.phase, 360)), 0, 1e-9) << fall.phase;
  }
  // More times than values: only the pairs count.
  const Welle w = welle({0, 250, 500, 750, 1000}, {1.5, 1, 0.5, 1}, 1);
  // The fifth time would start a new turn and has no value; reading one for it would go past the
  // end of y.
  EXPECT_NEAR(w.hub, 1, 1e-12);
}

TEST(AuswertungHilfen, SineFitRecoversHeightAndPhaseOverWholePeriods) {
  // 0.5 kHz over 4000 µs (two periods), a height of 0.06 and a phase of −35 degrees.
  std::vector<double> t, y;
  // The last time is 3900 µs, because 4000 µs would repeat the phase of 0. With whole turns the
  // cosine averages to zero, so the mean is the level 0.9 and the fit is exact up to rounding.
  for (int i = 0; i < 40; ++i) {
    t.push_back(i * 100.0);
    y.push_back(0.9 + 0.03 * std::cos(2 * M_PI * 0.5 * t.back() / 1000 - 35 * M_PI / 180));
  }
  const Welle w = welle(t, y, 0.5);
  EXPECT_NEAR(w.hub, 0.06, 1e-12);
  EXPECT_NEAR(w.phase, -35, 1e-9);
}

// A Boolean is not taken as the number 1, and text holding digits is not parsed: both fall back to
// the default. Inside a list a wrong entry becomes 0 instead of being dropped, which keeps the
// later entries in their places.
TEST(AuswertungHilfen, ReadersTreatWrongTypesAsMissing) {
  const nlohmann::json o = {{"a", 3}, {"b", true}, {"c", "3"}, {"d", nullptr}, {"e", 2.5}, {"l", {1, "x", 2}}};
  EXPECT_EQ(zahl(o, "a"), 3);
  EXPECT_EQ(zahl(o, "b", -1), -1);
  EXPECT_EQ(zahl(o, "c", -1), -1);
  EXPECT_EQ(zahl(o, "d", -1), -1);
  EXPECT_EQ(zahl(o, "fehlt", -1), -1);
  EXPECT_EQ(zahl(nlohmann::json::array({1}), "a", -1), -1);
  EXPECT_EQ(liste(o, "l"), (std::vector<double>{1, 0, 2}));
  EXPECT_TRUE(liste(o, "a").empty());
  EXPECT_TRUE(wahr(o, "b", false));
  EXPECT_FALSE(wahr(o, "a", false));
  EXPECT_EQ(werte({o, nlohmann::json::object(), nlohmann::json(5)}, "e"), (std::vector<double>{2.5, 0, 0}));
}

// JSON has no notation for NaN or infinity, so null stands in for them. Finite values pass
// unchanged.
TEST(AuswertungHilfen, NonFiniteValuesBecomeNull) {
  EXPECT_TRUE(wert(std::numeric_limits<double>::quiet_NaN()).is_null());
  EXPECT_TRUE(wert(-std::numeric_limits<double>::infinity()).is_null());
  EXPECT_EQ(wert(0.25), 0.25);
}

TEST(AuswertungHilfen, DecimalCommaText) {
  EXPECT_EQ(fixed_comma(12.5, 2), "12,50");
  EXPECT_EQ(fixed_comma(0.8, 0), "1");
  EXPECT_EQ(fixed_comma(-0.25, 1), "-0,2");  // printf rounds the stored binary value
  EXPECT_EQ(fixed_comma(5123.45, 2), "5123,45");
}

// Every evaluation below its minimum point count: only the start keys and the sentence.
TEST(AuswertungHilfen, TooFewPointsLeaveOnlyTheStartKeys) {
  using Auswertung = std::function<nlohmann::json(const Punkte&)>;
  // mindestens is the smallest count that is evaluated. A null versuch means that the result must
  // not have that key at all.
  struct Fall {
    const char* name;
    std::size_t mindestens;
    Auswertung auswerten;
    const char* versuch;
  };
  const nlohmann::json leer = nlohmann::json::object();
  const Fall faelle[] = {
      {"werteAus", 9, [&](const Punkte& p) { return werteAus(p, leer, leer); }, nullptr},
      {"wertePuls", 9, [&](const Punkte& p) { return wertePuls(p, {{"versuch", "rabi"}}, std::nullopt); }, "rabi"},
      {"werteBell", 9, [&](const Punkte& p) { return werteBell(p, leer, std::nullopt); }, "bell"},
      {"werteKernlinie", 9, [&](const Punkte& p) { return werteKernlinie(p, leer, leer); }, "kernlinie"},
      {"werteKernrabi", 15, [&](const Punkte& p) { return werteKernrabi(p, leer); }, "kernrabi"},
  };
  for (const Fall& fall : faelle) {
    // The points carry both f and t, so the same set serves searches over frequency and series
    // over time.
    const Punkte punkte(fall.mindestens - 1, nlohmann::json{{"f", 1}, {"t", 1}, {"v", 1}, {"s", 0.01}});
    nlohmann::json erwartet = {{"gefunden", false}, {"punkte", fall.mindestens - 1}, {"satz", kZuWenigePunkte}};
    if (fall.versuch != nullptr) erwartet["versuch"] = fall.versuch;
    // Comparing the whole object also catches an extra key, such as a noise value written before
    // the count is checked.
    EXPECT_EQ(fall.auswerten(punkte), erwartet) << fall.name;
    // One more point is evaluated.
    const Punkte genug(fall.mindestens, punkte[0]);
    EXPECT_NE(fall.auswerten(genug)["satz"], kZuWenigePunkte) << fall.name;
  }
}

}  // namespace
}  // namespace auswertung
