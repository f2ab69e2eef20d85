#include "zuzazid/liouville.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zuzazid {

namespace {

// Accumulates into L and refuses a kept element fed from a dropped one.
struct Aufbauer {
  Mat& L;
  const std::vector<int>& karte;
  int n;

  int pos(int a, int b) const { return karte[static_cast<size_t>(a) * n + b]; }
  void dazu(int zeile, int quelle, cplx w) {
    if (quelle < 0) throw std::runtime_error("Kopplung aus dem Blockraum heraus");
    const size_t i = static_cast<size_t>(zeile) * L.n + quelle;
    L.re[i] += w.real();
    L.im[i] += w.imag();
  }
};

// One matrix entry: position and factor.
struct Eintrag {
  int pos;
  cplx wert;
};

// The change to real coordinates, y = T v for the element vector v of a matrix rho: y(a, a) = rho(a, a),
// y(a, b) = Re rho(a, b) and y(b, a) = Im rho(a, b) for a < b. Rows of T and columns of its inverse,
// two entries each at most.
struct Koordinaten {
  std::vector<std::array<Eintrag, 2>> t_zeile, inv_spalte, t_spalte, inv_zeile;
  std::vector<int> anzahl;  // 1 on the diagonal, 2 elsewhere (the same for all four lists)

  explicit Koordinaten(int n) : t_zeile(n * n), inv_spalte(n * n), t_spalte(n * n), inv_zeile(n * n), anzahl(n * n) {
    const cplx halb(0.5, 0), i_halb(0, 0.5), i(0, 1);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        const int p = a * n + b, q = b * n + a;  // q: the mirrored element
        if (a == b) {
          anzahl[p] = 1;
          t_zeile[p][0] = inv_spalte[p][0] = t_spalte[p][0] = inv_zeile[p][0] = {p, 1.0};
          continue;
        }
        anzahl[p] = 2;
        if (a < b) {
          t_zeile[p] = {{{p, halb}, {q, halb}}};     // Re rho(a, b) = (v_ab + v_ba) / 2
          inv_spalte[p] = {{{p, 1.0}, {q, 1.0}}};    // v_ab and v_ba both hold Re
          t_spalte[p] = {{{p, halb}, {q, -i_halb}}};  // column p of T: rows p (Re) and q (Im)
          inv_zeile[p] = {{{p, 1.0}, {q, i}}};       // v_ab = Re + i Im
        } else {
          t_zeile[p] = {{{q, -i_halb}, {p, i_halb}}};  // Im rho(b, a) = (v_ba - v_ab) / 2i
          inv_spalte[p] = {{{q, i}, {p, -i}}};
          t_spalte[p] = {{{q, halb}, {p, i_halb}}};
          inv_zeile[p] = {{{q, 1.0}, {p, -i}}};      // v_ab = Re - i Im of the upper element
        }
      }
  }
};

}  // namespace

Mat expm_hermitesch(const Mat& L, int n) {
  const int m = n * n;
  if (L.n != m) return expm(L);
  const Koordinaten k(n);
  auto l = [&](int zeile, int spalte) {
    const size_t i = static_cast<size_t>(zeile) * m + spalte;
    return cplx(L.re[i], L.im[i]);
  };
  // T L T^-1: real for a generator that keeps Hermitian matrices Hermitian.
  std::vector<double> R(static_cast<size_t>(m) * m);
  double groesste = 0, abweichung = 0;
  for (int z = 0; z < m; ++z)
    for (int s = 0; s < m; ++s) {
      cplx summe = 0;
      for (int u = 0; u < k.anzahl[z]; ++u)
        for (int v = 0; v < k.anzahl[s]; ++v) {
          const Eintrag& a = k.t_zeile[z][u];
          const Eintrag& b = k.inv_spalte[s][v];
          summe += a.wert * l(a.pos, b.pos) * b.wert;
        }
      R[static_cast<size_t>(z) * m + s] = summe.real();
      groesste = std::max(groesste, std::abs(summe));
      abweichung = std::max(abweichung, std::fabs(summe.imag()));
    }
  if (!(abweichung <= 1e-12 * std::max(groesste, 1.0))) return expm(L);
  const std::vector<double> E = expm_reell(R, m);
  // T^-1 E T back on the elements.
  Mat P(m);
  for (int z = 0; z < m; ++z)
    for (int s = 0; s < m; ++s) {
      cplx summe = 0;
      for (int u = 0; u < k.anzahl[z]; ++u)
        for (int v = 0; v < k.anzahl[s]; ++v) {
          const Eintrag& a = k.inv_zeile[z][u];
          const Eintrag& b = k.t_spalte[s][v];
          summe += a.wert * E[static_cast<size_t>(a.pos) * m + b.pos] * b.wert;
        }
      P.re[static_cast<size_t>(z) * m + s] = summe.real();
      P.im[static_cast<size_t>(z) * m + s] = summe.imag();
    }
  return P;
}

