/*
 * Simulates Clifford circuits by tracking 2n signed Pauli rows instead of amplitudes. Rows 0 to n
 * - 1 start as X on one qubit and rows n to 2n - 1 as Z, the stabilizers of the all-zero state; x_
 * and z_ hold their bits in words_ words per row, and phase_ holds a 1 for a minus sign. Gates
 * rewrite the bits of their qubits in each row, through h, s, cx or update. expect_z and sample
 * leave the table unchanged and combine rows with multiply_into, which keeps track of the signs.
 */
#include "stabilizer/clifford.h"

#include <bit>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "stabilizer/code.h"

namespace cl {

namespace {

// Sign of the product row1 · row2 (row2 is overwritten with the product). The exponent of i picked up
// is summed per qubit as (+1 count) - (-1 count); only its value mod 4 matters.
inline void multiply_into(const uint64_t* x1, const uint64_t* z1, uint8_t p1, uint64_t* x2, uint64_t* z2,
                          uint8_t& p2, int words) {
  // Unsigned wrap-around does no harm, since 2^32 is a multiple of 4 and the value mod 4 survives.
  unsigned sum = 0;
  for (int w = 0; w < words; ++w) {
    const uint64_t a = x1[w], b = z1[w], c = x2[w], d = z2[w];
    // Row 1 has Y where both bits are set, and X or Z where only one is.
    const uint64_t y1 = a & b, xo = a & ~b, zo = ~a & b;
    // plus collects Y·Z, X·Y and Z·X, which give +i; minus collects the reversed products, which
    // give -i.
    const uint64_t plus = (y1 & d & ~c) | (xo & d & c) | (zo & c & ~d);
    const uint64_t minus = (y1 & c & ~d) | (xo & d & ~c) | (zo & c & d);
    sum += static_cast<unsigned>(std::popcount(plus)) - static_cast<unsigned>(std::popcount(minus));
    x2[w] = c ^ a;
    z2[w] = d ^ b;
  }
  // A sum of 2 mod 4 is a factor of -1. Example: XX times ZZ has two factors -i, the sum is -2,
  // and the product is -YY. Odd sums do not occur for rows that commute.
  p2 = static_cast<uint8_t>(p2 ^ p1 ^ ((sum >> 1) & 1));
}

}  // namespace

bool is_clifford(const ph::Gate& gate) {
  return gate.cond_bit == -1 && ph::is_clifford_code(gate.code());
}

Clifford::Clifford(int n)
    : n_(n),
      words_((n + 63) / 64),
      x_(static_cast<size_t>(2) * n * words_, 0),
      z_(static_cast<size_t>(2) * n * words_, 0),
      phase_(static_cast<size_t>(2) * n, 0) {
  for (int i = 0; i < n; ++i) {
    x_[static_cast<size_t>(i) * words_ + i / 64] |= uint64_t{1} << (i % 64);
    z_[static_cast<size_t>(n + i) * words_ + i / 64] |= uint64_t{1} << (i % 64);
  }
}

// Up to 64 qubits a row is one word: the loops below then run over contiguous words and vectorize.
void Clifford::h(int q) {
  const int w = q / 64;
  const uint64_t m = uint64_t{1} << (q % 64);
  if (words_ == 1) {
    uint64_t* __restrict xs = x_.data();
    uint64_t* __restrict zs = z_.data();
    uint8_t* __restrict ps = phase_.data();
    for (int r = 0; r < 2 * n_; ++r) {
      const uint64_t xw = xs[r], zw = zs[r];
      // H turns Y into -Y, so the sign flips where both bits are set; this must read the old bits.
      ps[r] ^= static_cast<uint8_t>((xw & zw & m) >> (q % 64));
      // t has the bit of q set when x and z differ there, and flipping both then swaps them.
      const uint64_t t = (xw ^ zw) & m;
      xs[r] = xw ^ t;
      zs[r] = zw ^ t;
    }
    return;
  }
  for (int r = 0; r < 2 * n_; ++r) {
    uint64_t& xw = x_[static_cast<size_t>(r) * words_ + w];
    uint64_t& zw = z_[static_cast<size_t>(r) * words_ + w];
    phase_[r] ^= static_cast<uint8_t>((xw & zw & m) != 0);
    const uint64_t t = (xw ^ zw) & m;
    xw ^= t;
    zw ^= t;
  }
}

void Clifford::s(int q) {
  const int w = q / 64;
  const uint64_t m = uint64_t{1} << (q % 64);
  if (words_ == 1) {
    const uint64_t* __restrict xs = x_.data();
    uint64_t* __restrict zs = z_.data();
    uint8_t* __restrict ps = phase_.data();
    for (int r = 0; r < 2 * n_; ++r) {
      const uint64_t xw = xs[r] & m, zw = zs[r];
      ps[r] ^= static_cast<uint8_t>((xw & zw) >> (q % 64));
      zs[r] = zw ^ xw;
    }
    return;
  }
  for (int r = 0; r < 2 * n_; ++r) {
    const uint64_t xw = x_[static_cast<size_t>(r) * words_ + w];
    uint64_t& zw = z_[static_cast<size_t>(r) * words_ + w];
    phase_[r] ^= static_cast<uint8_t>((xw & zw & m) != 0);
    zw ^= xw & m;
  }
}

void Clifford::cx(int control, int target) {
  const int wa = control / 64, wb = target / 64;
  const int ba = control % 64, bb = target % 64;
  if (words_ == 1) {
    uint64_t* __restrict xs = x_.data();
    uint64_t* __restrict zs = z_.data();
    uint8_t* __restrict ps = phase_.data();
    for (int r = 0; r < 2 * n_; ++r) {
      const uint64_t xw = xs[r], zw = zs[r];
      const uint64_t xa = (xw >> ba) & 1, za = (zw >> ba) & 1;
      const uint64_t xb = (xw >> bb) & 1, zb = (zw >> bb) & 1;
      // The sign flips for X on the control with Z on the target, which becomes -YY, and for YY,
      // which becomes -XZ.
      ps[r] ^= static_cast<uint8_t>(xa & zb & (xb ^ za ^ 1));
      xs[r] = xw ^ (xa << bb);
      zs[r] = zw ^ (zb << ba);
    }
    return;
  }
  for (int r = 0; r < 2 * n_; ++r) {
    const size_t base = static_cast<size_t>(r) * words_;
    const uint64_t xa = (x_[base + wa] >> ba) & 1, za = (z_[base + wa] >> ba) & 1;
    const uint64_t xb = (x_[base + wb] >> bb) & 1, zb = (z_[base + wb] >> bb) & 1;
    phase_[r] ^= static_cast<uint8_t>(xa & zb & (xb ^ za ^ 1));
    x_[base + wb] ^= xa << bb;
    z_[base + wa] ^= zb << ba;
  }
}

// Runs f on the four bits of each row, unpacked to bit 0. With OneWord the row stride is the
// constant 1.
template <bool OneWord, class F>
void Clifford::update_rows(int a, int b, F f) {
  const int W = OneWord ? 1 : words_;
  const int wa = a / 64, wb = b / 64, ba = a % 64, bb = b % 64;
  uint64_t* __restrict xs = x_.data();
  uint64_t* __restrict zs = z_.data();
  uint8_t* __restrict ps = phase_.data();
  for (int r = 0; r < 2 * n_; ++r) {
    const size_t base = static_cast<size_t>(r) * W;
    const uint64_t xa = (xs[base + wa] >> ba) & 1, za = (zs[base + wa] >> ba) & 1;
    const uint64_t xb = (xs[base + wb] >> bb) & 1, zb = (zs[base + wb] >> bb) & 1;
    uint64_t nxa = xa, nza = za, nxb = xb, nzb = zb;
    ps[r] ^= static_cast<uint8_t>(f(nxa, nza, nxb, nzb));
    // Old XOR new has a 1 only where f changed a bit, so the other qubits in the word stay. With a
    // == b, f must leave its second pair alone: its difference is then 0 and the change is not
    // applied twice.
    xs[base + wa] ^= (xa ^ nxa) << ba;
    zs[base + wa] ^= (za ^ nza) << ba;
    xs[base + wb] ^= (xb ^ nxb) << bb;
    zs[base + wb] ^= (zb ^ nzb) << bb;
  }
}

template <class F>
void Clifford::update(int a, int b, F f) {
  if (words_ == 1) update_rows<true>(a, b, f);
  else update_rows<false>(a, b, f);
}

namespace {
// The elementary updates on one row's bits; each returns the phase flip.
inline uint64_t h_bits(uint64_t& x, uint64_t& z) {
  const uint64_t flip = x & z;
  std::swap(x, z);
  return flip;
}
inline uint64_t s_bits(uint64_t& x, uint64_t& z) {
  const uint64_t flip = x & z;
  z ^= x;
  return flip;
}
inline uint64_t cx_bits(uint64_t& xa, uint64_t& za, uint64_t& xb, uint64_t& zb) {
  const uint64_t flip = xa & zb & (xb ^ za ^ 1);
  xb ^= xa;
  za ^= zb;
  return flip;
}
}  // namespace

// Composite gates run their decomposition on each row's bits in one pass over the rows.
void Clifford::apply_code(ph::GateCode code, int a, int b) {
  using enum ph::GateCode;
  switch (code) {
    case kI: break;
    case kH: h(a); break;
    case kS: s(a); break;
    case kSdg:
      update(a, a, [](uint64_t& x, uint64_t& z, uint64_t&, uint64_t&) {
        // S three times is its inverse. A row X goes to Y, then -X, then -Y, so one of the three
        // calls reports a flip.
        return s_bits(x, z) ^ s_bits(x, z) ^ s_bits(x, z);
      });
      break;
    case kZ:
      update(a, a, [](uint64_t& x, uint64_t& z, uint64_t&, uint64_t&) { return s_bits(x, z) ^ s_bits(x, z); });
      break;
    case kX:
      update(a, a, [](uint64_t& x, uint64_t& z, uint64_t&, uint64_t&) {
        // X equals H Z H, with Z as two S; a Z row comes back as -Z.
        return h_bits(x, z) ^ s_bits(x, z) ^ s_bits(x, z) ^ h_bits(x, z);
      });
      break;
    case kY:
      update(a, a, [](uint64_t& x, uint64_t& z, uint64_t&, uint64_t&) {
        return h_bits(x, z) ^ s_bits(x, z) ^ s_bits(x, z) ^ h_bits(x, z) ^ s_bits(x, z) ^ s_bits(x, z);
      });
      break;
    case kCx: cx(a, b); break;
    case kCz:
      update(a, b, [](uint64_t& xa, uint64_t& za, uint64_t& xb, uint64_t& zb) {
        // CZ is CX with an H on the target before and after.
        uint64_t f = h_bits(xb, zb);
        f ^= cx_bits(xa, za, xb, zb);
        return f ^ h_bits(xb, zb);
      });
      break;
    case kCy:
      update(a, b, [](uint64_t& xa, uint64_t& za, uint64_t& xb, uint64_t& zb) {
        // Three S undo one S, so this is the inverse S on the target, then CX, then S, which makes
        // CY.
        uint64_t f = s_bits(xb, zb);
        f ^= s_bits(xb, zb);
        f ^= s_bits(xb, zb);
        f ^= cx_bits(xa, za, xb, zb);
        return f ^ s_bits(xb, zb);
      });
      break;
    case kSwap:
      update(a, b, [](uint64_t& xa, uint64_t& za, uint64_t& xb, uint64_t& zb) {
        std::swap(xa, xb);
        std::swap(za, zb);
        return uint64_t{0};
      });
      break;
    default: throw std::invalid_argument("Not a Clifford gate");
  }
}

// Only the code is checked here, not cond_bit, so a caller that needs the condition respected
// tests is_clifford first. at() throws when a wire is missing.
void Clifford::apply(const ph::Gate& gate) {
  const ph::GateCode code = gate.code();
  if (!ph::is_clifford_code(code)) throw std::invalid_argument("Not a Clifford gate");
  const int a = gate.wires.at(0);
  const int b = ph::is_two_wire_clifford(code) ? gate.wires.at(1) : 0;
  apply_code(code, a, b);
}

void Clifford::rowsum_into(uint64_t* out_x, uint64_t* out_z, uint8_t& out_phase, int row) const {
  multiply_into(x_row(row), z_row(row), phase_[row], out_x, out_z, out_phase, words_);
}

double Clifford::expect_z(const std::vector<uint64_t>& mask) const {
  // An odd overlap means the row anticommutes with the Z product.
  auto odd_x_in_mask = [&](int r) {
    const uint64_t* xr = x_row(r);
    int par = 0;
    for (int w = 0; w < words_; ++w) par ^= std::popcount(xr[w] & mask[w]) & 1;
    return par != 0;
  };
  // One anticommuting stabilizer makes both results equally likely, so the mean is 0.
  for (int r = n_; r < 2 * n_; ++r)
    if (odd_x_in_mask(r)) return 0.0;
  std::vector<uint64_t> ox(words_, 0), oz(words_, 0);
  uint8_t sign = 0;
  // Otherwise the Z product is, up to sign, a product of stabilizers, and stabilizer n + i is a
  // factor exactly when row i anticommutes with it. After X on a single qubit the stabilizer is
  // -Z, and the result is -1.
  for (int i = 0; i < n_; ++i)
    if (odd_x_in_mask(i)) rowsum_into(ox.data(), oz.data(), sign, n_ + i);
  for (int w = 0; w < words_; ++w)
    if (ox[w] != 0 || oz[w] != mask[w]) throw std::invalid_argument("Stabilizer bookkeeping failed");
  return sign ? -1.0 : 1.0;
}

std::vector<uint64_t> Clifford::sample(int shots, ph::Rng& rng) const {
  const int n = n_, W = words_;
  // Work copy of the stabilizer rows.
  std::vector<uint64_t> sx(x_.begin() + static_cast<ptrdiff_t>(n) * W, x_.end());
  std::vector<uint64_t> sz(z_.begin() + static_cast<ptrdiff_t>(n) * W, z_.end());
  std::vector<uint8_t> sp(phase_.begin() + n, phase_.end());
  auto swap_rows = [&](int a, int b) {
    for (int w = 0; w < W; ++w) {
      std::swap(sx[static_cast<size_t>(a) * W + w], sx[static_cast<size_t>(b) * W + w]);
      std::swap(sz[static_cast<size_t>(a) * W + w], sz[static_cast<size_t>(b) * W + w]);
    }
    std::swap(sp[a], sp[b]);
  };
  auto xbit = [&](int r, int j) { return (sx[static_cast<size_t>(r) * W + j / 64] >> (j % 64)) & 1; };

  // 1. Gaussian elimination on the X bits: the pivot rows span the support directions.
  int rank = 0;
  for (int j = 0; j < n && rank < n; ++j) {
    int piv = -1;
    for (int r = rank; r < n; ++r)
      if (xbit(r, j)) {
        piv = r;
        break;
      }
    if (piv < 0) continue;
    if (piv != rank) swap_rows(piv, rank);
    // Clears column j above and below the pivot, signs included, so that the rows from rank on end
    // up without X bits.
    for (int r = 0; r < n; ++r) {
      if (r == rank || !xbit(r, j)) continue;
      multiply_into(&sx[static_cast<size_t>(rank) * W], &sz[static_cast<size_t>(rank) * W], sp[rank],
                    &sx[static_cast<size_t>(r) * W], &sz[static_cast<size_t>(r) * W], sp[r], W);
    }
    ++rank;
  }

  // 2-3. The remaining rows are Z-only: parity(z & outcome) = sign. Reduced row-echelon form over GF(2).
  const int m = n - rank;
  std::vector<uint64_t> eq(static_cast<size_t>(m) * W);
  std::vector<uint8_t> rhs(m);
  for (int e = 0; e < m; ++e) {
    for (int w = 0; w < W; ++w) eq[static_cast<size_t>(e) * W + w] = sz[static_cast<size_t>(rank + e) * W + w];
    rhs[e] = sp[rank + e];
  }
  auto ebit = [&](int e, int k) { return (eq[static_cast<size_t>(e) * W + k / 64] >> (k % 64)) & 1; };
  std::vector<int> pivot_col;
  int used = 0;
  for (int k = 0; k < n && used < m; ++k) {
    int piv = -1;
    for (int e = used; e < m; ++e)
      if (ebit(e, k)) {
        piv = e;
        break;
      }
    if (piv < 0) continue;
    if (piv != used) {
      for (int w = 0; w < W; ++w) std::swap(eq[static_cast<size_t>(piv) * W + w], eq[static_cast<size_t>(used) * W + w]);
      std::swap(rhs[piv], rhs[used]);
    }
    for (int e = 0; e < m; ++e) {
      if (e == used || !ebit(e, k)) continue;
      // Z-only rows multiply without factors of i, so plain XOR is enough here.
      for (int w = 0; w < W; ++w) eq[static_cast<size_t>(e) * W + w] ^= eq[static_cast<size_t>(used) * W + w];
      rhs[e] ^= rhs[used];
    }
    // Later swaps touch only rows from used on, so pivot_col[e] stays the column of equation e.
    pivot_col.push_back(k);
    ++used;
  }
  // 4. Equations without pivot are all-zero; a nonzero right-hand side would be a contradiction.
  for (int e = used; e < m; ++e)
    if (rhs[e]) throw std::invalid_argument("Inconsistent stabilizer equations");

  // 5-6. Particular outcome and the solution-space basis, kept as their first words (qubits 0..63).
  auto bit64 = [](int k) { return k < 64 ? uint64_t{1} << k : uint64_t{0}; };
  uint64_t particular = 0;
  std::vector<char> is_pivot(n, 0);
  for (int e = 0; e < used; ++e) {
    is_pivot[pivot_col[e]] = 1;
    if (rhs[e]) particular |= bit64(pivot_col[e]);
  }
  std::vector<uint64_t> basis;
  basis.reserve(rank);
  for (int col = 0; col < n; ++col) {
    if (is_pivot[col]) continue;
    // Setting one free qubit also flips each pivot qubit whose equation holds it, which keeps the
    // parities. A Bell pair has one equation, q0 + q1 = 0 mod 2: pivot 0, free qubit 1, basis
    // vector 0b11, outcomes 00 and 11.
    uint64_t v = bit64(col);
    for (int e = 0; e < used; ++e)
      if (ebit(e, col)) v |= bit64(pivot_col[e]);
    basis.push_back(v);
  }

  // 7. One draw per basis vector per shot; its lowest bit decides.
  std::vector<uint64_t> out(static_cast<size_t>(shots > 0 ? shots : 0), particular);
  if (basis.empty()) return out;
  for (uint64_t& word : out) {
    uint64_t o = particular;
    // 0 minus the bit is all ones or zero, so v is applied or skipped without a branch. A vector
    // whose qubits all lie above 63 is 0 but still uses a draw.
    for (const uint64_t v : basis) o ^= v & (uint64_t{0} - (rng() & 1));
    word = o;
  }
  return out;
}

}  // namespace cl
