/*
 * Draws shot words from a frame schedule by giving each shot a state vector plus a Pauli
 * correction, the corrections being stored as bit rows. sample_batch splits the shots over threads
 * and seeds each one; sample_batch_one cuts a thread's share into chunks and hands each drawing
 * operation its generator. Chunk::run walks the schedule once per chunk, changing vectors and
 * correction rows in step, and emit turns the outcome rows into words. Chunks must run in
 * ascending shot order, because the random streams only move forward.
 */
#include "stabilizer/frame_batch.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

#include "core/run_state.h"
#include "core/settings.h"
#include "core/workers.h"
#include "stabilizer/frame_kernels.h"

namespace rf {

namespace {

using Clock = std::chrono::steady_clock;

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

bool debug_enabled() {
  static const bool on = ph::env_present("PH_RAHMEN_DEBUG");
  return on;
}

bool draws_random(uint8_t kind) { return kind == kMr || kind == kMa; }

// Transposes a 64 × 64 bit matrix: bit c of row r moves to bit r of row c.
void transpose64(uint64_t a[64]) {
  uint64_t m = 0x00000000FFFFFFFFULL;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
    // Visits the rows whose bit j is clear, to exchange blocks with row k + j. For j = 32 that is
    // k = 0..31; then (31 + 33) & ~32 = 64 ends the loop.
    for (int k = 0; k < 64; k = (k + j + 1) & ~j) {
      const uint64_t t = ((a[k] >> j) ^ a[k + j]) & m;
      a[k] ^= t << j;
      a[k + j] ^= t;
    }
  }
}

// One pair of a rotation on a vector of the current size: indices and the signs (−1)^(z·j), (−1)^(z·i).
struct Pair {
  uint32_t i, j;
  double sj, si;
};

// The random words of one operation: draws its generator in order and remembers the last word, so a
// chunk that starts inside a 64-shot word uses the same word as the chunk before it.
struct WordStream {
  Xoshiro* gen = nullptr;
  uint64_t index = ~uint64_t{0};  // global word index of `word`
  uint64_t word = 0;
  uint64_t at(uint64_t global) {
    // index starts at all ones, so the first step wraps it to 0. Asking again for the current word
    // draws nothing, but asking for an earlier one would run the counter through nearly 2^64
    // values.
    while (index != global) {
      word = gen->next();
      index = index + 1;
    }
    return word;
  }
};

struct Stats {
  double ms[13] = {};
  int count[13] = {};
};

// Runs the schedule on `count` shots whose random draws come from gens[op] (one generator per operation
// that draws; the 64-shot words of mr through words_of[op]). Appends the shot words to `out`.
class Chunk {
 public:
  Chunk(const Sched& s, std::vector<Amp>& amps) : s_(s), amps_(amps), dim_(uint64_t{1} << s.peak) {}

