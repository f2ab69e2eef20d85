/*
 * Holds a Clifford as the images of X_q and Z_q and carries Paulis through it both ways. image_of
 * multiplies the stored images that a Pauli names; pull finds those factors by commutation and
 * multiplies them in the same order, so each undoes the other, phase included.
 */
#include "stabilizer/frame_clifford.h"

#include <stdexcept>
#include <utility>

#include "stabilizer/conj.h"

namespace rf {

ps::Pauli conj_fast(ps::Pauli p, const CG& g) { return ps::conj_code(p, g.code, g.a, g.b); }

Frame::Frame(int qubits) : n(qubits) {
  const int m = qubits > 0 ? qubits : 0;
  x_images.resize(m);
  z_images.resize(m);
  for (int q = 0; q < m; ++q) {
    x_images[q] = ps::pauli_x(q);
    z_images[q] = ps::pauli_z(q);
  }
}

ps::Pauli Frame::image_of(const ps::Pauli& a) const {
  ps::Pauli r{0, 0, a.phase};
  for (uint64_t rest = a.x | a.z; rest; rest &= rest - 1) {
    const int i = std::countr_zero(rest);
    const uint64_t bit = uint64_t{1} << i;
    if (a.x & bit) r = ps::mul(r, x_images[i]);
    if (a.z & bit) r = ps::mul(r, z_images[i]);
  }
  return r;
}

ps::Pauli Frame::pull(const ps::Pauli& p) const {
  uint64_t xf = 0, zf = 0;
  ps::Pauli r{};
  for (int j = 0; j < n; ++j) {
    const uint64_t bit = uint64_t{1} << j;
    // Conjugation keeps commutation, so of all images only that of Z_j anticommutes with that of
    // X_j; p anticommuting with one means the other is a factor of p.
    if (ps::symplectic(p, z_images[j])) xf |= bit;
    if (ps::symplectic(p, x_images[j])) zf |= bit;
    if (xf & bit) r = ps::mul(r, x_images[j]);
    if (zf & bit) r = ps::mul(r, z_images[j]);
  }
  if (r.x != p.x || r.z != p.z) throw std::invalid_argument("Frame: pull-back failed");
  return {xf, zf, ps::mod4(int64_t{p.phase} - r.phase)};
}

}  // namespace rf
