#include "core/state.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

#include "core/blocked.h"
#include "core/compensated.h"
#include "core/kernel.h"
#include "core/run_state.h"
#include "core/workers.h"

namespace ph {

namespace {

// A pool part of a long pass looks at the cancel byte every 64 steps and stops once it is set; the pass
// then throws "Cancelled", so a half-done pass never passes for a finished one.
bool cancel_seen(unsigned long long step, std::atomic<bool>& stopped) {
  if ((step & 63) != 0 || cancel_flag.load(std::memory_order_relaxed) == 0) return false;
  stopped.store(true, std::memory_order_relaxed);
  return true;
}

// |a|^2, where an infinite part counts +infinity even next to a NaN.
inline double weight(const cplx& a) {
  if (std::isinf(a.real()) || std::isinf(a.imag())) return INFINITY;
  return a.real() * a.real() + a.imag() * a.imag();
}

// Adds the weights of count amplitudes to acc, in index order with compensation (a long run of
// measurements or norms must not drift). The sum differs from the rule of `weight` only when it comes out
// NaN, so that case is summed again by the rule.
inline void add_weights(CompensatedSum& acc, const cplx* a, unsigned long long count) {
  const double before = acc.value();
  acc.add(weight_sum(a, count));
  if (!std::isnan(acc.value()) || std::isnan(before)) return;
  double s = before;
  for (unsigned long long k = 0; k < count; ++k) s += weight(a[k]);
  acc = CompensatedSum{s, 0.0};
}

inline double weights(const cplx* a, unsigned long long count) {
  CompensatedSum s;
  add_weights(s, a, count);
  return s.value();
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

// Copies that bypass the cache on the way out: a permutation writes a whole buffer that is read only by
// the next operation, so reading each target line in first (as a plain store does) would only add
// traffic. stream_done orders the streamed stores before the job ends.
#if defined(__SSE2__)
inline void stream_one(cplx* to, const cplx& value) {
  _mm_stream_pd(reinterpret_cast<double*>(to), _mm_loadu_pd(reinterpret_cast<const double*>(&value)));
}
inline void stream_done() { _mm_sfence(); }
#else
inline void stream_one(cplx* to, const cplx& value) { *to = value; }
inline void stream_done() {}
#endif

inline void stream_copy(cplx* to, const cplx* from, unsigned long long count) {
  for (unsigned long long j = 0; j < count; ++j) stream_one(to + j, from[j]);
}

}  // namespace

State::~State() {
  give(std::move(amps));
  give(std::move(scratch));
}

void State::materialize() {
  Amps old = std::move(amps);
  old.resize(0);
  amps = take(size(), true);
  support = ~uint64_t{0};
}

void State::full(const Op& op) {
  const bool pairs = op.kind == kMatrix || op.kind == kControlled || op.kind == kMultiX;
  const unsigned long long range = pairs ? size() / 2 : size();
  if (op.kind < kMatrix || op.kind > kDiagonal) throw std::logic_error("not a kernel op");
  support = ~uint64_t{0};
  cplx* data = amps.data;
  parallel(range, [data, &op](unsigned long long b, unsigned long long e) { kernel(data, op, b, e); });
}

void State::blocked(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits) {
  if (bits < 0 || bits > n) throw std::logic_error("block wider than the state");
  if (first >= last) return;
  check_block_run(ops, first, last, bits);
  cplx* data = amps.data;
  // Blocks whose number has a 1 outside the support are zero and stay zero under the run. The blocks
  // that may hold something are stretches of 2^low consecutive ones (the support's low run of block
  // bits), one per combination of its other block bits.
  const uint64_t block_bits = (support >> bits) & low_mask(n - bits);
  const int low = std::countr_one(block_bits);
  const uint64_t outer = block_bits & ~low_mask(low);
  const unsigned long long stretch = 1ULL << low;
  const unsigned long long live = stretch << std::popcount(outer);
  for (unsigned long k = first; k < last; ++k) {
    const Op& op = ops[k];
    if (op.kind == kPhase || op.kind == kDiagonal || (op.kind == kMatrix && diagonal_matrix(op))) continue;
    support |= op.kind == kControlled || op.kind == kMultiX ? bit(op.target) : op_positions(op, 0);
  }
  // A run over a wide state takes seconds: each part looks at the cancel byte between slices of 8 MiB and
  // leaves the rest undone once it is set; the run then ends as cancelled, never as a half-applied success.
  const unsigned long long slice = std::max<unsigned long long>(1, (1ULL << 19) >> bits);
  std::atomic<bool> stopped{false};
  // Live blocks are numbered in order; k-th live block = its stretch's first block + k % stretch.
  chunks(live, blocked_parts(n, bits), [&](int, unsigned long long b, unsigned long long e) {
    while (b < e) {
      const unsigned long long start = deposit(b >> low, outer) | (b & (stretch - 1));
      const unsigned long long end = start + std::min(e - b, stretch - (b & (stretch - 1)));
      for (unsigned long long s = start; s < end; s += slice) {
        if (cancel_seen(0, stopped)) return;
        blocked_body(data, bits, ops, first, last, s, std::min(end, s + slice));
      }
      b += end - start;
    }
  });
  if (stopped.load()) throw std::runtime_error("Cancelled");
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
    slots[static_cast<size_t>(part)] = weights(data + b, e - b);
  });
  CompensatedSum sum;
  for (double s : slots) sum.add(s);
  return sum.value();
}