  // `first` is the global index of the chunk's first shot.
  void run(uint64_t first, int count, const std::vector<Xoshiro*>& gens, std::vector<WordStream>& words_of,
           Stats* stats, std::vector<uint64_t>& out) {
    Batch b(s_.n, count);
    const int words = b.words;
    amps_.resize(static_cast<size_t>(count) * dim_);
    // Setting one amplitude is enough even though amps_ may hold values of the chunk before: the
    // live size starts at 1, and an activation writes its whole upper half before size doubles.
    for (int j = 0; j < count; ++j) amps_[j * dim_] = Amp(1, 0);
    uint64_t size = 1;
    std::vector<uint64_t> m(words), scratch(words);
    for (size_t k = 0; k < s_.ops.size(); ++k) {
      ph::poll_cancel();
      ph::progress_done.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
      const SOp& o = s_.ops[k];
      const auto t0 = stats ? Clock::now() : Clock::time_point{};
      const int sign = (o.phase >> 1) & 1;
      // Bit j of m says whether shot j's correction anticommutes with the operator: the operator's
      // Z part meets the X rows, its X part the Z rows. It has to be built before the switch, as
      // kMr swaps the rows of its qubit.
      if (o.kind == kRot || o.kind == kAct || o.kind == kMr || o.kind == kMf || o.kind == kMa) {
        std::fill(m.begin(), m.end(), 0);
        for (uint64_t q = o.qz; q; q &= q - 1) xor_row(m.data(), b.x(std::countr_zero(q)), words);
        for (uint64_t q = o.qx; q; q &= q - 1) xor_row(m.data(), b.z(std::countr_zero(q)), words);
      }
      switch (o.kind) {
        case kRot: rotate(o, count, size, m); break;
        case kAct:
          rotate(o, count, size, m);
          size *= 2;
          break;
        case kFcx:
          xor_row(b.x(o.qubit2), b.x(o.qubit), words);
          xor_row(b.z(o.qubit), b.z(o.qubit2), words);
          break;
        case kFcz:
          xor_row(b.z(o.qubit2), b.x(o.qubit), words);
          xor_row(b.z(o.qubit), b.x(o.qubit2), words);
          break;
        case kFs: xor_row(b.z(o.qubit), b.x(o.qubit), words); break;
        case kMr: {
          std::swap_ranges(b.x(o.qubit), b.x(o.qubit) + words, b.z(o.qubit));
          WordStream& g = words_of[k];
          uint64_t* xr = b.x(o.qubit);
          uint64_t* orow = b.out(o.rec);
          const uint64_t all = sign ? ~uint64_t{0} : 0;
          // A chunk may start inside a 64-shot word: first = 100 gives base 1 and offset 36, so
          // bits 0..27 come from global word 1 and the rest from word 2.
          const uint64_t off = first % 64, base = first / 64;
          const uint64_t last = (first + static_cast<uint64_t>(count) - 1) / 64;
          for (int w = 0; w < words; ++w) {
            // Bits of the chunk's word w: shots first + 64w ... of the global words base + w and the next.
            uint64_t r = g.at(base + w) >> off;
            // An offset of 0 must skip this, as a shift by 64 is undefined. The test against last
            // keeps the stream from running ahead of the word the next chunk may still need.
            if (off != 0 && base + w + 1 <= last) r |= g.at(base + w + 1) << (64 - off);
            xr[w] ^= r;
            orow[w] = all ^ m[w] ^ r;
          }
          break;
        }
        case kMf: {
          uint64_t* orow = b.out(o.rec);
          const uint64_t all = sign ? ~uint64_t{0} : 0;
          for (int w = 0; w < words; ++w) orow[w] = all ^ m[w];
          break;
        }
        case kWcq:
          for_each_shot(count, [&](Amp* v) { cq_vec(v, size, o.vbit, o.vpauli); });
          b.cq(o.qubit, o.qpauli, scratch);
          break;
        case kWsdg:
          for_each_shot(count, [&](Amp* v) {
            const uint64_t step = uint64_t{1} << o.vbit;
            for (uint64_t i = 0; i < size / 2; ++i) v[ins(i, o.vbit) + step] *= Amp(0, -1);
          });
          xor_row(b.z(o.qubit), b.x(o.qubit), words);
          break;
        case kWh:
          for_each_shot(count, [&](Amp* v) {
            const uint64_t step = uint64_t{1} << o.vbit;
            for (uint64_t k2 = 0; k2 < size / 2; ++k2) {
              const uint64_t i = ins(k2, o.vbit);
              const Amp a0 = v[i], a1 = v[i + step];
              v[i] = (a0 + a1) * kSqrtHalf;
              v[i + step] = (a0 - a1) * kSqrtHalf;
            }
          });
          std::swap_ranges(b.x(o.qubit), b.x(o.qubit) + words, b.z(o.qubit));
          break;
        case kWpar:
          for_each_shot(count, [&](Amp* v) {
            const uint64_t step = uint64_t{1} << o.vbit;
            for (uint64_t k2 = 0; k2 < size / 2; ++k2) {
              const uint64_t i = ins(k2, o.vbit);
              // Odd parity under vmask swaps the two amplitudes of the slot. The loop below does
              // the matching CX on the rows, from each qubit in qmask to o.qubit.
              if (std::popcount(i & o.vmask) & 1) std::swap(v[i], v[i + step]);
            }
          });
          for (uint64_t e = o.qmask; e; e &= e - 1) {
            const int q = std::countr_zero(e);
            xor_row(b.x(o.qubit), b.x(q), words);
            xor_row(b.z(q), b.z(o.qubit), words);
          }
          break;
        case kMa:
          measure(o, count, size, m, *gens[k], b);
          size /= 2;
          break;
        case kFcq: b.cq(o.qubit, o.qpauli, scratch); break;
        default: break;
      }
      if (stats && o.kind <= kFcq) {
        stats->ms[o.kind] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++stats->count[o.kind];
      }
    }
    emit(b, count, out);
  }

