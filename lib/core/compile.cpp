#include "core/compile.h"

#include <mutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "core/kernel.h"

namespace ph {

namespace {

// The double just below 1/sqrt(2), as the gate table has always used it.
constexpr double kR = 0.7071067811865475;

using Matrix = std::array<cplx, 4>;

cplx expi(double angle) { return std::exp(cplx(0.0, angle)); }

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

Op compile_by_name(const Gate& g) {
  const std::string& name = g.name;
  const double pi = std::acos(-1.0);
  const double theta = param(g, 0);
  const double ca = std::cos(theta / 2), sa = std::sin(theta / 2);
  const cplx i1(0.0, 1.0);
  if (name == "I") return matrix_op(g, {1.0, 0.0, 0.0, 1.0});
  if (name == "H") return matrix_op(g, {kR, kR, kR, -kR});
  if (name == "X") return matrix_op(g, {0.0, 1.0, 1.0, 0.0});
  if (name == "Y") return matrix_op(g, {0.0, -i1, i1, 0.0});
  if (name == "Z") return matrix_op(g, {1.0, 0.0, 0.0, -1.0});
  if (name == "S") return matrix_op(g, {1.0, 0.0, 0.0, i1});
  if (name == "SDG") return matrix_op(g, {1.0, 0.0, 0.0, -i1});
  if (name == "T") return matrix_op(g, {1.0, 0.0, 0.0, expi(pi / 4)});
  if (name == "TDG") return matrix_op(g, {1.0, 0.0, 0.0, expi(-pi / 4)});
  if (name == "SX") return matrix_op(g, {cplx(0.5, 0.5), cplx(0.5, -0.5), cplx(0.5, -0.5), cplx(0.5, 0.5)});
  if (name == "SXDG") return matrix_op(g, {cplx(0.5, -0.5), cplx(0.5, 0.5), cplx(0.5, 0.5), cplx(0.5, -0.5)});
  if (name == "RX") return matrix_op(g, {ca, cplx(0.0, -sa), cplx(0.0, -sa), ca});
  if (name == "RY") return matrix_op(g, {ca, -sa, sa, ca});
  if (name == "RZ") return matrix_op(g, {expi(-theta / 2), 0.0, 0.0, expi(theta / 2)});
  if (name == "P") return matrix_op(g, {1.0, 0.0, 0.0, expi(theta)});
  if (name == "U") {
    const double phi = param(g, 1), lambda = param(g, 2);
    return matrix_op(g, {ca, -expi(lambda) * sa, expi(phi) * sa, expi(phi + lambda) * ca});
  }
  Op op;
  if (name == "CX" || name == "CCX") {
    op.kind = kMultiX;
    if (g.wires.empty()) throw std::invalid_argument("Missing or invalid instruction argument");
    op.target = g.wires.back();
    for (size_t i = 0; i + 1 < g.wires.size(); ++i) op.mask |= bit(g.wires[i]);
    return op;
  }
  if (name == "CY") {
    op.kind = kControlled;
    op.target = wire(g, 1);
    op.mask = bit(wire(g, 0));
    op.matrix = {0.0, -i1, i1, 0.0};
    return op;
  }
  if (name == "CZ" || name == "CP") {
    op.kind = kPhase;
    op.mask = bit(wire(g, 0)) | bit(wire(g, 1));
    op.phase = name == "CZ" ? cplx(-1.0, 0.0) : expi(theta);
    return op;
  }
  if (name == "SWAP") {
    op.kind = kSwap;
    op.target = wire(g, 0);
    op.second = wire(g, 1);
    return op;
  }
  if (name == "M") {
    op.kind = kMeasure;
    op.target = wire(g, 0);
    op.second = wire(g, 1);
    return op;
  }
  if (name == "RESET" || name == "BITFLIP" || name == "PHASEFLIP" || name == "DAMP") {
    op.kind = name == "RESET" ? kReset : name == "BITFLIP" ? kBitFlip : name == "PHASEFLIP" ? kPhaseFlip : kDamp;
    op.target = wire(g, 0);
    if (op.kind != kReset) op.probability = theta;
    return op;
  }
  if (name == "MARK") {
    op.kind = kMark;
    op.marked = g.marked;
    return op;
  }
  if (name == "DIFFUSE") {
    op.kind = kDiffuse;
    return op;
  }
  throw std::invalid_argument("Unsupported gate");
}

// Later matrix on the left: the product p * m of two row-major 2x2 matrices.
Matrix product(const Matrix& p, const Matrix& m) {
  return {p[0] * m[0] + p[1] * m[2], p[0] * m[1] + p[1] * m[3],
          p[2] * m[0] + p[3] * m[2], p[2] * m[1] + p[3] * m[3]};
}

template <class F>
void for_each_bit(uint64_t mask, F&& f) {
  while (mask != 0) {
    f(__builtin_ctzll(mask));
    mask &= mask - 1;
  }
}

const std::unordered_set<std::string>& names(bool real) {
  static const std::unordered_set<std::string> real_names{"I", "H", "X", "Z", "RY", "CX", "CZ", "SWAP", "CCX"};
  static const std::unordered_set<std::string> unitary_names{
      "I", "H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG",
      "RX", "RY", "RZ", "P", "U", "CX", "CY", "CZ", "SWAP", "CP", "CCX"};
  return real ? real_names : unitary_names;
}

}  // namespace

Op compile(const Gate& gate) {
  Op op = compile_by_name(gate);
  op.cond_bit = gate.cond_bit;
  op.cond_value = gate.cond_value;
  return op;
}

bool is_rotation(const Gate& gate) {
  static const std::unordered_set<std::string> rotations{"RX", "RY", "RZ", "P", "T", "TDG"};
  return gate.cond_bit == -1 && rotations.count(gate.name) != 0;
}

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
    for_each_bit(op_positions(op, ~uint64_t{0}), [&](int q) { last[q] = -1; });
    out.push_back(op);
    if (plain) last[op.target] = static_cast<long>(out.size() - 1);
  }
  return out;
}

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
      drop = (op.mask & zero) != 0;
      if (!drop) zero &= ~bit(op.target);
    } else if (op.kind == kPhase) {
      drop = (op.mask & zero) != 0;
    } else if (op.kind == kSwap) {
      const bool zt = (zero & bit(op.target)) != 0, zs = (zero & bit(op.second)) != 0;
      drop = zt && zs;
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
      if (spares.free[i]->size() == count) {
        table = spares.free[i];
        spares.free.erase(spares.free.begin() + static_cast<std::ptrdiff_t>(i));
        spares.bytes -= count * sizeof(double);
        break;
      }
    }
  }
  if (!table) table = new std::vector<double>(count);
  return std::shared_ptr<std::vector<double>>(table, [](std::vector<double>* t) {
    TableSpares& s = table_spares();
    std::lock_guard<std::mutex> lock(s.mutex);
    const size_t bytes = t->size() * sizeof(double);
    if (s.bytes + bytes <= kSpareTableBytes) {
      s.free.push_back(t);
      s.bytes += bytes;
    } else {
      delete t;
    }
  });
}

}  // namespace

