#include "zuzazid/groessen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "zuzazid/modell.h"

namespace zuzazid {

Vektor strahlung(const Werte& w) {
  Vektor s(kLabor);
  for (int L = 9; L <= 17; ++L) s[besetzung_pos(L)] = w.k_r * (1 + 2 * w.eps);
  return s;
}

Kennzahlen kennzahlen(const Vektor& x, const Werte& w) {
  auto p = [&](int L) { return x[besetzung_pos(L)].real(); };
  const double m0 = p(3) + p(4) + p(5);
  double grund = 0;
  for (int a = 0; a < 9; ++a) grund += p(a);
  Kennzahlen k;
  k.kernspin_in_ms0 = (p(3) - p(5)) / m0;
  k.anteil_mI_plus1_in_ms0 = p(3) / m0;
  k.kernspin_gesamt = (p(0) + p(3) + p(6) + p(9) + p(12) + p(15) + p(18)) -
                      (p(2) + p(5) + p(8) + p(11) + p(14) + p(17) + p(20));
  k.elektron_in_ms0 = m0 / grund;
  k.leuchten = punkt(strahlung(w), x).real();
  return k;
}

Eigen9 eigen_grund(const Werte& w, double B) {
  const Klein H = h_triplett(w.D_gs, w.A_par_gs, w.A_perp_gs, w, B, 0, 0, false);
  std::vector<double> werte, vektoren;
  jacobi(reell(H), 9, werte, vektoren);
  Eigen9 e;
  std::copy(werte.begin(), werte.end(), e.eigenwerte.begin());
  std::copy(vektoren.begin(), vektoren.end(), e.vektoren.begin());
  for (int i = 0; i < 9; ++i) {
    int best = 0;
    for (int k = 1; k < 9; ++k)
      if (std::fabs(e.vektoren[i * 9 + k]) > std::fabs(e.vektoren[i * 9 + best])) best = k;
    e.dominant[i] = best;
  }
  return e;
}

std::array<double, 9> saekular_diag(const Werte& w, double B) {
  const Klein H = h_triplett(w.D_gs, w.A_par_gs, w.A_perp_gs, w, B, 0, 0, true);
  std::array<double, 9> s{};
  for (int i = 0; i < 9; ++i) s[i] = H(i, i).real();
  return s;
}

std::vector<double> korrektur(const Aufbau& aufbau) {
  std::vector<double> k(9, 0.0);
  if (!aufbau.werte.exakt) return k;
  const Werte& w = aufbau.werte;
  const Eigen9 e = eigen_grund(w, w.feld_G);
  const auto s = saekular_diag(w, w.feld_G);
  for (int i = 0; i < 9; ++i) k[i] = e.eigenwerte[e.dominant[i]] - s[i];
  return k;
}

Linien linien(const Aufbau& aufbau) {
  const Werte& w = aufbau.werte;
  const Eigen9 e = eigen_grund(w, w.feld_G);
  const auto sd = saekular_diag(w, w.feld_G);
  const auto k = korrektur(aufbau);
  double s[9];
  for (int i = 0; i < 9; ++i) s[i] = sd[i] + k[i];
  Linien l;
  for (int m = 0; m < 3; ++m) {
    l.linien[m] = e.eigenwerte[e.dominant[6 + m]] - e.eigenwerte[e.dominant[3 + m]];
    l.elektronlinie[m] = s[6 + m] - s[3 + m];
  }
  l.kernlinie = {s[1] - s[0], s[4] - s[3], s[7] - s[6]};
  return l;
}

double rf_verstaerkung(const Werte& w, double B, int m) {
  if (m < 0 || m > 2) throw std::invalid_argument("Elektronenniveau ausserhalb 0 bis 2");
  const Eigen9 e = eigen_grund(w, B);
  const Klein I = einheit(3);
  const std::vector<double> O = reell(cplx(w.ge) * kron(spin_x(), I) - cplx(w.gn) * kron(I, spin_x()));
  const int u = e.dominant[3 * m + 1], v = e.dominant[3 * m];
  double summe = 0;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) summe += e.vektoren[i * 9 + u] * O[i * 9 + j] * e.vektoren[j * 9 + v];
  return std::fabs(summe) / (w.gn / kWurzel2);
}

namespace {

struct Differenzen {
  double d[4];
};

Differenzen differenzen(const Werte& w, double B) {
  constexpr double kSin = 0.942809161628603, kCos = -0.33333299379025;
  const Klein Sz = spin_z();
  const Klein H = cplx(w.D_gs) * (Sz * Sz) + cplx(w.ge * B) * (cplx(kSin) * spin_x() + cplx(kCos) * Sz);
  std::vector<double> e, v;
  jacobi(reell(H), 3, e, v);
  std::sort(e.begin(), e.end());
  const double a = w.D_gs - w.ge * B;
  return {{w.D_gs - 2 * w.ge * B, a - (e[1] - e[0]), a - (e[2] - e[0]), a - (e[2] - e[1])}};
}

}  // namespace

Quer querrelaxation(const Werte& w, double oben, double schritt) {
  if (!(schritt > 0)) throw std::invalid_argument("QUERRELAXATION: Schritt muss positiv sein");
  const double K = std::ceil((oben - 1) / schritt);
  if (!(K <= kQuerSchritteMax)) throw std::invalid_argument("QUERRELAXATION: zu viele Feldschritte (hoechstens 10000000)");
  Quer q;
  Differenzen prev = differenzen(w, 1);
  const long n = static_cast<long>(K);
  for (long i = 1; i < n; ++i) {
    const double B = 1 + i * schritt;
    const Differenzen cur = differenzen(w, B);
    if (prev.d[0] * cur.d[0] < 0) q.P1.push_back(B);
    for (int k = 1; k <= 3; ++k)
      if (prev.d[k] * cur.d[k] < 0) q.NV109.push_back(B);
    prev = cur;
  }
  return q;
}

}  // namespace zuzazid