 private:
  static void xor_row(uint64_t* dst, const uint64_t* src, int words) {
    for (int w = 0; w < words; ++w) dst[w] ^= src[w];
  }

  template <class F>
  void for_each_shot(int count, F&& f) {
    for (int j = 0; j < count; ++j) f(amps_.data() + j * dim_);
  }

  static void cq_vec(Amp* v, uint64_t size, int control, const ps::Pauli& p) {
    const Amp h = ipow(p.phase);
    const uint64_t cb = uint64_t{1} << control;
    if (p.x != 0) {
      // The highest bit of p.x picks one index per pair. With size 8, control 0 and p.x = 0b110,
      // the pairs are 001 with 111 and 011 with 101. p.x must not contain the control bit, or j
      // would leave the controlled half.
      const int t = 63 - std::countl_zero(p.x);
      const int lo = std::min(t, control), hi = std::max(t, control);
      for (uint64_t k = 0; k < size / 4; ++k) {
        const uint64_t i = ins(ins(k, lo), hi) | cb, j = i ^ p.x;
        const Amp ai = v[i], aj = v[j];
        v[i] = h * sign_of(p.z & j) * aj;
        v[j] = h * sign_of(p.z & i) * ai;
      }
      return;
    }
    for (uint64_t k = 0; k < size / 2; ++k) {
      const uint64_t i = ins(k, control) | cb;
      v[i] *= h * sign_of(p.z & i);
    }
  }

  // Rotation (or activation) of every shot's vector; shots whose correction anticommutes with the
  // operator get the opposite angle.
  void rotate(const SOp& o, int count, uint64_t size, const std::vector<uint64_t>& m) {
    const double sn = std::sin(o.angle / 2), co = std::cos(o.angle / 2);
    // exp(-iθ/2·P) is cos(θ/2) - i·sin(θ/2)·P; bpos is the factor of the second term including the
    // phase of P, and its negative belongs to the opposite angle.
    const Amp bpos = Amp(0, -sn) * ipow(o.phase), bneg = -bpos;
    if (o.kind == kAct) {
      for (int j = 0; j < count; ++j) {
        Amp* v = amps_.data() + j * dim_;
        const Amp b = ((m[j >> 6] >> (j & 63)) & 1) ? bneg : bpos;
        // The new top slot receives the P term. This must come before the next loop scales the
        // lower half by the cosine, as it reads those amplitudes unscaled.
        for (uint64_t i = 0; i < size; ++i) v[size + i] = b * sign_of(o.vz & (i ^ o.vx)) * v[i ^ o.vx];
        for (uint64_t i = 0; i < size; ++i) v[i] *= co;
      }
      return;
    }
    if (o.vx != 0) {
      const int t = 63 - std::countl_zero(o.vx);
      // Pairs and signs depend on the operation alone, so one table serves the whole chunk.
      // Indices with bit t clear, the highest bit of vx, list each pair once.
      pairs_.resize(size / 2);
      for (uint64_t k = 0; k < size / 2; ++k) {
        const uint64_t i = ins(k, t), j = i ^ o.vx;
        pairs_[k] = {static_cast<uint32_t>(i), static_cast<uint32_t>(j), sign_of(o.vz & j), sign_of(o.vz & i)};
      }
      for (int s = 0; s < count; ++s) {
        Amp* v = amps_.data() + s * dim_;
        const Amp b = ((m[s >> 6] >> (s & 63)) & 1) ? bneg : bpos;
        for (const Pair& p : pairs_) {
          const Amp ai = v[p.i], aj = v[p.j];
          v[p.i] = co * ai + b * p.sj * aj;
          v[p.j] = co * aj + b * p.si * ai;
        }
      }
      return;
    }
    for (int s = 0; s < count; ++s) {
      Amp* v = amps_.data() + s * dim_;
      const Amp b = ((m[s >> 6] >> (s & 63)) & 1) ? bneg : bpos;
      const Amp f0 = co + b, f1 = co - b;
      for (uint64_t i = 0; i < size; ++i) v[i] *= (std::popcount(o.vz & i) & 1) ? f1 : f0;
    }
  }