void merge_diagonals(std::vector<Op>& ops, int bits, size_t min_stretch) {
  std::vector<Op> out;
  out.reserve(ops.size());
  size_t k = 0;
  while (k < ops.size()) {
    size_t end = k;
    while (end < ops.size() && diagonal_op(ops[end])) ++end;
    if (end - k < std::max<size_t>(min_stretch, 2)) {
      const size_t stop = std::max(end, k + 1);
      for (; k < stop; ++k) out.push_back(ops[k]);
      continue;
    }
    if (bits > 59 || bits < 0) throw std::length_error("merge_diagonals: table too large");
    const unsigned long long size = 1ULL << bits;
    for (size_t j = k; j < end; ++j)
      if ((op_positions(ops[j], 0) & ~low_mask(bits)) != 0)
        throw std::logic_error("diagonal operation outside the merged table");
    // Working table kept per thread: a fresh one per merge costs page faults on every call.
    thread_local std::vector<cplx> table;
    table.assign(size, cplx(1.0, 0.0));
    for (size_t j = k; j < end; ++j)
      kernel(table.data(), ops[j], 0, ops[j].kind == kMatrix ? size / 2 : size);
    auto diagonal = recycled_table(2 * size);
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

bool dense_blocked(int n, const std::vector<Gate>& gates, const GpuFits& fits) {
  if (n < 25) return false;
  bool real = true, unitary = true;
  for (const Gate& g : gates) {
    const bool plain = g.cond_bit == -1;
    real = real && plain && names(true).count(g.name) != 0;
    unitary = unitary && plain && names(false).count(g.name) != 0;
  }
  return !fits(n, real, unitary);
}

std::vector<Op> prepare_static(std::vector<Op> ops, int n, bool keep_diagonals, unsigned long& leading,
                               unsigned long& trailing) {
  if (keep_diagonals) return fuse(ops, n);
  ops = drop_leading_gates(ops, n, leading);
  ops = drop_trailing_diagonals(ops, n, trailing);
  ops = fuse(ops, n);
  return drop_trailing_diagonals(ops, n, trailing);
}

}  // namespace ph
