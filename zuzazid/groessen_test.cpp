#include "zuzazid/groessen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zuzazid/modell.h"

namespace zuzazid {
namespace {

TEST(Strahlung, ExcitedPopulationsOnly) {
  Werte w;
  Vektor s = strahlung(w);
  for (int i = 0; i < kLabor; ++i) {
    const bool angeregt = i >= 81 && i <= 161 && (i - 81) % 10 == 0;
    EXPECT_EQ(s[i], angeregt ? cplx(67.4) : cplx(0)) << i;
  }
  w.eps = 0.1;
  EXPECT_EQ(strahlung(w)[91].real(), 67.4 * 1.2);
}

TEST(Kennzahlen, PureAndEmptyStates) {
  const Werte w;
  Vektor x(kLabor);
  x[besetzung_pos(3)] = 1;  // ground ms 0, mI +1
  const Kennzahlen k = kennzahlen(x, w);
  EXPECT_EQ(k.kernspin_in_ms0, 1);
  EXPECT_EQ(k.anteil_mI_plus1_in_ms0, 1);
  EXPECT_EQ(k.kernspin_gesamt, 1);
  EXPECT_EQ(k.elektron_in_ms0, 1);
  EXPECT_EQ(k.leuchten, 0);
  Vektor e(kLabor);
  e[besetzung_pos(9 + 4)] = 1;  // excited ms 0, mI 0: no ground population at all
  const Kennzahlen ke = kennzahlen(e, w);
  EXPECT_TRUE(std::isnan(ke.kernspin_in_ms0));
  EXPECT_TRUE(std::isnan(ke.elektron_in_ms0));
  EXPECT_EQ(ke.leuchten, 67.4);
}

TEST(Linien, ZeroFieldSecularAndExact) {
  Aufbau a;
  Linien l = linien(a);
  const Werte& w = a.werte;
  const double elektron[3] = {w.D_gs - w.A_par_gs, w.D_gs, w.D_gs + w.A_par_gs};
  const double kern[3] = {-w.Q - w.A_par_gs, -w.Q, -w.Q + w.A_par_gs};
  for (int m = 0; m < 3; ++m) {
    EXPECT_NEAR(l.elektronlinie[m], elektron[m], 1e-9);
    EXPECT_NEAR(l.kernlinie[m], kern[m], 1e-9);
  }
  // Off, the transverse hyperfine coupling shifts the exact lines; on, the corrections match them.
  a.werte.feld_G = 300;
  l = linien(a);
  EXPECT_GT(std::fabs(l.linien[0] - l.elektronlinie[0]), 1e-4);
  a.werte.exakt = true;
  l = linien(a);
  for (int m = 0; m < 3; ++m) EXPECT_NEAR(l.linien[m], l.elektronlinie[m], 1e-9);
}

TEST(RfVerstaerkung, BareNucleusGivesOne) {
  Werte w;
  w.A_perp_gs = 0;
  for (int m = 0; m < 3; ++m) EXPECT_NEAR(rf_verstaerkung(w, 250, m), 1, 1e-12);
  w = Werte{};
  // The electron admixed by the transverse hyperfine coupling raises the drive (about 21 in ms 0 at 500 G).
  EXPECT_GT(rf_verstaerkung(w, 500, 1), 5);
  EXPECT_THROW(rf_verstaerkung(w, 500, 3), std::invalid_argument);
}

TEST(Querrelaxation, CrossingsAndLimits) {
  const Werte w;
  const Quer leer = querrelaxation(w, 11, 10);  // upper <= 1 + step: no step at all
  EXPECT_TRUE(leer.P1.empty());
  EXPECT_TRUE(leer.NV109.empty());
  // The ms 0 -> -1 line meets the P1 line (g = 2) where D - ge B = ge B, near 512 G.
  const Quer q = querrelaxation(w, 1100, 1);
  ASSERT_EQ(q.P1.size(), 1u);
  EXPECT_EQ(q.P1[0], 513);
  EXPECT_FALSE(q.NV109.empty());
  EXPECT_THROW(querrelaxation(w, 100, 0), std::invalid_argument);
  EXPECT_THROW(querrelaxation(w, 100, -1), std::invalid_argument);
  EXPECT_THROW(querrelaxation(w, 1e300, 1e-300), std::invalid_argument);
}

}  // namespace
}  // namespace zuzazid