  void measure(const SOp& o, int count, uint64_t size, const std::vector<uint64_t>& m, Xoshiro& g, Batch& b) {
    const int vb = o.vbit;
    const int sign = (o.phase >> 1) & 1;
    uint64_t* xr = b.x(o.qubit);
    uint64_t* orow = b.out(o.rec);
    for (int j = 0; j < count; ++j) {
      const int outcome = measure_slot(amps_.data() + j * dim_, size, vb, g.next_double());
      const uint64_t bitj = uint64_t{1} << (j & 63);
      if (outcome) xr[j >> 6] ^= bitj;
      // The recorded bit combines correction, operator sign and raw outcome: 1, 0 and 1 give 0.
      // The OR relies on the outcome bit still being zero.
      if ((((m[j >> 6] >> (j & 63)) & 1) ^ sign ^ outcome) != 0) orow[j >> 6] |= bitj;
    }
  }

  void emit(Batch& b, int count, std::vector<uint64_t>& out) const {
    const int words = b.words, n = s_.n;
    std::vector<uint64_t> rows(static_cast<size_t>(n) * words, 0);
    // decode[r] names the qubits that outcome r flips: 0b101 XORs it into the rows of qubits 0 and
    // 2.
    for (int r = 0; r < n && r < static_cast<int>(s_.decode.size()); ++r)
      for (uint64_t d = s_.decode[r]; d; d &= d - 1) xor_row(rows.data() + std::countr_zero(d) * words, b.out(r), words);
    uint64_t block[64];
    for (int w = 0; w < words; ++w) {
      // Rows past n are padded with zero. After the transpose block[bit] is the word of shot 64w +
      // bit, and the bound on count drops the unused bits of the last word.
      for (int o = 0; o < 64; ++o) block[o] = o < n ? rows[static_cast<size_t>(o) * words + w] : 0;
      transpose64(block);
      for (int bit = 0; bit < 64 && w * 64 + bit < count; ++bit) out.push_back(block[bit]);
    }
  }

  const Sched& s_;
  std::vector<Amp>& amps_;
  uint64_t dim_;
  std::vector<Pair> pairs_;
};

// Counts grow once per chunk, so a run cut into three chunks reports each operation three times;
// with several threads, each prints its own lines.
void print_stats(const Stats& st, const Sched& s) {
  size_t vbits = 0;
  for (const SOp& o : s.ops) vbits += std::popcount(o.qx) + std::popcount(o.qz);
  const double f = st.ms[kFcx] + st.ms[kFcz] + st.ms[kFs] + st.ms[kFcq];
  const double w = st.ms[kWcq] + st.ms[kWsdg] + st.ms[kWh] + st.ms[kWpar];
  std::fprintf(stderr, "RAHMEN Zeit ms: rot %.3f act %.3f f %.3f mr %.3f mf %.3f w %.3f ma %.3f\n", st.ms[kRot],
               st.ms[kAct], f, st.ms[kMr], st.ms[kMf], w, st.ms[kMa]);
  const int* c = st.count;
  std::fprintf(stderr,
               "RAHMEN ops %zu: rot %d act %d fcx %d fcz %d fs %d mr %d mf %d wcq %d wsdg %d wh %d wpar %d ma %d, "
               "V-Bits %zu, peak %d\n",
               s.ops.size(), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], vbits, s.peak);
}

}  // namespace