int State::measure(int q, Rng& rng) {
  support = ~uint64_t{0};
  CompensatedSum sums[2];
  halves(size(), q, [&](unsigned long long from, unsigned long long count, int v) {
    add_weights(sums[v], amps.data + from, count);
  });
  const double p[2] = {sums[0].value(), sums[1].value()};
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
  support = ~uint64_t{0};
  const double w = norm();
  CompensatedSum ones;
  halves(size(), q, [&](unsigned long long from, unsigned long long count, int v) {
    if (v == 1) add_weights(ones, amps.data + from, count);
  });
  const double p1 = ones.value();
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
  support = ~uint64_t{0};
  const unsigned long long total = size();
  const int parts = parallel_parts(total);
  std::vector<cplx> slots(static_cast<size_t>(std::max(parts, 1)), cplx(0.0, 0.0));
  cplx* data = amps.data;
  // The mean is taken with compensated sums: its rounding error makes every round slightly non-unitary,
  // which thousands of rounds would pile up into a norm drift.
  chunks(total, parts, [&slots, data](int part, unsigned long long b, unsigned long long e) {
    slots[static_cast<size_t>(part)] = amplitude_sum(data + b, e - b);
  });
  CompensatedSum re, im;
  for (const cplx& s : slots) {
    re.add(s.real());
    im.add(s.imag());
  }
  const cplx sum(re.value(), im.value());
  const cplx point = (2.0 * sum) / static_cast<double>(total);
  parallel(total, [data, point](unsigned long long b, unsigned long long e) {
    for (unsigned long long k = b; k < e; ++k) data[k] = cplx(point.real() - data[k].real(), point.imag() - data[k].imag());
  });
}

bool State::grover_stretch(const std::vector<Op>& stretch) {
  const unsigned long long total = size();
  unsigned long long target = total;  // none
  int diffusions = 0;
  for (const Op& op : stretch) {
    if (conditioned(op)) return false;
    if (op.kind == kDiffuse) {
      ++diffusions;
    } else if (op.kind != kMark) {
      return false;
    } else if (op.marked < total) {
      if (target != total && op.marked != target) return false;
      target = op.marked;
    }
  }
  if (diffusions < 2) return false;
  support = ~uint64_t{0};
  const int parts = parallel_parts(total);
  std::vector<cplx> slots(static_cast<size_t>(std::max(parts, 1)), cplx(0.0, 0.0));
  cplx* data = amps.data;
  chunks(total, parts, [&slots, data](int part, unsigned long long b, unsigned long long e) {
    slots[static_cast<size_t>(part)] = amplitude_sum(data + b, e - b);
  });
  CompensatedSum re, im;
  for (const cplx& s : slots) {
    re.add(s.real());
    im.add(s.imag());
  }
  cplx sum(re.value(), im.value());
  cplx marked = target < total ? data[target] : cplx(0.0, 0.0);
  // Every amplitude but the marked one ends as sign * x + shift.
  double sign = 1.0;
  cplx shift(0.0, 0.0);
  for (const Op& op : stretch) {
    if (op.kind == kMark) {
      if (op.marked >= total) continue;
      sum -= 2.0 * marked;
      marked = -marked;
    } else {
      const cplx point = (2.0 * sum) / static_cast<double>(total);
      marked = point - marked;
      shift = point - shift;
      sign = -sign;
    }
  }
  parallel(total, [data, sign, shift](unsigned long long b, unsigned long long e) {
    for (unsigned long long k = b; k < e; ++k)
      data[k] = cplx(sign * data[k].real() + shift.real(), sign * data[k].imag() + shift.imag());
  });
  if (target < total) data[target] = marked;
  return true;
}

