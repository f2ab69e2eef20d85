#include "zuzazid/liouville.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zuzazid {
namespace {

// d(trace)/dt = 0: for every source element the population rows of L sum to zero.
void erhaelt_spur(const Mat& L) {
  for (int q = 0; q < L.n; ++q) {
    double re = 0, im = 0, skala = 0;
    for (int L_ = 0; L_ < kLevel; ++L_) {
      const size_t i = static_cast<size_t>(besetzung_pos(L_)) * L.n + q;
      re += L.re[i];
      im += L.im[i];
      skala += std::fabs(L.re[i]) + std::fabs(L.im[i]);
    }
    ASSERT_NEAR(re, 0, 1e-12 * (skala + 1)) << q;
    ASSERT_NEAR(im, 0, 1e-12 * (skala + 1)) << q;
  }
}

TEST(Liouville, LabModelsKeepTheTrace) {
  for (int anregung : {0, 1, 2})
    for (bool laser : {false, true}) {
      Aufbau a;
      a.werte.anregung = anregung;
      a.werte.eps = 0.05;
      a.werte.feld_G = 200;
      a.werte.winkel = 0.3;
      erhaelt_spur(l_labor(a, laser));
    }
}

TEST(Liouville, CouplingOutOfTheBlocksIsRefused) {
  Klein H(kLevel);
  H(0, 9) = H(9, 0) = 1.0;
  try {
    liouville(&H, {}, kLevel, block_karte(), kLabor);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Kopplung aus dem Blockraum heraus");
  }
}

TEST(Stationaer, IsANormalisedFixedPoint) {
  for (double feld : {0.0, 500.0, 1024.0}) {
    Aufbau a;
    a.werte.feld_G = feld;
    const Mat L = l_labor(a, true);
    const Vektor x = stationaer(L);
    double spur = 0;
    for (int L_ = 0; L_ < kLevel; ++L_) {
      spur += x[besetzung_pos(L_)].real();
      EXPECT_GE(x[besetzung_pos(L_)].real(), -1e-12);
    }
    EXPECT_NEAR(spur, 1, 1e-13);
    const Vektor r = mal(L, x);
    for (int i = 0; i < kLabor; ++i) EXPECT_LT(std::abs(r[i]), 1e-9) << i;
  }
}

TEST(Stationaer, DarkModelHasNoUniqueState) {
  // Without losses and laser, every ground population is stationary: the system is singular.
  Aufbau a;
  a.werte.verluste_labor = false;
  EXPECT_THROW(stationaer(l_labor(a, false)), std::runtime_error);
}

}  // namespace
}  // namespace zuzazid
