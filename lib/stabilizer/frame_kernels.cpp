/*
 * Applies Pauli rotations, controlled Paulis, one-slot gates and parity swaps in place to a dense
 * amplitude vector. The paired updates build their indices with ins(), so par() can hand out
 * contiguous ranges of k whose writes do not overlap. Only the activating branch of apply_op
 * changes the vector's length, which it doubles.
 */
#include "stabilizer/frame_kernels.h"
#include <cmath>
#include <utility>

namespace rf {

namespace {

// Compared with the vector length, not the loop's item count: loops over n, n/2 and n/4 items thus
// all start threading at 2^18 items.
constexpr uint64_t kFrom18 = uint64_t{1} << 18;
constexpr uint64_t kFrom19 = uint64_t{1} << 19;
constexpr uint64_t kFrom20 = uint64_t{1} << 20;

bool threaded(uint64_t size, uint64_t threshold) { return size >= threshold && ph::run_threads >= 2; }

}  // namespace

void apply_op(Vec& a, int activates, double angle, uint64_t x, uint64_t z, int phase) {
  const double s = std::sin(angle / 2), co = std::cos(angle / 2);
  // The split into co and b·X^x·Z^z equals the exponential when the Pauli with its phase squares
  // to 1.
  const Amp b = Amp(0, -s) * ipow(phase);
  const uint64_t n = a.size();
  Amp* v = a.data();
  if (activates) {
    a.resize(2 * n);
    v = a.data();
    // Reads the still unscaled lower half, so it must finish before the scaling by co; a = {1}
    // becomes {co, b} when x = z = 0.
    par(n, threaded(n, kFrom18), [=](uint64_t lo, uint64_t hi) {
      for (uint64_t i = lo; i < hi; ++i) v[n + i] = b * sign_of(z & (i ^ x)) * v[i ^ x];
    });
    par(n, threaded(n, kFrom18), [=](uint64_t lo, uint64_t hi) {
      for (uint64_t i = lo; i < hi; ++i) v[i] *= co;
    });
    return;
  }
  if (n == 0) return;
  if (x != 0) {
    const int t = 63 - std::countl_zero(x);
    par(n / 2, threaded(n, kFrom19), [=](uint64_t lo, uint64_t hi) {
      for (uint64_t k = lo; k < hi; ++k) {
        // i has bit t clear and j has it set, so each pair comes up once: x = 0b110, k = 1 gives i
        // = 1, j = 7.
        const uint64_t i = ins(k, t), j = i ^ x;
        const Amp ai = v[i], aj = v[j];
        v[i] = co * ai + b * sign_of(z & j) * aj;
        v[j] = co * aj + b * sign_of(z & i) * ai;
      }
    });
    return;
  }
  const Amp f0 = co + b, f1 = co - b;
  par(n, threaded(n, kFrom18), [=](uint64_t lo, uint64_t hi) {
    for (uint64_t i = lo; i < hi; ++i) v[i] *= (std::popcount(z & i) & 1) ? f1 : f0;
  });
}

void apply_cq(Vec& a, int control, const ps::Pauli& p) {
  const uint64_t n = a.size();
  if (n < 2) return;
  Amp* v = a.data();
  const Amp h = ipow(p.phase);
  const uint64_t cb = uint64_t{1} << control;
  const uint64_t x = p.x, z = p.z;
  if (x != 0) {
    const int t = 63 - std::countl_zero(x);
    const int lo_bit = std::min(t, control), hi_bit = std::max(t, control);
    par(n / 4, threaded(n, kFrom20), [=](uint64_t lo, uint64_t hi) {
      for (uint64_t k = lo; k < hi; ++k) {
        // Positions refer to the finished index, so the lower bit goes in first. x must leave out
        // the control: control 1, x = 0b1001, k = 1 gives i = 3, j = 10.
        const uint64_t i = ins(ins(k, lo_bit), hi_bit) | cb, j = i ^ x;
        const Amp ai = v[i], aj = v[j];
        v[i] = h * sign_of(z & j) * aj;
        v[j] = h * sign_of(z & i) * ai;
      }
    });
    return;
  }
  par(n / 2, threaded(n, kFrom19), [=](uint64_t lo, uint64_t hi) {
    for (uint64_t k = lo; k < hi; ++k) {
      const uint64_t i = ins(k, control) | cb;
      v[i] *= h * sign_of(z & i);
    }
  });
}

void apply_one(Vec& a, std::string_view gate, int slot) {
  const uint64_t n = a.size();
  if (n < 2) return;
  Amp* v = a.data();
  const uint64_t step = uint64_t{1} << slot;
  if (!gate.empty() && gate[0] == 'H') {
    par(n / 2, threaded(n, kFrom19), [=](uint64_t lo, uint64_t hi) {
      for (uint64_t k = lo; k < hi; ++k) {
        const uint64_t i = ins(k, slot);
        const Amp a0 = v[i], a1 = v[i + step];
        v[i] = (a0 + a1) * kSqrtHalf;
        v[i + step] = (a0 - a1) * kSqrtHalf;
      }
    });
    return;
  }
  const Amp minus_i(0, -1);
  par(n / 2, threaded(n, kFrom19), [=](uint64_t lo, uint64_t hi) {
    for (uint64_t k = lo; k < hi; ++k) v[ins(k, slot) + step] *= minus_i;
  });
}

void apply_parity(Vec& a, int slot, uint64_t mask) {
  const uint64_t n = a.size();
  if (n < 2 || mask == 0) return;
  Amp* v = a.data();
  const uint64_t step = uint64_t{1} << slot;
  par(n / 2, threaded(n, kFrom19), [=](uint64_t lo, uint64_t hi) {
    for (uint64_t k = lo; k < hi; ++k) {
      const uint64_t i = ins(k, slot);
      // mask must leave out slot, so that both partners share one parity.
      if (std::popcount(i & mask) & 1) std::swap(v[i], v[i + step]);
    }
  });
}

}  // namespace rf