void State::dynamic_op(const Op& op, std::vector<int>& bits, Rng& rng) {
  if (op.cond_bit >= 0 && bits.at(static_cast<size_t>(op.cond_bit)) != op.cond_value) return;
  support = ~uint64_t{0};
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
  std::vector<std::pair<int, int>> moving;
  uint64_t named = 0;
  bool disjoint = true;
  for (const auto& [x, y] : pairs) {
    if (x == y) continue;  // exchanging a bit with itself changes nothing
    if (named & (bit(x) | bit(y))) disjoint = false;
    named |= bit(x) | bit(y);
    moving.emplace_back(x, y);
  }
  if (moving.empty()) return;
  uint64_t moved = support;
  for (const auto& [x, y] : moving)
    if (((moved >> x) ^ (moved >> y)) & 1) moved ^= bit(x) | bit(y);
  support = ~uint64_t{0};  // a cancelled exchange leaves the amplitudes anywhere
  if (disjoint) swap_in_place(moving, named);
  else swap_through_scratch(moving);
  support = moved;
}

void State::swap_in_place(const std::vector<std::pair<int, int>>& pairs, uint64_t named) {
  // Pairs with no position in common make the index map its own inverse: the amplitude at m and the one
  // at source(m) trade places, and every other amplitude stays. Only amplitudes that move are read and
  // written, and no second buffer is needed.
  auto source = [&pairs](unsigned long long m) {
    for (const auto& [x, y] : pairs)
      if (((m >> x) ^ (m >> y)) & 1) m ^= (1ULL << x) | (1ULL << y);
    return m;
  };
  cplx* a = amps.data;
  const int low = __builtin_ctzll(named);
  const int c = std::min(n, 6);
  if (low >= c) {
    // Runs of 2^low amplitudes (at least 1 KiB) move whole: run r trades places with run source(r).
    const unsigned long long run = 1ULL << low;
    const unsigned long long runs = size() >> low;
    std::atomic<bool> stopped{false};
    chunks(runs, runs >= 16 ? run_threads : 1, [&, a, run](int, unsigned long long b, unsigned long long e) {
      for (unsigned long long r = b; r < e; ++r) {
        if (cancel_seen(r - b, stopped)) return;
        const unsigned long long s = source(r << low) >> low;
        if (s > r) std::swap_ranges(a + (r << low), a + (r << low) + run, a + (s << low));
      }
    });
    if (stopped.load()) throw std::runtime_error("Cancelled");
    return;
  }
  // Some pair has a position below c: the tile of an index is every index that differs from it only in
  // the low c bits or in a position paired with one of them. The exchange maps a tile onto the tile of
  // source(base) as a whole, so tiles are gathered into a buffer (stretch by stretch: the stretches lie a
  // power of two apart and would evict each other if they were permuted in place) and written back.
  const unsigned long long stretch = 1ULL << c;
  uint64_t tile_bits = low_mask(c);
  for (const auto& [x, y] : pairs)
    if (std::min(x, y) < c) tile_bits |= bit(x) | bit(y);
  const uint64_t unit_bits = tile_bits & ~low_mask(c);
  const uint64_t outer_bits = low_mask(n) & ~tile_bits;
  const unsigned long long units = 1ULL << __builtin_popcountll(unit_bits);
  const unsigned long long tile = units * stretch;
  std::vector<unsigned long long> unit_off(units);
  for (unsigned long long u = 0; u < units; ++u) unit_off[u] = deposit(u, unit_bits);
  // from[g]: where in the gathered partner tile the amplitude for tile slot g (unit g / stretch, offset
  // g % stretch) comes from.
  std::vector<unsigned long long> from(tile);
  for (unsigned long long g = 0; g < tile; ++g) {
    const unsigned long long d = source(unit_off[g / stretch] | (g % stretch));
    const auto unit = static_cast<unsigned long long>(
        std::find(unit_off.begin(), unit_off.end(), d & ~(stretch - 1)) - unit_off.begin());
    from[g] = unit * stretch + (d & (stretch - 1));
  }
  const unsigned long long outer = size() / tile;
  const int parts = outer >= 16 ? run_threads : 1;
  const unsigned long long* uo = unit_off.data();
  const unsigned long long* fr = from.data();
  std::atomic<bool> stopped{false};
  chunks(outer, parts, [&, a, uo, fr, units, stretch, tile](int, unsigned long long b, unsigned long long e) {
    // The thread's working copy of the blocked engine holds both tiles: its pages are in use already,
    // where a fresh buffer per call would cost a page fault every 4 KiB.
    const WorkingCopy copy = working_copy(2 * tile);
    cplx* mine = reinterpret_cast<cplx*>(copy.re);
    cplx* partner = reinterpret_cast<cplx*>(copy.im);
    auto gather = [&](unsigned long long base, cplx* to) {
      for (unsigned long long u = 0; u < units; ++u)
        std::memcpy(static_cast<void*>(to + u * stretch), a + base + uo[u], stretch * sizeof(cplx));
    };
    auto scatter = [&](unsigned long long base, const cplx* taken) {
      for (unsigned long long u = 0; u < units; ++u) {
        cplx* to = a + base + uo[u];
        const unsigned long long* f = fr + u * stretch;
        for (unsigned long long j = 0; j < stretch; ++j) to[j] = taken[f[j]];
      }
    };
    for (unsigned long long r = b; r < e; ++r) {
      if (cancel_seen(r - b, stopped)) return;
      const unsigned long long base = deposit(r, outer_bits);
      const unsigned long long other = source(base);
      if (other < base) continue;  // done with its partner
      gather(base, mine);
      if (other == base) {
        scatter(base, mine);
      } else {
        gather(other, partner);
        scatter(base, partner);
        scatter(other, mine);
      }
    }
  });
  if (stopped.load()) throw std::runtime_error("Cancelled");
}

