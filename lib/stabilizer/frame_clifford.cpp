#include "stabilizer/frame_clifford.h"

#include <stdexcept>
#include <utility>

namespace rf {

namespace {

void swap_bits(uint64_t& m, uint64_t a, uint64_t b) {
  const bool ha = (m & a) != 0, hb = (m & b) != 0;
  if (ha != hb) m ^= a | b;
}

}  // namespace

ps::Pauli conj_fast(ps::Pauli p, const CG& g) {
  const uint64_t a = g.a, b = g.b;
  int64_t ph = p.phase;
  auto s_rule = [&](uint64_t m, int add) {
    if (p.x & m) {
      ph += add;
      p.z ^= m;
    }
  };
  auto cx_rule = [&] {
    if (p.x & a) p.x ^= b;
    if (p.z & b) p.z ^= a;
  };
  switch (g.code) {
    case kH:
      if ((p.x & a) && (p.z & a)) ph += 2;
      if (((p.x & a) != 0) != ((p.z & a) != 0)) {
        p.x ^= a;
        p.z ^= a;
      }
      break;
    case kS: s_rule(a, 1); break;
    case kSdg: s_rule(a, 3); break;
    case kX:
      if (p.z & a) ph += 2;
      break;
    case kY:
      if (((p.x & a) != 0) != ((p.z & a) != 0)) ph += 2;
      break;
    case kZ:
      if (p.x & a) ph += 2;
      break;
    case kCX: cx_rule(); break;
    case kCY:
      s_rule(b, 3);
      cx_rule();
      s_rule(b, 1);
      break;
    case kCZ:
      if (p.x & a) {
        p.z ^= b;
        if (p.x & b) ph += 2;
      }
      if (p.x & b) p.z ^= a;
      break;
    case kSwap:
      swap_bits(p.x, a, b);
      swap_bits(p.z, a, b);
      break;
    default: break;
  }
  p.phase = ps::mod4(ph);
  return p;
}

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
    if (ps::symplectic(p, z_images[j])) xf |= bit;
    if (ps::symplectic(p, x_images[j])) zf |= bit;
    if (xf & bit) r = ps::mul(r, x_images[j]);
    if (zf & bit) r = ps::mul(r, z_images[j]);
  }
  if (r.x != p.x || r.z != p.z) throw std::invalid_argument("Frame: pull-back failed");
  return {xf, zf, ps::mod4(int64_t{p.phase} - r.phase)};
}

}  // namespace rf
