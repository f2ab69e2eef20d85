/*
 * Turns physical Pauli rotations into slot operations, giving a frame qubit a slot only when a
 * rotation first puts X on it. Calls to rotate() must follow program order, since each one reads
 * and may change the frame, the slot map and the active mask.
 */
#include "stabilizer/frame_program.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace rf {

uint64_t slots_of(const std::vector<int32_t>& slot_of, uint64_t m) {
  uint64_t out = 0;
  for (; m; m &= m - 1) {
    const int j = std::countr_zero(m);
    // With slot_of = {1, -1, 0}, m = 0b101 gives 0b011; qubits past the end count as dormant.
    const int s = j < static_cast<int>(slot_of.size()) ? slot_of[j] : -1;
    if (s < 0) throw std::invalid_argument("Frame: dormant bit in vector");
    out |= uint64_t{1} << s;
  }
  return out;
}

Program::Program(int qubits, int rotation_count, const Frame& base_frame)
    : n(qubits), rotations(rotation_count), frame(base_frame), slot_of(qubits > 0 ? qubits : 0, -1) {}

void Program::rotate(const ps::Pauli& p, double angle) {
  ps::Pauli q = frame.pull(p);
  const uint64_t dormant_x = q.x & ~active_mask;
  if (dormant_x != 0) {
    const int i = std::countr_zero(dormant_x);
    // F ← F·CX(i→j) for the other dormant X qubits, so that only qubit i needs a new slot.
    for (uint64_t rest = dormant_x & (dormant_x - 1); rest; rest &= rest - 1) {
      const int j = std::countr_zero(rest);
      // Dormant qubits are in |0⟩, so this CX leaves the state unchanged and only rewrites the
      // frame.
      frame.x_images[i] = ps::mul(frame.x_images[i], frame.x_images[j]);
      frame.z_images[j] = ps::mul(frame.z_images[i], frame.z_images[j]);
    }
    q = frame.pull(p);
    if ((q.x & ~active_mask) != (uint64_t{1} << i)) throw std::invalid_argument("Frame: activation");
    // Built before i gets its slot: kind 1 implies the X on it.
    ops.push_back({1, angle, slots_of(slot_of, q.x & active_mask), slots_of(slot_of, q.z & active_mask),
                   q.phase});
    slot_of[i] = active;
    ++active;
    active_mask |= uint64_t{1} << i;
  } else {
    // Z on dormant |0⟩ qubits only: a global phase.
    if (q.x == 0 && (q.z & active_mask) == 0) return;
    ops.push_back({0, angle, slots_of(slot_of, q.x), slots_of(slot_of, q.z & active_mask), q.phase});
  }
  work += std::ldexp(1.0, active);
}

}  // namespace rf
