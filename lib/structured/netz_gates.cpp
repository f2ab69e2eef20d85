/*
 * Turns a named gate into numbers for the tensor networks. gate_matrix picks a dense row-major
 * matrix by gate code, taking angles through a checked accessor, and gate_tensor copies those
 * entries unchanged under leg labels supplied by the caller. No permutation is needed because the
 * legs run from the highest wire down, outputs first, which is how the bits of row · 2^k + column
 * are ranked. Nothing is cached, so each call computes the matrix anew.
 */
#include "structured/netz_gates.h"

#include <cmath>

namespace netz {

namespace {

using cplx = std::complex<double>;

constexpr double kH = 0.7071067811865475;
constexpr double kQuarterPi = 0.7853981633974483;

cplx expi(double x) { return {std::cos(x), std::sin(x)}; }

// Looks at the length of the parameter list only when an angle is read, so a short list is refused
// and surplus angles go unnoticed.
double angle(const Gate& g, size_t j) {
  if (j >= g.params.size()) throw Refusal("netz_ungueltig", "Winkel fehlt.");
  return g.params[j];
}

// Off-diagonal entries start at zero; the controlled gates and SWAP add theirs afterwards.
std::vector<cplx> diagonal(std::initializer_list<cplx> d) {
  const size_t n = d.size();
  std::vector<cplx> m(n * n);
  size_t i = 0;
  for (const cplx& x : d) m[i * n + i] = x, ++i;
  return m;
}

}  // namespace

std::vector<cplx> gate_matrix(const Gate& g) {
  const cplx i(0, 1);
  using C = ph::GateCode;
  switch (g.name.code()) {
    case C::kI: return {1, 0, 0, 1};
    case C::kX: return {0, 1, 1, 0};
    case C::kY: return {0, -i, i, 0};
    case C::kZ: return {1, 0, 0, -1};
    case C::kH: return {kH, kH, kH, -kH};
    case C::kS: return {1, 0, 0, i};
    case C::kSdg: return {1, 0, 0, -i};
    case C::kT: return {1, 0, 0, expi(kQuarterPi)};
    case C::kTdg: return {1, 0, 0, expi(-kQuarterPi)};
    case C::kSx: return {cplx(0.5, 0.5), cplx(0.5, -0.5), cplx(0.5, -0.5), cplx(0.5, 0.5)};
    case C::kSxdg: return {cplx(0.5, -0.5), cplx(0.5, 0.5), cplx(0.5, 0.5), cplx(0.5, -0.5)};
    case C::kRx: {
      const double t = angle(g, 0), c = std::cos(t / 2), n = std::sin(t / 2);
      return {c, cplx(0, -n), cplx(0, -n), c};
    }
    case C::kRy: {
      const double t = angle(g, 0), c = std::cos(t / 2), n = std::sin(t / 2);
      return {c, -n, n, c};
    }
    case C::kRz: {
      const double t = angle(g, 0);
      return {expi(-t / 2), 0, 0, expi(t / 2)};
    }
    case C::kP: return {1, 0, 0, expi(angle(g, 0))};
    case C::kU: {
      const double t = angle(g, 0), ph = angle(g, 1), la = angle(g, 2), c = std::cos(t / 2), n = std::sin(t / 2);
      return {c, -expi(la) * n, expi(ph) * n, expi(ph + la) * c};
    }
    case C::kCx: {
      // Wire 0 is the control and bit 0 of the index, so the columns with control 1 are 1 and 3.
      // These two swap: input 1 (target 0) goes to row 3, entry 3 · 4 + 1 = 13.
      std::vector<cplx> m = diagonal({1, 0, 1, 0});
      m[1 * 4 + 3] = m[3 * 4 + 1] = 1;
      return m;
    }
    case C::kCy: {
      std::vector<cplx> m = diagonal({1, 0, 1, 0});
      m[3 * 4 + 1] = i;
      m[1 * 4 + 3] = -i;
      return m;
    }
    case C::kCz: return diagonal({1, 1, 1, -1});
    case C::kCp: return diagonal({1, 1, 1, expi(angle(g, 0))});
    case C::kSwap: {
      std::vector<cplx> m = diagonal({1, 0, 0, 1});
      m[1 * 4 + 2] = m[2 * 4 + 1] = 1;
      return m;
    }
    case C::kCcx: {
      // The controls are bits 0 and 1, the target bit 2: indices 3 (011) and 7 (111) trade places.
      std::vector<cplx> m = diagonal({1, 1, 1, 0, 1, 1, 1, 0});
      m[3 * 8 + 7] = m[7 * 8 + 3] = 1;
      return m;
    }
    default: break;
  }
  throw Refusal("netz_ungueltig", "Baustein " + g.name.text() + " gehört nicht zur Netz-Stufe.");
}

Tensor gate_tensor(const Gate& gate, bool conjugate, const std::vector<int>& outputs, const std::vector<int>& inputs) {
  Tensor t;
  // The test comes before the decrement, so the unsigned counter ends cleanly after wire 0 and an
  // empty list adds no legs.
  for (size_t w = outputs.size(); w-- > 0;) t.legs.push_back(outputs[w]);
  for (size_t w = inputs.size(); w-- > 0;) t.legs.push_back(inputs[w]);
  const std::vector<cplx> m = gate_matrix(gate);
  t.data.assign(m.begin(), m.end());
  if (conjugate)
    for (cplx& x : t.data) x = std::conj(x);
  return t;
}

}  // namespace netz