void State::swap_through_scratch(const std::vector<std::pair<int, int>>& pairs) {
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
        stream_copy(to + (r << low), from + (base | t[r & lows]), run);
      }
      stream_done();
    });
  } else {
    // Short runs: copy tile by tile, a tile being every index that differs from its first one only in
    // the low `c` destination bits or in the destination bits that come from the low `c` source bits.
    // A tile reads 2^m whole source stretches of 2^c amplitudes and writes 2^m whole target stretches.
    // The stretches lie a power of two apart, so they would share cache sets and evict each other
    // before every amplitude of a line is used: each tile is first gathered, stretch by stretch, into a
    // per-part buffer whose slots are padded by one line, and written out from there in target order.
    const int c = std::min(n, 6);
    const unsigned long long stretch = 1ULL << c;
    uint64_t tile_bits = low_mask(c);
    for (int d = 0; d < n; ++d)
      if (source(1ULL << d) < stretch) tile_bits |= bit(d);
    const uint64_t outer_bits = low_mask(n) & ~tile_bits;
    const unsigned long long tile = 1ULL << __builtin_popcountll(tile_bits);
    std::vector<unsigned long long> to_off(tile), units;
    for (unsigned long long g = 0; g < tile; ++g) {
      to_off[g] = deposit(g, tile_bits);
      const unsigned long long unit = source(to_off[g]) & ~(stretch - 1);
      if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    }
    const unsigned long long slot = stretch + 4;  // one line of padding per slot
    constexpr unsigned long long kAhead = 4;       // stretches fetched ahead
    std::vector<unsigned long long> buf_off(tile);
    for (unsigned long long g = 0; g < tile; ++g) {
      const unsigned long long from_local = source(to_off[g]);
      const unsigned long long k = static_cast<unsigned long long>(
          std::find(units.begin(), units.end(), from_local & ~(stretch - 1)) - units.begin());
      buf_off[g] = k * slot + (from_local & (stretch - 1));
    }
    std::vector<std::vector<cplx>> buffers(static_cast<size_t>(std::max(parts, 1)),
                                           std::vector<cplx>(units.size() * slot));
    const unsigned long long* dt = to_off.data();
    const unsigned long long* bt = buf_off.data();
    const unsigned long long* uo = units.data();
    const unsigned long long unit_count = units.size();
    chunks(size() / tile, parts, [&, dt, bt, uo, unit_count, tile, stretch, slot](int part, unsigned long long b,
                                                                                 unsigned long long e) {
      cplx* buf = buffers[static_cast<size_t>(part)].data();
      for (unsigned long long r = b; r < e; ++r) {
        const unsigned long long m = deposit(r, outer_bits);
        const cplx* src = from + source(m);
        const cplx* next = from + source(deposit(r + 1 < e ? r + 1 : r, outer_bits));
        for (unsigned long long k = 0; k < unit_count; ++k) {
          // Fetch a few stretches ahead only: stretches a power of two apart share cache sets, so
          // fetching a whole tile ahead would evict lines before they are used.
          const unsigned long long a = k + kAhead;
          const cplx* pf = a < unit_count ? src + uo[a] : next + uo[(a - unit_count) % unit_count];
          for (unsigned long long j = 0; j < stretch; j += 4) __builtin_prefetch(pf + j);
          std::memcpy(static_cast<void*>(buf + k * slot), src + uo[k], stretch * sizeof(cplx));
        }
        cplx* dst = to + m;
        for (unsigned long long g = 0; g < tile; ++g) stream_one(dst + dt[g], buf[bt[g]]);
      }
      stream_done();
    });
  }
  std::swap(amps, scratch);
}

}  // namespace ph
