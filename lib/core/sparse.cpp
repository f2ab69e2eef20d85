/*
 * Applies one operation to a map of non-zero amplitudes by building a second map and moving it
 * into place at the end. Matrices that mix pairs are first counted against the cap; the other
 * accepted kinds rescale, negate or move entries and add none. A refusal returns before the old
 * map is touched.
 */
#include "core/sparse.h"

namespace ph {

namespace {

bool exact_zero(const cplx& a) { return a.real() == 0.0 && a.imag() == 0.0; }

// True for every index when mask is 0, so an uncontrolled matrix reaches all entries.
bool has_all(uint64_t index, uint64_t mask) { return (index & mask) == mask; }

}  // namespace

bool Sparse::apply(const Op& op) {
  if (conditioned(op)) return false;
  const bool matrix_kind = op.kind == kMatrix || op.kind == kControlled;
  // A controlled matrix acts only where every control is 1; a plain one everywhere.
  const uint64_t controls = op.kind == kControlled ? op.mask : 0;
  const uint64_t t = bit(op.target & 63);
  const bool spreads = matrix_kind && !diagonal_matrix(op);

  if (spreads) {
    // Count the entries the operation would add before building anything.
    uint64_t added = 0;
    for (const auto& [index, a] : amplitudes)
      if (has_all(index, controls) && amplitudes.count(index ^ t) == 0) ++added;
    if (amplitudes.size() + added > cap) return false;
  }

  std::unordered_map<uint64_t, cplx> next;
  next.reserve(2 * amplitudes.size() + 1);
  // Dropping exact zeros lets the map shrink again; tiny rounding residues stay as entries.
  auto put = [&next](uint64_t index, const cplx& a) {
    if (!exact_zero(a)) next.emplace(index, a);
  };
  const auto& m = op.matrix;
  switch (op.kind) {
    case kMatrix:
    case kControlled:
      for (const auto& [index, a] : amplitudes) {
        if (!has_all(index, controls)) {
          next.emplace(index, a);
        } else if (!spreads) {
          put(index, (index & t) != 0 ? m[3] * a : m[0] * a);
        } else {
          // When both partners are stored, the pair is visited twice; both visits read the old map
          // and compute the same values, so the second emplace changes nothing.
          const uint64_t i0 = index & ~t, i1 = index | t;
          const auto f0 = amplitudes.find(i0), f1 = amplitudes.find(i1);
          const cplx a0 = f0 == amplitudes.end() ? cplx(0.0, 0.0) : f0->second;
          const cplx a1 = f1 == amplitudes.end() ? cplx(0.0, 0.0) : f1->second;
          put(i0, m[0] * a0 + m[1] * a1);
          put(i1, m[2] * a0 + m[3] * a1);
        }
      }
      break;
    case kMultiX:
      for (const auto& [index, a] : amplitudes) next.emplace(has_all(index, op.mask) ? index ^ t : index, a);
      break;
    case kPhase:
      for (const auto& [index, a] : amplitudes) {
        if (has_all(index, op.mask)) put(index, a * op.phase);
        else next.emplace(index, a);
      }
      break;
    case kSwap: {
      const uint64_t s = bit(op.second & 63);
      for (const auto& [index, a] : amplitudes) {
        // With target 0 and second 2, index 1 moves to 4, while 5 has both bits set and stays.
        const bool differ = ((index & t) != 0) != ((index & s) != 0);
        next.emplace(differ ? index ^ t ^ s : index, a);
      }
      break;
    }
    case kMark:
      for (const auto& [index, a] : amplitudes) next.emplace(index, index == op.marked ? -a : a);
      break;
    default:
      return false;
  }
  // Kinds that skip the count above can still fail here if the map already exceeds the cap, as the
  // initial entry does under cap 0.
  if (next.size() > cap) return false;
  amplitudes = std::move(next);
  return true;
}

}  // namespace ph
