#include "core/state.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/kernel.h"
#include "core/workers.h"

namespace ph {

namespace {

// |a|^2, where an infinite part counts +infinity even next to a NaN.
inline double weight(const cplx& a) {
  if (std::isinf(a.real()) || std::isinf(a.imag())) return INFINITY;
  return a.real() * a.real() + a.imag() * a.imag();
}

// acc plus the weights of count amplitudes, added in index order. The plain sum differs from the rule of
// `weight` only when it comes out NaN, so that case is summed again by the rule.
inline double add_weights(double acc, const cplx* a, unsigned long long count) {
  double s = acc;
  for (unsigned long long k = 0; k < count; ++k) s += a[k].real() * a[k].real() + a[k].imag() * a[k].imag();
  if (!std::isnan(s)) return s;
  s = acc;
  for (unsigned long long k = 0; k < count; ++k) s += weight(a[k]);
  return s;
}

// Calls f(first index, count, bit value) for the stretches of 2^q amplitudes in index order.
template <class F>
void halves(unsigned long long size, int q, F&& f) {
  const unsigned long long half = 1ULL << q;
  for (unsigned long long base = 0; base < size; base += 2 * half) {
    f(base, half, 0);
    f(base + half, half, 1);
  }
}

// The bits of v placed, from the lowest up, at the set positions of mask.
unsigned long long deposit(unsigned long long v, uint64_t mask) {
  unsigned long long out = 0;
  for (; mask != 0 && v != 0; mask &= mask - 1, v >>= 1)
    if (v & 1) out |= mask & (~mask + 1);
  return out;
}

bool positive_finite(double x) { return std::isfinite(x) && x > 0.0; }

}  // namespace

State::~State() {
  give(std::move(amps));
  give(std::move(scratch));
}

void State::materialize() {
  Amps old = std::move(amps);
  old.resize(0);
  amps = take(size(), true);
}

void State::full(const Op& op) {
  const bool pairs = op.kind == kMatrix || op.kind == kControlled || op.kind == kMultiX;
  const unsigned long long range = pairs ? size() / 2 : size();
  if (op.kind < kMatrix || op.kind > kDiagonal) throw std::logic_error("not a kernel op");
  cplx* data = amps.data;
  parallel(range, [data, &op](unsigned long long b, unsigned long long e) { kernel(data, op, b, e); });
}

void State::flip(int q) {
  Op x;
  x.kind = kMultiX;
  x.target = q;
  full(x);
}

double State::norm() const {
  const unsigned long long total = size();
  const int parts = parallel_parts(total);
  std::vector<double> slots(static_cast<size_t>(std::max(parts, 1)), 0.0);
  const cplx* data = amps.data;
  chunks(total, parts, [&slots, data](int part, unsigned long long b, unsigned long long e) {
    slots[static_cast<size_t>(part)] = add_weights(0.0, data + b, e - b);
  });
  double sum = 0.0;
  for (double s : slots) sum += s;
  return sum;
}

int State::measure(int q, Rng& rng) {
  double p[2] = {0.0, 0.0};
  halves(size(), q, [&](unsigned long long from, unsigned long long count, int v) {
    p[v] = add_weights(p[v], amps.data + from, count);
  });
  const double total = p[0] + p[1];
  if (!positive_finite(total)) throw std::invalid_argument("Invalid measurement state");
  const int outcome = uniform(rng) < p[1] / total ? 1 : 0;
  const double k = p[outcome];
  if (!(k > 0.0)) throw std::invalid_argument("Impossible measurement branch");
  const double factor = 1.0 / std::sqrt(k);
  halves(size(), q, [&](unsigned long long from, unsigned long long count, int v) {
    cplx* a = amps.data + from;
    if (v == outcome) {
      for (unsigned long long j = 0; j < count; ++j) a[j] *= factor;
    } else {
      std::memset(static_cast<void*>(a), 0, count * sizeof(cplx));
    }
  });
  return outcome;
}

void State::damping(int q, double gamma, Rng& rng) {
  const double w = norm();
  double p1 = 0.0;
  halves(size(), q, [&](unsigned long long from, unsigned long long count, int v) {
    if (v == 1) p1 = add_weights(p1, amps.data + from, count);
  });
  if (!positive_finite(w)) throw std::invalid_argument("Invalid damping state");
  const double u = uniform(rng);
  const bool jump = u < gamma * p1 / w;
  const double k = jump ? gamma * p1 : w - gamma * p1;
  if (!(k > 0.0)) throw std::invalid_argument("Impossible damping branch");
  const double root_k = std::sqrt(k), root_g = std::sqrt(gamma), root_rest = std::sqrt(1.0 - gamma);
  const unsigned long long half = 1ULL << q;
  for (unsigned long long base = 0; base < size(); base += 2 * half) {
    cplx* a0 = amps.data + base;
    cplx* a1 = a0 + half;
    for (unsigned long long j = 0; j < half; ++j) {
      if (jump) {
        a0[j] = a1[j] * root_g / root_k;
        a1[j] = 0.0;
      } else {
        a0[j] = a0[j] / root_k;
        a1[j] = a1[j] * root_rest / root_k;
      }
    }
  }
}

void State::diffuse() {
  const unsigned long long total = size();
  const int parts = parallel_parts(total);
  std::vector<cplx> slots(static_cast<size_t>(std::max(parts, 1)), cplx(0.0, 0.0));
  cplx* data = amps.data;
  chunks(total, parts, [&slots, data](int part, unsigned long long b, unsigned long long e) {
    double re = 0.0, im = 0.0;
    for (unsigned long long k = b; k < e; ++k) {
      re += data[k].real();
      im += data[k].imag();
    }
    slots[static_cast<size_t>(part)] = cplx(re, im);
  });
  cplx sum(0.0, 0.0);
  for (const cplx& s : slots) sum += s;
  const cplx point = (2.0 * sum) / static_cast<double>(total);
  parallel(total, [data, point](unsigned long long b, unsigned long long e) {
    for (unsigned long long k = b; k < e; ++k) data[k] = cplx(point.real() - data[k].real(), point.imag() - data[k].imag());
  });
}

void State::dynamic_op(const Op& op, std::vector<int>& bits, Rng& rng) {
  if (op.cond_bit >= 0 && bits.at(static_cast<size_t>(op.cond_bit)) != op.cond_value) return;
  switch (op.kind) {
    case kMark:
      if (op.marked < size()) amps.data[op.marked] = -amps.data[op.marked];
      return;
    case kDiffuse:
      diffuse();
      return;
    case kMeasure: {
      const int outcome = measure(op.target, rng);
      bits.at(static_cast<size_t>(op.second)) = outcome;
      return;
    }
    case kReset:
      if (measure(op.target, rng) == 1) flip(op.target);
      return;
    case kBitFlip:
      if (uniform(rng) < op.probability) flip(op.target);
      return;
    case kPhaseFlip:
      if (uniform(rng) < op.probability) {
        Op z;
        z.kind = kPhase;
        z.mask = bit(op.target);
        z.phase = -1.0;
        full(z);
      }
      return;
    case kDamp:
      damping(op.target, op.probability, rng);
      return;
    default:
      full(op);
  }
}

void State::swap_bits(const std::vector<std::pair<int, int>>& pairs) {
  if (pairs.empty()) return;
  for (const auto& [x, y] : pairs)
    if (x < 0 || y < 0 || x >= n || y >= n) throw std::logic_error("bit position outside the state");
  if (scratch.count != amps.count) {
    give(std::move(scratch));
    scratch = take(amps.count, false);
  }
  int low = n;
  for (const auto& [x, y] : pairs) low = std::min(low, std::min(x, y));
  const unsigned long long runs = size() >> low;
  const int parts = runs >= 16 ? run_threads : 1;
  const cplx* from = amps.data;
  cplx* to = scratch.data;
  // Exchanging bit values pair by pair permutes the bit positions, so the source index of m = high | low
  // (disjoint bits) is source(high) | source(low).
  auto source = [&pairs](unsigned long long m) {
    for (const auto& [x, y] : pairs)
      if (((m >> x) ^ (m >> y)) & 1) m ^= (1ULL << x) | (1ULL << y);
    return m;
  };
  if (low >= 6) {
    // Runs of at least 1 KiB, written in order. The source of run r is that of its bits above the
    // next `k` ones (once per 2^k runs) combined with a table for those k bits.
    const unsigned long long run = 1ULL << low;
    const int k = std::min(8, n - low);
    std::vector<unsigned long long> table(1ULL << k);
    for (unsigned long long j = 0; j < table.size(); ++j) table[j] = source(j << low);
    const unsigned long long* t = table.data();
    const unsigned long long lows = (1ULL << k) - 1;
    chunks(runs, parts, [&, run, k, lows, t](int, unsigned long long b, unsigned long long e) {
      unsigned long long base = source((b >> k) << (low + k));
      for (unsigned long long r = b; r < e; ++r) {
        if ((r & lows) == 0) base = source(r << low);
        const cplx* src = from + (base | t[r & lows]);
        cplx* dst = to + (r << low);
        for (unsigned long long j = 0; j < run; ++j) dst[j] = src[j];
      }
    });
  } else {
    // Short runs: copy tile by tile, a tile being every index that differs from its first one only in
    // the low `c` destination bits or in the destination bits that come from the low `c` source bits.
    // Each tile then reads and writes whole stretches of 2^c amplitudes while they are in cache.
    const int c = std::min(n, 6);
    uint64_t tile_bits = low_mask(c);
    for (int d = 0; d < n; ++d)
      if (source(1ULL << d) < (1ULL << c)) tile_bits |= bit(d);
    const uint64_t outer_bits = low_mask(n) & ~tile_bits;
    const unsigned long long tile = 1ULL << __builtin_popcountll(tile_bits);
    std::vector<unsigned long long> to_off(tile), from_off(tile);
    for (unsigned long long g = 0; g < tile; ++g) {
      to_off[g] = deposit(g, tile_bits);
      from_off[g] = source(to_off[g]);
    }
    const unsigned long long* dt = to_off.data();
    const unsigned long long* st = from_off.data();
    chunks(size() / tile, parts, [&](int, unsigned long long b, unsigned long long e) {
      for (unsigned long long r = b; r < e; ++r) {
        const unsigned long long m = deposit(r, outer_bits);
        const cplx* src = from + source(m);
        cplx* dst = to + m;
        for (unsigned long long g = 0; g < tile; ++g) dst[dt[g]] = src[st[g]];
      }
    });
  }
  std::swap(amps, scratch);
}

}  // namespace ph