int measure_slot(Amp* v, uint64_t size, int slot, double u) {
  const uint64_t half = size / 2;
  double p0 = 0, p1 = 0;
  for (uint64_t i = 0; i < half; ++i) {
    p0 += std::norm(v[ins(i, slot, 0)]);
    p1 += std::norm(v[ins(i, slot, 1)]);
  }
  // With p0 = 1 and p1 = 3, u = 0.2 gives 0.8 < 1 and outcome 0, while u = 0.25 gives outcome 1.
  // Two empty halves compare 0 < 0, hence outcome 1.
  const int outcome = u * (p0 + p1) < p0 ? 0 : 1;
  // Works in place because the source index is at least i, so ascending i reads an entry before it
  // is overwritten.
  for (uint64_t i = 0; i < half; ++i) v[i] = v[ins(i, slot, outcome)];
  // The vectors stay unnormalised; only a vanishing kept weight is rescaled. A kept weight of 0 (both
  // halves empty) stays zero instead of becoming 0·∞ = NaN and spreading to every later measurement.
  const double kept = outcome ? p1 : p0;
  if (kept < 1e-150 && kept > 0) {
    const double scale = 1 / std::sqrt(kept);
    for (uint64_t i = 0; i < half; ++i) v[i] *= scale;
  }
  return outcome;
}

