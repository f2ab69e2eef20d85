// GpuState's conversion of operations into device records and the register-kernel program.
#include <bit>

#include "gpu/double_float.h"
#include "gpu/gpu_state.h"

namespace ph {

namespace {

void split_into(double v, float& hi, float& lo) { split_double(v, &hi, &lo); }

bool all_real(const cplx* m, int count) {
  for (int i = 0; i < count; ++i)
    if (m[i].imag() != 0.0) return false;
  return true;
}

// Picks the arithmetic for a 2x2 matrix: 3 diagonal with m[0] exactly 1, 2 any other diagonal, 1
// all real, 4 real diagonal with purely imaginary off-diagonals (as in RX), 0 general. Diagonals
// are tested first, so a real diagonal matrix gets 2 or 3 and not 1.
int matrix_form(const std::array<cplx, 4>& m) {
  if (m[1] == cplx(0.0, 0.0) && m[2] == cplx(0.0, 0.0)) return m[0] == cplx(1.0, 0.0) ? 3 : 2;
  if (m[0].imag() != 0.0) return 0;
  if (m[1].imag() == 0.0 && m[2].imag() == 0.0 && m[3].imag() == 0.0) return 1;
  if (m[1].real() == 0.0 && m[2].real() == 0.0 && m[3].imag() == 0.0) return 4;
  return 0;
}

}  // namespace

phm::GOpM GpuState::convert(const Op& op, uint32_t table) {
  phm::GOpM g;
  g.kind = op.kind;
  g.t = op.target;
  g.b = op.second;
  g.controls = static_cast<uint32_t>(op.mask);
  g.table = table;
  for (int i = 0; i < 4; ++i) {
    split_into(op.matrix[i].real(), g.uh[2 * i], g.ul[2 * i]);
    split_into(op.matrix[i].imag(), g.uh[2 * i + 1], g.ul[2 * i + 1]);
  }
  split_into(op.phase.real(), g.ph[0], g.ph[1]);
  split_into(op.phase.imag(), g.ph[2], g.ph[3]);
  // The form of a pair has its own meaning: 1 when its 4x4 matrix is all real, otherwise 0.
  if (op.kind == kPair) g.form = (op.matrix4 && all_real(op.matrix4->data(), 16)) ? 1 : 0;
  else g.form = matrix_form(op.matrix);
  return g;
}

bool GpuState::real_gate(const Op& op) {
  switch (op.kind) {
    case kMatrix:
    case kControlled: return all_real(op.matrix.data(), 4);
    case kPhase: return op.phase.imag() == 0.0;
    case kDiagonal: {
      if (!op.diagonal) return true;
      const std::vector<double>& d = *op.diagonal;
      // The second half of the table holds the imaginary parts.
      for (size_t i = d.size() / 2; i < d.size(); ++i)
        if (d[i] != 0.0) return false;
      return true;
    }
    case kMultiX:
    case kSwap: return true;
    case kPair: return op.matrix4 && all_real(op.matrix4->data(), 16);
    default: return false;
  }
}

// Groups records so that each group acts on at most w register positions, and puts a header with
// the register mask before each group. A record may move ahead of a skipped one only if they share
// no position. With a = 3, w = 2 and plain matrices on 0, 1, 2, 0, the first group takes records
// 0, 1 and 3, the second takes record 2. The first record of a group must fit in w by itself, or
// the loop makes no progress.
std::vector<phm::GOpM> GpuState::reg_program(const std::vector<phm::GOpM>& records, int a, int w) {
  const uint32_t all = (uint32_t{1} << a) - 1;
  const size_t count = records.size();
  std::vector<bool> taken(count, false);
  std::vector<phm::GOpM> program;
  std::vector<size_t> group;
  for (size_t first = 0;;) {
    while (first < count && taken[first]) ++first;
    if (first == count) break;
    uint32_t reg = 0, blocked = 0;
    group.clear();
    for (size_t i = first; i < count && (blocked & all) != all; ++i) {
      if (taken[i]) continue;
      const phm::GOpM& r = records[i];
      // Phases need no register position but still touch their controls, so they keep their order
      // with skipped records.
      uint32_t need = 0, touch = r.controls;
      switch (r.kind) {
        case kMatrix:
        case kControlled:
        case kMultiX:
          need = uint32_t{1} << r.t;
          touch = need | r.controls;
          break;
        case kSwap:
        case kPair:
          need = (uint32_t{1} << r.t) | (uint32_t{1} << r.b);
          touch = need | r.controls;
          break;
        case kDiagonal: touch = all; break;
        default: break;
      }
      if ((touch & blocked) == 0 && std::popcount(reg | need) <= w) {
        taken[i] = true;
        reg |= need;
        group.push_back(i);
      } else {
        blocked |= touch;
      }
    }
    // Fills the mask up to w positions with the lowest free ones; in the example above the second
    // group's mask becomes 0b101.
    for (int q = 0; q < a && std::popcount(reg) < w; ++q) reg |= uint32_t{1} << q;
    phm::GOpM header;
    header.kind = phm::kRegisterHeader;
    header.controls = reg;
    program.push_back(header);
    // Targets become indices within the register mask: with 0b101, position 2 has rank 1. The
    // controls keep their original positions.
    const auto rank = [reg](int position) { return std::popcount(reg & ((uint32_t{1} << position) - 1)); };
    for (size_t i : group) {
      phm::GOpM r = records[i];
      if (r.kind == kMatrix || r.kind == kControlled || r.kind == kMultiX || r.kind == kSwap || r.kind == kPair)
        r.t = rank(r.t);
      if (r.kind == kSwap || r.kind == kPair) r.b = rank(r.b);
      program.push_back(r);
    }
  }
  return program;
}

}  // namespace ph
