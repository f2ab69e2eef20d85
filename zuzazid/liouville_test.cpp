#include "zuzazid/liouville.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace zuzazid {
namespace {

double groessteAbweichung(const Mat& a, const Mat& b) {
  double d = 0;
  for (size_t i = 0; i < a.re.size(); ++i) d = std::max(d, std::hypot(a.re[i] - b.re[i], a.im[i] - b.im[i]));
  return d;
}

// The pulse generators of the ground levels, with losses, far-off levels (many squarings) and both drives:
// the exponential on real coordinates is the complex one.
TEST(ExpmHermitesch, EqualsTheComplexExponential) {
  Werte w;
  w.feld_G = 470;
  w.exakt = true;
  const Mat L_dunkel = liouville(nullptr, grund_spruenge(w), 9, grund_karte(), kGrund);
  struct Fall {
    double dauer, f_mw, rabi_mw, phase_mw, f_rf, rabi_rf, phase_rf;
    bool verluste;
  } faelle[] = {
      {1.64, 1548.0, 0.3, 0.0, 0.0, 0.0, 0.0, true},     // a spectrum's pulse: about 14 squarings
      {0.05, 1548.0, 3.0, 0.7, 5.1, 0.05, 0.2, true},    // both drives with phases
      {0.0, 1548.0, 0.3, 0.0, 0.0, 0.0, 0.0, false},     // nothing happens
      {2.5, 2000.0, 0.0, 0.0, 3.0, 0.0, 0.0, false},     // free precession, unitary
  };
  for (const Fall& f : faelle) {
    Klein H = h_rot_grund(w, w.feld_G, f.f_mw, f.rabi_mw, f.phase_mw, f.f_rf, f.rabi_rf, f.phase_rf, w.ideal);
    Mat L = liouville(&H, {}, 9, grund_karte(), kGrund);
    if (f.verluste) L = plus(L, L_dunkel);
    const Mat A = mal(L, f.dauer);
    const Mat komplex = expm(A), reell = expm_hermitesch(A, 9);
    double skala = 0;
    for (size_t i = 0; i < komplex.re.size(); ++i) skala = std::max(skala, std::hypot(komplex.re[i], komplex.im[i]));
    EXPECT_LT(groessteAbweichung(komplex, reell), 1e-10 * skala) << f.dauer << " " << f.f_mw;
  }
}

// A generator that makes a Hermitian matrix non-Hermitian has no real form: the complex way is taken.
TEST(ExpmHermitesch, OtherGeneratorsTakeTheComplexWay) {
  Mat A(kGrund);
  A.im[1] = 0.3;  // d rho(0,0)/dt = 0.3 i rho(0,1)
  A.re[2 * 9 + 5] = -0.2;
  A.re[0] = -0.1;
  const Mat komplex = expm(A), reell = expm_hermitesch(A, 9);
  EXPECT_EQ(reell.re, komplex.re);
  EXPECT_EQ(reell.im, komplex.im);
  EXPECT_THROW(expm_hermitesch(mal(A, std::nan("")), 9), std::runtime_error);
}

}  // namespace
}  // namespace zuzazid
