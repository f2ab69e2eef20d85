/*
 * Turns gates into operations and shortens operation lists before they run. compile maps one gate
 * to one Op and attaches its classical condition. prepare_static chains the list passes: gates
 * without effect on the starting zeros go first, then diagonals at the end, then matrices on one
 * position are multiplied together. merge_diagonals separately replaces stretches of diagonal
 * operations by one table each. The tables' storage returns to a mutex-guarded free list shared by
 * all threads when the last owner lets go.
 */
#include "core/compile.h"

#include <mutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "core/kernel.h"

namespace ph {

namespace {

// The double just below 1/sqrt(2), as the gate table has always used it.
constexpr double kR = 0.7071067811865475;

using Matrix = std::array<cplx, 4>;

cplx expi(double angle) { return std::exp(cplx(0.0, angle)); }

// A missing parameter reads as 0, unlike a missing wire, which throws; compile_by_code can
// therefore read theta before it knows whether the gate takes one.
double param(const Gate& g, size_t i) { return i < g.params.size() ? g.params[i] : 0.0; }

int wire(const Gate& g, size_t i) {
  if (i >= g.wires.size()) throw std::invalid_argument("Missing or invalid instruction argument");
  return g.wires[i];
}

Op matrix_op(const Gate& g, const Matrix& m) {
  Op op;
  op.target = wire(g, 0);
  op.matrix = m;
  return op;
}

// The returned Op carries no condition yet; compile adds it. Codes that break out of the switch
// end in the throw at the bottom.
Op compile_by_code(const Gate& g) {
  const double pi = std::acos(-1.0);
  const double theta = param(g, 0);
  const double ca = std::cos(theta / 2), sa = std::sin(theta / 2);
  const cplx i1(0.0, 1.0);
  Op op;
  switch (g.code()) {
    case GateCode::kI: return matrix_op(g, {1.0, 0.0, 0.0, 1.0});
    case GateCode::kH: return matrix_op(g, {kR, kR, kR, -kR});
    case GateCode::kX: return matrix_op(g, {0.0, 1.0, 1.0, 0.0});
    case GateCode::kY: return matrix_op(g, {0.0, -i1, i1, 0.0});
    case GateCode::kZ: return matrix_op(g, {1.0, 0.0, 0.0, -1.0});
    case GateCode::kS: return matrix_op(g, {1.0, 0.0, 0.0, i1});
    case GateCode::kSdg: return matrix_op(g, {1.0, 0.0, 0.0, -i1});
    case GateCode::kT: return matrix_op(g, {1.0, 0.0, 0.0, expi(pi / 4)});
    case GateCode::kTdg: return matrix_op(g, {1.0, 0.0, 0.0, expi(-pi / 4)});
    case GateCode::kSx:
      return matrix_op(g, {cplx(0.5, 0.5), cplx(0.5, -0.5), cplx(0.5, -0.5), cplx(0.5, 0.5)});
    case GateCode::kSxdg:
      return matrix_op(g, {cplx(0.5, -0.5), cplx(0.5, 0.5), cplx(0.5, 0.5), cplx(0.5, -0.5)});
    case GateCode::kRx: return matrix_op(g, {ca, cplx(0.0, -sa), cplx(0.0, -sa), ca});
    case GateCode::kRy: return matrix_op(g, {ca, -sa, sa, ca});
    case GateCode::kRz: return matrix_op(g, {expi(-theta / 2), 0.0, 0.0, expi(theta / 2)});
    case GateCode::kP: return matrix_op(g, {1.0, 0.0, 0.0, expi(theta)});
    case GateCode::kU: {
      const double phi = param(g, 1), lambda = param(g, 2);
      // With phi and lambda both 0 the exponentials are 1 and this is the RY matrix {ca, -sa, sa,
      // ca}.
      return matrix_op(g, {ca, -expi(lambda) * sa, expi(phi) * sa, expi(phi + lambda) * ca});
    }
    case GateCode::kCx:
    case GateCode::kCcx:
      // The last wire is the target and all earlier ones are controls: wires {0, 1, 2} give mask
      // 0b011 and target 2.
      op.kind = kMultiX;
      if (g.wires.empty()) throw std::invalid_argument("Missing or invalid instruction argument");
      op.target = g.wires.back();
      for (size_t i = 0; i + 1 < g.wires.size(); ++i) op.mask |= bit(g.wires[i]);
      return op;
    case GateCode::kCy:
      op.kind = kControlled;
      op.target = wire(g, 1);
      op.mask = bit(wire(g, 0));
      op.matrix = {0.0, -i1, i1, 0.0};
      return op;
    case GateCode::kCz:
    case GateCode::kCp:
      op.kind = kPhase;
      // Both wires go into one mask, so their order does not matter.
      op.mask = bit(wire(g, 0)) | bit(wire(g, 1));
      op.phase = g.code() == GateCode::kCz ? cplx(-1.0, 0.0) : expi(theta);
      return op;
    case GateCode::kSwap:
      op.kind = kSwap;
      op.target = wire(g, 0);
      op.second = wire(g, 1);
      return op;
    case GateCode::kM:
      op.kind = kMeasure;
      op.target = wire(g, 0);
      op.second = wire(g, 1);
      return op;
    case GateCode::kReset:
    case GateCode::kBitflip:
    case GateCode::kPhaseflip:
    case GateCode::kDamp:
      op.kind = g.code() == GateCode::kReset     ? kReset
                : g.code() == GateCode::kBitflip ? kBitFlip
                : g.code() == GateCode::kPhaseflip ? kPhaseFlip
                                                   : kDamp;
      op.target = wire(g, 0);
      if (op.kind != kReset) op.probability = theta;
      return op;
    case GateCode::kMark:
      op.kind = kMark;
      op.marked = g.marked;
      return op;
    case GateCode::kDiffuse:
      op.kind = kDiffuse;
      return op;
    case GateCode::kXxz:
    case GateCode::kUnknown: break;
  }
  throw std::invalid_argument("Unsupported gate");
}

// Later matrix on the left: the product p * m of two row-major 2x2 matrices.
Matrix product(const Matrix& p, const Matrix& m) {
  // Row-major, so entry 1 is row 0, column 1. Swapping the arguments would apply the two gates in
  // the wrong order.
  return {p[0] * m[0] + p[1] * m[2], p[0] * m[1] + p[1] * m[3],
          p[2] * m[0] + p[3] * m[2], p[2] * m[1] + p[3] * m[3]};
}

template <class F>
void for_each_bit(uint64_t mask, F&& f) {
  // Takes the lowest set bit, then clears it: 0b1010 calls f(1), then f(3). The test for zero must
  // come first, since __builtin_ctzll(0) is undefined.
  while (mask != 0) {
    f(__builtin_ctzll(mask));
    mask &= mask - 1;
  }
}

// Gates a real state can hold (real matrices only).
bool is_real_gate(GateCode c) {
  switch (c) {
    case GateCode::kI:
    case GateCode::kH:
    case GateCode::kX:
    case GateCode::kZ:
    case GateCode::kRy:
    case GateCode::kCx:
    case GateCode::kCz:
    case GateCode::kSwap:
    case GateCode::kCcx: return true;
    default: return false;
  }
}

}  // namespace

Op compile(const Gate& gate) {
  Op op = compile_by_code(gate);
  op.cond_bit = gate.cond_bit;
  op.cond_value = gate.cond_value;
  return op;
}

// A gate under a classical condition does not count as a rotation, whatever its code.
bool is_rotation(const Gate& gate) {
  switch (gate.code()) {
    case GateCode::kRx:
    case GateCode::kRy:
    case GateCode::kRz:
    case GateCode::kP:
    case GateCode::kT:
    case GateCode::kTdg: return gate.cond_bit == -1;
    default: return false;
  }
}

// last[q] is the index in `out` of an unconditioned matrix on q that no later kept operation
// touches, or -1. A new matrix on q can then be multiplied into that earlier place: for RX 0, RX
// 1, RZ 0 the RZ joins the first RX, because the operation between them leaves position 0 alone.
// Indices stay valid because `out` only grows.
std::vector<Op> fuse(const std::vector<Op>& ops, int /*n*/) {
  // Indexed by position; 64 entries cover every position an operation can name.
  std::array<long, 64> last;
  last.fill(-1);
  std::vector<Op> out;
  out.reserve(ops.size());
  for (const Op& op : ops) {
    const bool plain = op.kind == kMatrix && !conditioned(op);
    if (plain && last[op.target] >= 0) {
      Op& into = out[static_cast<size_t>(last[op.target])];
      into.matrix = product(op.matrix, into.matrix);
      continue;
    }
    // Clear first, record afterwards: a plain matrix would otherwise wipe its own entry. A
    // conditioned matrix clears its position without becoming a merge target.
    for_each_bit(op_positions(op, ~uint64_t{0}), [&](int q) { last[q] = -1; });
    out.push_back(op);
    if (plain) last[op.target] = static_cast<long>(out.size() - 1);
  }
  return out;
}

// Walks backwards and drops diagonals that nothing later turns into a change of probabilities. The
// state's phases do change, so this suits only callers that need the probabilities of basis
// states. `dropped` is added to, not reset.
std::vector<Op> drop_trailing_diagonals(const std::vector<Op>& ops, int /*n*/, unsigned long& dropped) {
  uint64_t busy = 0;  // positions that a later operation changes non-diagonally
  std::vector<bool> keep(ops.size(), true);
  for (size_t k = ops.size(); k-- > 0;) {
    const Op& op = ops[k];
    if (diagonal_op(op)) {
      const uint64_t positions = op.kind == kPhase ? op.mask : bit(op.target);
      if ((positions & busy) == 0) {
        keep[k] = false;
        ++dropped;
      }
    } else if (op.kind == kMatrix || op.kind == kControlled || op.kind == kMultiX) {
      // Only the target becomes busy. A diagonal on a control commutes with the operation, so in
      // RZ 0, CX 0 1 the RZ can still go.
      busy |= bit(op.target);
    } else if (op.kind == kSwap) {
      busy |= bit(op.target) | bit(op.second);
    } else {
      busy = ~uint64_t{0};
    }
  }
  std::vector<Op> out;
  out.reserve(ops.size());
  for (size_t k = 0; k < ops.size(); ++k)
    if (keep[k]) out.push_back(ops[k]);
  return out;
}

// Assumes the run starts in |0...0>. A dropped diagonal matrix would have multiplied the state by
// its first entry, so the result can differ by a global phase.
std::vector<Op> drop_leading_gates(const std::vector<Op>& ops, int /*n*/, unsigned long& dropped) {
  uint64_t zero = ~uint64_t{0};  // positions still untouched, in |0>
  std::vector<Op> out;
  out.reserve(ops.size());
  for (const Op& op : ops) {
    bool drop = false;
    if (conditioned(op)) {
      zero = 0;
    } else if (op.kind == kMatrix) {
      if (!diagonal_matrix(op)) zero &= ~bit(op.target);
      else drop = (zero & bit(op.target)) != 0;
    } else if (op.kind == kControlled || op.kind == kMultiX) {
      // One control surely in |0> is enough to make the operation idle. In H 0, CX 0 1, CZ 1 2 the
      // CX stays and clears position 1, while the CZ goes because position 2 is still zero.
      drop = (op.mask & zero) != 0;
      if (!drop) zero &= ~bit(op.target);
    } else if (op.kind == kPhase) {
      drop = (op.mask & zero) != 0;
    } else if (op.kind == kSwap) {
      const bool zt = (zero & bit(op.target)) != 0, zs = (zero & bit(op.second)) != 0;
      drop = zt && zs;
      // With exactly one position in |0>, flipping both bits moves that knowledge to the other
      // position.
      if (!drop && zt != zs) zero ^= bit(op.target) | bit(op.second);
    } else {
      zero = 0;
    }
    if (drop) ++dropped;
    else out.push_back(op);
  }
  return out;
}

namespace {

// Diagonal tables hold 2^bits complex entries and are made once per merged run, so a program would pay
// fresh zeroed pages for every one; their storage is recycled through a small free list instead. The
// list is never destroyed, so a table released late in the process still finds it.
struct TableSpares {
  // Guards both the list and its byte count, which must change together.
  std::mutex mutex;
  std::vector<std::vector<double>*> free;
  size_t bytes = 0;  // held by the free list
};

// What the free list may hold: the tables of one long run of a 16-qubit group, a few of a wider one.
constexpr size_t kSpareTableBytes = size_t{64} << 20;

TableSpares& table_spares() {
  static TableSpares* spares = new TableSpares;
  return *spares;
}

// A table of `count` doubles whose contents the caller overwrites entirely.
std::shared_ptr<std::vector<double>> recycled_table(size_t count) {
  TableSpares& spares = table_spares();
  std::vector<double>* table = nullptr;
  {
    std::lock_guard<std::mutex> lock(spares.mutex);
    for (size_t i = 0; i < spares.free.size(); ++i) {
      // Only an exact size match is reused, so the caller never has to resize.
      if (spares.free[i]->size() == count) {
        table = spares.free[i];
        spares.free.erase(spares.free.begin() + static_cast<std::ptrdiff_t>(i));
        spares.bytes -= count * sizeof(double);
        break;
      }
    }
  }
  if (!table) table = new std::vector<double>(count);
  // The deleter may run on any thread that drops the last reference, hence its own lock.
  return std::shared_ptr<std::vector<double>>(table, [](std::vector<double>* t) {
    TableSpares& s = table_spares();
    std::lock_guard<std::mutex> lock(s.mutex);
    const size_t bytes = t->size() * sizeof(double);
    // A 16-position table is 2 * 65536 doubles, or 1 MiB, so 64 of them fit; beyond the limit the
    // table is freed.
    if (s.bytes + bytes <= kSpareTableBytes) {
      s.free.push_back(t);
      s.bytes += bytes;
    } else {
      delete t;
    }
  });
}

}  // namespace

// `ops` is replaced only at the end, so a throw leaves the caller's list as it was.
void merge_diagonals(std::vector<Op>& ops, int bits, size_t min_stretch) {
  std::vector<Op> out;
  out.reserve(ops.size());
  size_t k = 0;
  while (k < ops.size()) {
    size_t end = k;
    while (end < ops.size() && diagonal_op(ops[end])) ++end;
    if (end - k < std::max<size_t>(min_stretch, 2)) {
      // When ops[k] is not diagonal, end equals k; the k + 1 copies that one operation and keeps
      // the loop moving.
      const size_t stop = std::max(end, k + 1);
      for (; k < stop; ++k) out.push_back(ops[k]);
      continue;
    }
    // Checked before the shift below, which is undefined for a negative or too large count.
    if (bits > 59 || bits < 0) throw std::length_error("merge_diagonals: table too large");
    const unsigned long long size = 1ULL << bits;
    for (size_t j = k; j < end; ++j)
      if ((op_positions(ops[j], 0) & ~low_mask(bits)) != 0)
        throw std::logic_error("diagonal operation outside the merged table");
    // Working table kept per thread: a fresh one per merge costs page faults on every call.
    thread_local std::vector<cplx> table;
    table.assign(size, cplx(1.0, 0.0));
    // Applying the diagonals to a vector of ones leaves in each entry the product of their
    // factors. A matrix gets half the range because it works on pairs: 8 entries make 4.
    for (size_t j = k; j < end; ++j)
      kernel(table.data(), ops[j], 0, ops[j].kind == kMatrix ? size / 2 : size);
    auto diagonal = recycled_table(2 * size);
    // All real parts come first, then all imaginary ones: for bits = 2, entries 0 to 3 and 4 to 7.
    for (unsigned long long j = 0; j < size; ++j) {
      (*diagonal)[j] = table[j].real();
      (*diagonal)[size + j] = table[j].imag();
    }
    Op merged;
    merged.kind = kDiagonal;
    merged.matrix = {};
    merged.diagonal = std::move(diagonal);
    out.push_back(std::move(merged));
    k = end;
  }
  ops = std::move(out);
}

// One conditioned gate clears both flags; an empty list leaves both true. `fits` is not asked
// below 25 qubits.
bool dense_blocked(int n, const std::vector<Gate>& gates, const GpuFits& fits) {
  if (n < 25) return false;
  bool real = true, unitary = true;
  for (const Gate& g : gates) {
    const bool plain = g.cond_bit == -1;
    real = real && plain && is_real_gate(g.code());
    unitary = unitary && plain && is_unitary_code(g.code());
  }
  return !fits(n, real, unitary);
}

std::vector<Op> prepare_static(std::vector<Op> ops, int n, bool keep_diagonals, unsigned long& leading,
                               unsigned long& trailing) {
  if (keep_diagonals) return fuse(ops, n);
  ops = drop_leading_gates(ops, n, leading);
  ops = drop_trailing_diagonals(ops, n, trailing);
  ops = fuse(ops, n);
  // Fusing can create new diagonals: X 0, X 0 survives the first pass, becomes the identity in
  // fuse and is dropped here. Both passes add to the same counter.
  return drop_trailing_diagonals(ops, n, trailing);
}

}  // namespace ph
