// Conjugation of a Pauli operator through one Clifford gate given by its code: G·P·G†. Pure functions;
// the one rule table used by the Pauli-sum method and available to every other user of ps::Pauli.
#pragma once

#include <cstdint>

#include "core/gate_code.h"
#include "stabilizer/pauli.h"

namespace ps {

// a and b are the one-bit masks of the first and second wire (b is 0 for one-wire gates). Codes of
// other instructions leave the operator unchanged; the phase comes back reduced to 0..3.
inline Pauli conj_code(Pauli p, ph::GateCode code, uint64_t a, uint64_t b) {
  int64_t ph = p.phase;
  auto swap_bits = [](uint64_t& v, uint64_t m1, uint64_t m2) {
    const bool b1 = (v & m1) != 0, b2 = (v & m2) != 0;
    if (b1 != b2) v ^= m1 | m2;
  };
  auto s_rule = [&](uint64_t m, int add) {
    if (p.x & m) {
      ph += add;
      p.z ^= m;
    }
  };
  auto cx_rule = [&](uint64_t c, uint64_t t) {
    if (p.x & c) p.x ^= t;
    if (p.z & t) p.z ^= c;
  };
  using enum ph::GateCode;
  switch (code) {
    case kH:
      if ((p.x & a) && (p.z & a)) ph += 2;
      if (((p.x & a) != 0) != ((p.z & a) != 0)) {  // exchange the X and Z bit of the wire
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
    case kCx: cx_rule(a, b); break;
    case kCy:
      s_rule(b, 3);
      cx_rule(a, b);
      s_rule(b, 1);
      break;
    case kCz:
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
  p.phase = mod4(ph);
  return p;
}

}  // namespace ps
