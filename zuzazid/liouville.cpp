#include "zuzazid/liouville.h"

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

}  // namespace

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