Mat liouville(const Klein* H, const std::vector<Sprung>& sprung_liste, int n, const std::vector<int>& karte, int m) {
  Mat L(m);
  Aufbauer a{L, karte, n};
  if (H) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const cplx h = (*H)(i, j);
        if (h.real() == 0.0 && h.imag() == 0.0) continue;
        const cplx minus = cplx(0, -kZweiPi) * h, plus = cplx(0, kZweiPi) * h;
        for (int k = 0; k < n; ++k) {
          if (a.pos(i, k) >= 0) a.dazu(a.pos(i, k), a.pos(j, k), minus);
          if (a.pos(k, j) >= 0) a.dazu(a.pos(k, j), a.pos(k, i), plus);
        }
      }
  }
  std::vector<cplx> JJ(static_cast<size_t>(n) * n);
  for (const Sprung& s : sprung_liste) {
    const double g = s.rate;
    for (const auto& e1 : s.eintraege)
      for (const auto& e2 : s.eintraege)
        if (a.pos(e1.zeile, e2.zeile) >= 0)
          a.dazu(a.pos(e1.zeile, e2.zeile), a.pos(e1.spalte, e2.spalte), g * e1.wert * std::conj(e2.wert));
    std::fill(JJ.begin(), JJ.end(), cplx{});
    for (const auto& e1 : s.eintraege)
      for (const auto& e2 : s.eintraege)
        if (e1.zeile == e2.zeile) JJ[static_cast<size_t>(e1.spalte) * n + e2.spalte] += std::conj(e1.wert) * e2.wert;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const cplx x = JJ[static_cast<size_t>(i) * n + j];
        if (x.real() == 0.0 && x.imag() == 0.0) continue;
        const cplx w = -(g / 2) * x;
        for (int k = 0; k < n; ++k) {
          if (a.pos(i, k) >= 0) a.dazu(a.pos(i, k), a.pos(j, k), w);
          if (a.pos(k, j) >= 0) a.dazu(a.pos(k, j), a.pos(k, i), w);
        }
      }
  }
  return L;
}

Mat l_labor(const Aufbau& aufbau, bool laser) {
  const Werte& w = aufbau.werte;
  const Klein H = h_labor(w, w.feld_G, w.winkel, w.azimut);
  return liouville(&H, spruenge(w, laser ? w.pumpe : 0.0, w.verluste_labor), kLevel, block_karte(), kLabor);
}

Vektor stationaer(const Mat& L) {
  Mat A = L;
  const int m = A.n;
  for (int c = 0; c < m; ++c) {
    A.re[c] = 0;
    A.im[c] = 0;
  }
  for (int L_ = 0; L_ < kLevel; ++L_) A.re[besetzung_pos(L_)] = 1;
  std::vector<double> br(m, 0.0), bi(m, 0.0);
  br[0] = 1;
  loese(std::move(A), br, bi, 1);
  Vektor x(m);
  for (int i = 0; i < m; ++i) x[i] = cplx(br[i], bi[i]);
  return x;
}

const std::vector<int>& grund_karte() {
  static const std::vector<int> karte = [] {
    std::vector<int> k(81);
    for (int i = 0; i < 81; ++i) k[i] = i;
    return k;
  }();
  return karte;
}

}  // namespace zuzazid
