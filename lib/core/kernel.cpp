/*
 * Applies one unitary operation to a range of a state's amplitudes. The entry point takes the loop
 * set of the active instruction set and, where it can, cuts the range into contiguous stretches
 * that a loop handles in one call. Controlled matrices, exchanges and phases with short stretches
 * go element by element instead. The plain loops are the fallback and also finish the tails of
 * some vector loops.
 */
#include "core/kernel.h"

#include <algorithm>
#include <stdexcept>

#include "core/kernel_simd.h"

namespace ph {

namespace {

void scale_plain(double* x, uint64_t count, double cr, double ci) {
  for (uint64_t k = 0; k < count; ++k) {
    const double re = x[2 * k], im = x[2 * k + 1];
    x[2 * k] = cr * re - ci * im;
    x[2 * k + 1] = cr * im + ci * re;
  }
}

inline void pair_plain(double* p0, double* p1, const double* m) {
  // Both amplitudes are copied first, since each output needs both old values.
  const double ar = p0[0], ai = p0[1], br = p1[0], bi = p1[1];
  p0[0] = (m[0] * ar - m[1] * ai) + (m[2] * br - m[3] * bi);
  p0[1] = (m[0] * ai + m[1] * ar) + (m[2] * bi + m[3] * br);
  p1[0] = (m[4] * ar - m[5] * ai) + (m[6] * br - m[7] * bi);
  p1[1] = (m[4] * ai + m[5] * ar) + (m[6] * bi + m[7] * br);
}

void pairs_plain(double* x0, double* x1, uint64_t count, const double* m) {
  for (uint64_t k = 0; k < count; ++k) pair_plain(x0 + 2 * k, x1 + 2 * k, m);
}

void adjacent_plain(double* x, uint64_t count, const double* m) {
  for (uint64_t k = 0; k < count; ++k) pair_plain(x + 4 * k, x + 4 * k + 2, m);
}

void table_plain(double* x, const double* dr, const double* di, uint64_t count) {
  for (uint64_t k = 0; k < count; ++k) {
    const double re = x[2 * k], im = x[2 * k + 1];
    x[2 * k] = dr[k] * re - di[k] * im;
    x[2 * k + 1] = dr[k] * im + di[k] * re;
  }
}

const AmpLoops kPlain{scale_plain, pairs_plain, adjacent_plain, table_plain};

// Pair number -> index of the pair's amplitude with bit t clear.
inline uint64_t insert_zero(uint64_t b, int t) {
  const uint64_t low = (uint64_t{1} << t) - 1;
  // For t = 1, pair 5 (101) keeps its low bit and shifts the rest up, giving index 9 (1001).
  return ((b & ~low) << 1) | (b & low);
}

// Calls f(first index with bit t clear, pair count) for the contiguous stretches of pairs in [begin, end).
template <class F>
void pair_stretches(uint64_t begin, uint64_t end, int t, F&& f) {
  const uint64_t half = uint64_t{1} << t;
  for (uint64_t b = begin; b < end;) {
    // A stretch ends at the next multiple of half, where the index jumps over a block with bit t
    // set. With t = 2, pairs [3, 9) become index 3 with one pair, 8 with four and 16 with one.
    const uint64_t stop = std::min<uint64_t>(end, (b | (half - 1)) + 1);
    f(insert_zero(b, t), stop - b);
    b = stop;
  }
}

}  // namespace

const AmpLoops& amp_loops_plain() { return kPlain; }

const AmpLoops& amp_loops(Isa isa) {
  return *for_isa<const AmpLoops*>(isa, &kPlain, amp_loops_avx2(), amp_loops_avx512());
}

void kernel(cplx* amps, const Op& op, unsigned long long begin, unsigned long long end) {
  double* a = reinterpret_cast<double*>(amps);
  const AmpLoops& loops = amp_loops(active_isa());
  const double* m = reinterpret_cast<const double*>(op.matrix.data());
  const int t = op.target;
  // Computed before the kind is known; the & 63 keeps the shift defined whatever target holds.
  const uint64_t half = uint64_t{1} << (t & 63);
  switch (op.kind) {
    case kMatrix:
      if (diagonal_matrix(op)) {
        // A first entry of exactly 1 leaves the bit-clear half unchanged, so that half is not
        // touched.
        const bool skip0 = op.matrix[0] == cplx(1.0, 0.0);
        pair_stretches(begin, end, t, [&](uint64_t i0, uint64_t count) {
          if (!skip0) loops.scale(a + 2 * i0, count, m[0], m[1]);
          loops.scale(a + 2 * (i0 + half), count, m[6], m[7]);
        });
      } else if (t == 0) {
        // Partners at bit 0 are neighbours, four doubles per pair. The guard keeps an inverted
        // range from wrapping to a huge count.
        loops.adjacent(a + 4 * begin, end > begin ? end - begin : 0, m);
      } else {
        pair_stretches(begin, end, t, [&](uint64_t i0, uint64_t count) {
          loops.pairs(a + 2 * i0, a + 2 * (i0 + half), count, m);
        });
      }
      return;
    case kControlled:
      for (uint64_t b = begin; b < end; ++b) {
        const uint64_t i0 = insert_zero(b, t);
        // i0 has the target bit clear, so a mask containing that bit would match no pair.
        if ((i0 & op.mask) == op.mask) pair_plain(a + 2 * i0, a + 2 * (i0 + half), m);
      }
      return;
    case kMultiX:
      for (uint64_t b = begin; b < end; ++b) {
        const uint64_t i0 = insert_zero(b, t);
        if ((i0 & op.mask) == op.mask) std::swap(amps[i0], amps[i0 + half]);
      }
      return;
    case kPhase: {
      const double pr = op.phase.real(), pi = op.phase.imag();
      const uint64_t mask = op.mask;
      if (mask == 0) {
        if (begin < end) loops.scale(a + 2 * begin, end - begin, pr, pi);
        return;
      }
      // Stretches of `run` consecutive indices share every mask bit.
      const uint64_t run = mask & (~mask + 1);
      if (run < 8) {  // stretches too short for a call each
        for (uint64_t b = begin; b < end; ++b) {
          if ((b & mask) != mask) continue;
          const double re = a[2 * b], im = a[2 * b + 1];
          a[2 * b] = pr * re - pi * im;
          a[2 * b + 1] = pr * im + pi * re;
        }
        return;
      }
      for (uint64_t b = begin; b < end;) {
        const uint64_t stop = std::min<uint64_t>(end, (b | (run - 1)) + 1);
        // Testing b alone settles the whole stretch. Mask 24 gives run 8: [20, 40) splits at 24
        // and 32, and only 24 to 31 is scaled.
        if ((b & mask) == mask) loops.scale(a + 2 * b, stop - b, pr, pi);
        b = stop;
      }
      return;
    }
    case kSwap: {
      // Only the index with bt set and bs clear acts, so each pair is exchanged once even when its
      // partner lies in another caller's range.
      const uint64_t bt = uint64_t{1} << t, bs = uint64_t{1} << op.second;
      for (uint64_t b = begin; b < end; ++b)
        if ((b & bt) != 0 && (b & bs) == 0) std::swap(amps[b], amps[b ^ bt ^ bs]);
      return;
    }
    case kDiagonal: {
      const std::vector<double>& d = *op.diagonal;
      const size_t h = d.size() / 2;
      // The table is indexed by the amplitude index itself, so h must be at least end.
      if (begin < end) loops.table(a + 2 * begin, d.data() + begin, d.data() + h + begin, end - begin);
      return;
    }
    default:
      throw std::logic_error("not a kernel op");
  }
}

}  // namespace ph
