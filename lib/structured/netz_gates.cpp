#include "structured/netz_gates.h"

#include <cmath>

namespace netz {

namespace {

using cplx = std::complex<double>;

constexpr double kH = 0.7071067811865475;
constexpr double kQuarterPi = 0.7853981633974483;

cplx expi(double x) { return {std::cos(x), std::sin(x)}; }

double angle(const Gate& g, size_t j) {
  if (j >= g.params.size()) throw Refusal("netz_ungueltig", "Winkel fehlt.");
  return g.params[j];
}

std::vector<cplx> diagonal(std::initializer_list<cplx> d) {
  const size_t n = d.size();
  std::vector<cplx> m(n * n);
  size_t i = 0;
  for (const cplx& x : d) m[i * n + i] = x, ++i;
  return m;
}

}  // namespace

std::vector<cplx> gate_matrix(const Gate& g) {
  const std::string& s = g.name;
  const cplx i(0, 1);
  if (s == "I") return {1, 0, 0, 1};
  if (s == "X") return {0, 1, 1, 0};
  if (s == "Y") return {0, -i, i, 0};
  if (s == "Z") return {1, 0, 0, -1};
  if (s == "H") return {kH, kH, kH, -kH};
  if (s == "S") return {1, 0, 0, i};
  if (s == "SDG") return {1, 0, 0, -i};
  if (s == "T") return {1, 0, 0, expi(kQuarterPi)};
  if (s == "TDG") return {1, 0, 0, expi(-kQuarterPi)};
  if (s == "SX") return {cplx(0.5, 0.5), cplx(0.5, -0.5), cplx(0.5, -0.5), cplx(0.5, 0.5)};
  if (s == "SXDG") return {cplx(0.5, -0.5), cplx(0.5, 0.5), cplx(0.5, 0.5), cplx(0.5, -0.5)};
  if (s == "RX") {
    const double t = angle(g, 0), c = std::cos(t / 2), n = std::sin(t / 2);
    return {c, cplx(0, -n), cplx(0, -n), c};
  }
  if (s == "RY") {
    const double t = angle(g, 0), c = std::cos(t / 2), n = std::sin(t / 2);
    return {c, -n, n, c};
  }
  if (s == "RZ") {
    const double t = angle(g, 0);
    return {expi(-t / 2), 0, 0, expi(t / 2)};
  }
  if (s == "P") return {1, 0, 0, expi(angle(g, 0))};
  if (s == "U") {
    const double t = angle(g, 0), ph = angle(g, 1), la = angle(g, 2), c = std::cos(t / 2), n = std::sin(t / 2);
    return {c, -expi(la) * n, expi(ph) * n, expi(ph + la) * c};
  }
  if (s == "CX") {
    std::vector<cplx> m = diagonal({1, 0, 1, 0});
    m[1 * 4 + 3] = m[3 * 4 + 1] = 1;
    return m;
  }
  if (s == "CY") {
    std::vector<cplx> m = diagonal({1, 0, 1, 0});
    m[3 * 4 + 1] = i;
    m[1 * 4 + 3] = -i;
    return m;
  }
  if (s == "CZ") return diagonal({1, 1, 1, -1});
  if (s == "CP") return diagonal({1, 1, 1, expi(angle(g, 0))});
  if (s == "SWAP") {
    std::vector<cplx> m = diagonal({1, 0, 0, 1});
    m[1 * 4 + 2] = m[2 * 4 + 1] = 1;
    return m;
  }
  if (s == "CCX") {
    std::vector<cplx> m = diagonal({1, 1, 1, 0, 1, 1, 1, 0});
    m[3 * 8 + 7] = m[7 * 8 + 3] = 1;
    return m;
  }
  throw Refusal("netz_ungueltig", "Baustein " + s + " gehört nicht zur Netz-Stufe.");
}

Tensor gate_tensor(const Gate& gate, bool conjugate, const std::vector<int>& outputs, const std::vector<int>& inputs) {
  Tensor t;
  for (size_t w = outputs.size(); w-- > 0;) t.legs.push_back(outputs[w]);
  for (size_t w = inputs.size(); w-- > 0;) t.legs.push_back(inputs[w]);
  t.data = gate_matrix(gate);
  if (conjugate)
    for (cplx& x : t.data) x = std::conj(x);
  return t;
}

}  // namespace netz
