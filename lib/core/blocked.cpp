// The blocked engine's entry: one body per instruction set over the planner, sweeps and block
// operations of block_ops.h, block_io.h, sweep_plan.h and sweep.h, and the checks before a run.
#include "core/blocked.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/block_pairs.h"
#include "core/diagonal_carry.h"
#include "core/isa.h"
#include "core/sweep_order.h"
#include "core/sweep.h"
#include "core/workers.h"

namespace ph {

namespace {

using namespace blk;

template <int W>
PH_INLINE void body_impl(cplx* amps, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re,
                         double* im) {
  const u64 size = u64{1} << bits;
  // Sweeps over tiles of 2^(K+1) registers pay with the 32 registers of the widest instruction set only;
  // with 16 registers one pass per operation (two for paired matrices), below, does better.
  if constexpr (W == 8) {
    constexpr int K = 3;
    if (size >= (u64{W} << K)) {
      // Pair blocks become 4x4 matrices where that saves register products (the same choice on every
      // part, so the result does not depend on the thread count).
      // Matrices hand their diagonals on to the next matrix on their position, so that most of them take
      // the cheaper forms with ones on the diagonal; pair blocks are then fused where that still pays.
      const std::vector<Op> carried = carry_diagonals(ops, count);
      const Op* from = carried.empty() ? ops : carried.data();
      const std::vector<Op> paired = fuse_pair_blocks(from, count);
      const Op* fused = paired.empty() ? from : paired.data();
      const u64 length = paired.empty() ? count : paired.size();
      // Operations gathered by the tile positions they need, so that each sweep takes as many as it can.
      const std::vector<Op> ordered = order_for_sweeps(fused, length, lane_bits(W), K);
      const Op* run = ordered.empty() ? fused : ordered.data();
      const std::vector<Step<W, K>> steps = plan_steps<W, K>(run, length, bits);
      for (u64 block = begin; block < end; ++block) {
        double* data = reinterpret_cast<double*>(amps + block * size);
        load_block<W>(data, re, im, size);
        const char* next = reinterpret_cast<const char*>(data + 2 * size);
        Ahead ahead{next, block + 1 < end ? next + size * sizeof(cplx) : next};
        for (const Step<W, K>& s : steps) {
          if (s.single) apply_op<W>(re, im, size, *s.single);
          else run_sweep<W, K>(re, im, size, s, ahead, std::make_integer_sequence<int, (1 << K)>{});
        }
        store_block<W>(data, re, im, size);
      }
      return;
    }
  }
  for (u64 block = begin; block < end; ++block) {
    double* data = reinterpret_cast<double*>(amps + block * size);
    load_block<W>(data, re, im, size);
    for (u64 k = 0; k < count; ++k) {
      if (k + 1 < count && size >= 4 * W && sweep_pair<W>(ops[k], ops[k + 1])) {
        apply_two<W>(re, im, size, ops[k], ops[k + 1]);
        ++k;
      } else {
        apply_op<W>(re, im, size, ops[k]);
      }
    }
    store_block<W>(data, re, im, size);
  }
}

using BodyFn = void (*)(cplx*, int, const Op*, u64, u64, u64, double*, double*);

void body_plain(cplx* a, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re, double* im) {
  body_impl<2>(a, bits, ops, count, begin, end, re, im);
}

#if defined(__x86_64__)
PH_TARGET_AVX2 void body_avx2(cplx* a, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re,
                              double* im) {
  body_impl<4>(a, bits, ops, count, begin, end, re, im);
}

PH_TARGET_AVX512 void body_avx512(cplx* a, int bits, const Op* ops, u64 count, u64 begin, u64 end, double* re,
                                  double* im) {
  body_impl<8>(a, bits, ops, count, begin, end, re, im);
}
#endif

double* line_start(double* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<double*>((a + 63) & ~uintptr_t{63});
}

}  // namespace

void check_block_run(const std::vector<Op>& ops, unsigned long first, unsigned long last, int bits) {
  const u64 inside = low_mask(bits);
  const u64 size = u64{1} << bits;
  if (last > ops.size()) throw std::logic_error("block run beyond the operation list");
  for (unsigned long k = first; k < last; ++k) {
    const Op& op = ops[k];
    if (op.kind < kMatrix || op.kind > kDiagonal) throw std::logic_error("not a block op");
    if (op.kind == kDiagonal) {
      if (!op.diagonal || op.diagonal->size() < 2 * size) throw std::logic_error("block table too small");
    } else if ((op_positions(op, 0) & ~inside) != 0 || op.target < 0 || op.target >= bits ||
               (op.kind == kSwap && (op.second < 0 || op.second >= bits))) {
      throw std::logic_error("block op outside the block");
    }
  }
}

WorkingCopy working_copy(unsigned long long doubles) {
  // Eight spare doubles let both arrays start on a cache line, so that no register load straddles two.
  thread_local std::vector<double> re, im;
  if (re.size() < doubles + 8) {
    re.resize(doubles + 8);
    im.resize(doubles + 8);
  }
  return {line_start(re.data()), line_start(im.data())};
}

unsigned long table_stretch_min() { return active_isa() == Isa::avx512 ? 16 : 2; }

void blocked_body(cplx* amps, int bits, const std::vector<Op>& ops, unsigned long first, unsigned long last,
                  unsigned long long begin, unsigned long long end) {
  const WorkingCopy copy = working_copy(u64{1} << bits);
  if (begin >= end || first >= last) return;
  const BodyFn body = for_isa<BodyFn>(active_isa(), body_plain, PH_X86_ONLY(body_avx2), PH_X86_ONLY(body_avx512));
  body(amps, bits, ops.data() + first, last - first, begin, end, copy.re, copy.im);
}

int blocked_parts(int n, int bits) { return (bits == n || n < 18) ? 1 : run_threads; }


}  // namespace ph