Xoshiro::Xoshiro(ph::Rng& engine) {
  for (auto& v : s) v = engine();
  // The all-zero state maps to itself and would yield nothing but zeros.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

uint64_t Xoshiro::next() {
  const uint64_t result = rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

Batch::Batch(int q, int shots) : qubits(q), shot_count(shots), words((shots + 63) / 64) {
  // Outcomes get as many rows as there are qubits, so a record index must stay below that number.
  const size_t cells = static_cast<size_t>(qubits) * words;
  xrows.assign(cells, 0);
  zrows.assign(cells, 0);
  outcomes.assign(cells, 0);
}

// An X correction on the control puts P on the targets, and a correction that anticommutes with P
// leaves a Z on the control. For a = 0 and P = X on qubit 1, scratch becomes z(1), x(1) takes x(0)
// and z(0) takes scratch, which is the CX rule.
void Batch::cq(int a, const ps::Pauli& p, std::vector<uint64_t>& scratch) {
  scratch.assign(words, 0);
  const uint64_t abit = uint64_t{1} << a;
  for (uint64_t q = p.z & ~abit; q; q &= q - 1) {
    const uint64_t* r = x(std::countr_zero(q));
    for (int w = 0; w < words; ++w) scratch[w] ^= r[w];
  }
  for (uint64_t q = p.x & ~abit; q; q &= q - 1) {
    const uint64_t* r = z(std::countr_zero(q));
    for (int w = 0; w < words; ++w) scratch[w] ^= r[w];
  }
  const uint64_t* xa = x(a);
  for (uint64_t q = p.x; q; q &= q - 1) {
    uint64_t* r = x(std::countr_zero(q));
    for (int w = 0; w < words; ++w) r[w] ^= xa[w];
  }
  for (uint64_t q = p.z; q; q &= q - 1) {
    uint64_t* r = z(std::countr_zero(q));
    for (int w = 0; w < words; ++w) r[w] ^= xa[w];
  }
  uint64_t* za = z(a);
  for (int w = 0; w < words; ++w) za[w] ^= scratch[w];
}

std::vector<uint64_t> sample_batch_one(const Sched& sched, int shots, ph::Rng& engine, uint64_t vector_bytes) {
  // Seeding comes before the early return, so the engine advances by four draws even when no shots
  // are wanted.
  Xoshiro rng(engine);
  std::vector<uint64_t> out;
  if (shots <= 0) return out;
  out.reserve(static_cast<size_t>(shots));
  const uint64_t per_shot = uint64_t{16} << sched.peak;
  // At peak 10 a shot needs 16 KiB, so 1 MiB holds 64 shots; at peak 20 the quotient is 0 and the
  // clamp still allows one.
  const int chunk = static_cast<int>(std::clamp<uint64_t>(vector_bytes / per_shot, 1, static_cast<uint64_t>(shots)));
  std::vector<Xoshiro> cursors;
  std::vector<Xoshiro*> gens(sched.ops.size(), &rng);
  if (chunk < shots) {
    // Each drawing operation gets the stream position it would have in one pass over all shots, so the
    // chunked run draws exactly the same numbers for every shot.
    cursors.reserve(sched.ops.size());
    const uint64_t words = (static_cast<uint64_t>(shots) + 63) / 64;
    for (size_t k = 0; k < sched.ops.size(); ++k) {
      const uint8_t kind = sched.ops[k].kind;
      if (!draws_random(kind)) continue;
      cursors.push_back(rng);
      // The pointer stays valid because cursors reserved one slot per operation; a reallocation
      // would leave gens dangling.
      gens[k] = &cursors.back();
      // For 1000 shots kMr skips 16 words and kMa 1000. These numbers must match what run and
      // measure draw, or later operations would start at the wrong position.
      const uint64_t draws = kind == kMr ? words : static_cast<uint64_t>(shots);
      for (uint64_t d = 0; d < draws; ++d) rng.next();
    }
  }
  std::vector<WordStream> words_of(sched.ops.size());
  for (size_t k = 0; k < sched.ops.size(); ++k) words_of[k].gen = gens[k];
  Stats stats;
  Stats* st = debug_enabled() ? &stats : nullptr;
  std::vector<Amp> amps;
  Chunk runner(sched, amps);
  for (int done = 0; done < shots; done += chunk)
    runner.run(static_cast<uint64_t>(done), std::min(chunk, shots - done), gens, words_of, st, out);
  if (st) print_stats(stats, sched);
  return out;
}

int batch_threads(const Sched& sched, int shots) {
  if (ph::run_threads < 2) return 1;
  const int start = std::min(std::max(ph::run_threads, 1), 20);
  // With sched.work 100, 160 operations and 10000 shots, work is 1100000: five threads get 220000
  // each and six would fall below the limit, so 5 is returned if run_threads allows it.
  const double work = sched.work * shots + static_cast<double>(shots) * static_cast<double>(sched.ops.size()) * 0.0625;
  for (int t = start; t >= 2; --t)
    if (work / t >= 200000.0 && shots / t >= 128) return t;
  return 1;
}

std::vector<int> batch_shares(int shots, int t) {
  // t must be at least 1. 500 shots on 3 threads start at 128 each; the remaining 116 go as 64 to
  // thread 0 and 52 to thread 1, giving 192, 180 and 128.
  std::vector<int> share(t, (shots / 64) / t * 64);
  int rest = shots - t * share[0];
  for (int j = 0; rest > 0; j = (j + 1) % t) {
    const int c = std::min(rest, 64);
    share[j] += c;
    rest -= c;
  }
  return share;
}

std::vector<uint64_t> sample_batch(const Sched& sched, int shots, ph::Rng& engine, int threads) {
  const int t = std::max(threads, 1);
  const std::vector<int> share = batch_shares(shots, t);
  std::vector<uint64_t> seeds(t);
  // Seeds are drawn in thread order before a thread starts, so the result depends on the thread
  // count but not on scheduling.
  for (auto& s : seeds) s = engine();
  std::vector<std::vector<uint64_t>> results(t);
  std::vector<std::thread> pool;
  pool.reserve(t);
  std::vector<std::exception_ptr> errors(t);
  try {
    for (int j = 0; j < t; ++j)
      pool.emplace_back([&, j] {
        // An exception leaving a thread function would end the process, so it is kept in the
        // thread's own slot and rethrown after the joins.
        try {
          ph::Rng own(seeds[j]);
          results[j] = sample_batch_one(sched, share[j], own);
        } catch (...) {
          errors[j] = std::current_exception();
        }
      });
  } catch (...) {
    // If starting a thread fails, those already running must be joined first: they use these
    // locals, and destroying a joinable std::thread calls std::terminate.
    for (auto& th : pool) th.join();
    throw;
  }
  for (auto& th : pool) th.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
  std::vector<uint64_t> out;
  out.reserve(static_cast<size_t>(shots));
  for (auto& r : results) out.insert(out.end(), r.begin(), r.end());
  return out;
}

}  // namespace rf
