#include "zuzazid/ensemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "zuzazid/groessen.h"
#include "zuzazid/modell.h"

namespace zuzazid {
namespace {

double gewichte(const std::vector<Probe>& p) {
  return std::accumulate(p.begin(), p.end(), 0.0, [](double s, const Probe& x) { return s + x.gewicht; });
}

TEST(Proben, DefaultLorentzAndGaussHermite) {
  Aufbau a;
  auto p = proben(a);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].verstimmung, 0);
  EXPECT_EQ(p[0].faktor, 1);
  EXPECT_EQ(p[0].gewicht, 1);

  a.t2stern = 1.0;
  p = proben(a);
  ASSERT_EQ(p.size(), 41u);
  EXPECT_EQ(p[20].verstimmung, 0);
  for (int i = 0; i < 41; ++i) {
    EXPECT_NEAR(p[40 - i].verstimmung, -p[i].verstimmung, 1e-12);
    EXPECT_EQ(p[i].gewicht, 1.0 / 41);
  }
  a.feldstreuung = 0.05;
  p = proben(a);
  ASSERT_EQ(p.size(), 287u);
  EXPECT_NEAR(gewichte(p), 1, 1e-14);
  EXPECT_EQ(p[7].verstimmung, p[13].verstimmung);  // detunings outer, factors inner
  EXPECT_NEAR(p[0].faktor, 1 - kWurzel2 * 0.05 * 2.6519613568352334, 1e-15);

  a.t2stern = 0;
  a.anzahl_proben = 5;
  a.feldstreuung = 0.1;
  p = proben(a);
  ASSERT_EQ(p.size(), 7u);
  for (const auto& x : p) EXPECT_EQ(x.verstimmung, 0);
}

TEST(PulsPropagatoren, IndependentOfThreadCount) {
  Aufbau a;
  a.werte.feld_G = 400;
  a.werte.exakt = true;
  a.t2stern = 2;
  a.anzahl_proben = 5;
  a.feldstreuung = 0.1;
  const auto p = proben(a);
  const auto k = korrektur(a);
  const Puls puls{0.3, 1750, 4, 0.2, 5.1, 0.05, 0.1};
  const auto eins = puls_propagatoren(a, p, k, puls, 1);
  const auto viele = puls_propagatoren(a, p, k, puls, 6);
  ASSERT_EQ(eins.size(), 35u);
  for (size_t i = 0; i < eins.size(); ++i) {
    EXPECT_EQ(eins[i].re, viele[i].re);
    EXPECT_EQ(eins[i].im, viele[i].im);
  }
}

TEST(PulsPropagatoren, FreePrecessionKeepsPopulations) {
  Aufbau a;
  a.werte.verluste_dunkel = false;
  a.werte.feld_G = 100;
  const auto U = puls_propagatoren(a, proben(a), korrektur(a), Puls{2.5, 2000, 0, 0, 3, 0, 0}, 1);
  ASSERT_EQ(U.size(), 1u);
  Vektor rho(kGrund);
  rho[0] = 0.2;
  rho[40] = 0.5;
  rho[80] = 0.3;
  rho[4] = cplx(0.1, 0.05);  // a coherence between levels 0 and 4
  rho[36] = cplx(0.1, -0.05);
  const Vektor r = mal(U[0], rho);
  for (int L = 0; L < 9; ++L) EXPECT_NEAR(r[10 * L].real(), rho[10 * L].real(), 1e-12);
  EXPECT_NEAR(std::abs(r[4]), std::abs(rho[4]), 1e-12);
}

TEST(PulsPropagatoren, ResonantPiPulseFlipsTheElectron) {
  // Ideal microwave on ms 0 <-> -1 for mI 0 at zero field: f = D_gs, pi pulse length 1 / (2 rabi)
  // in the rotating frame (H = rabi/2 sigma_x), without losses.
  Aufbau a;
  a.werte.verluste_dunkel = false;
  a.werte.ideal = true;
  const double rabi = 5;
  const auto U = puls_propagatoren(a, proben(a), korrektur(a), Puls{1 / (2 * rabi), a.werte.D_gs, rabi, 0, 0, 0, 0}, 1);
  Vektor rho(kGrund);
  rho[4 * 9 + 4] = 1;  // ms 0, mI 0
  const Vektor r = mal(U[0], rho);
  EXPECT_NEAR(r[7 * 9 + 7].real(), 1, 1e-9);  // ms -1, mI 0
}

}  // namespace
}  // namespace zuzazid
