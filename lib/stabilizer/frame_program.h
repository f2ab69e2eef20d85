// The unscheduled frame program: rotations applied in program order to a dense vector over the active
// frame qubits, every measurement at the end; and rf::Base, the per-group input from which both the
// program and the schedule are built. Owned by the group runner's thread; checks throw invalid_argument.
#pragma once

#include <cstdint>
#include <vector>

#include "stabilizer/frame_clifford.h"
#include "stabilizer/pauli.h"

namespace rf {

// One group's rotations over its Clifford part K: the final state is R_m'⋯R_1'·K|0⟩ with
// R_j' = exp(−i·θ_j/2·gate_paulis[order[j]]).
struct Base {
  int n = 0;
  int rotations = 0;
  uint64_t dropped = 0;  // rotations that act diagonally after everything else
  Frame frame;
  std::vector<ps::Pauli> gate_paulis;  // per gate index; zero for non-rotations
  std::vector<uint64_t> order;         // gate indices of the kept rotations, program order
};

// exp(−i·angle/2·i^phase·X^vx·Z^vz) over slots; kind 1 first adds a slot in |0⟩ that carries an extra X.
struct Op {
  int32_t kind = 0;  // 0 rotate, 1 activate
  double angle = 0.0;
  uint64_t vx = 0;
  uint64_t vz = 0;
  int32_t phase = 0;
};

// Maps the frame qubits of m to their slots; a dormant qubit throws "Frame: dormant bit in vector".
uint64_t slots_of(const std::vector<int32_t>& slot_of, uint64_t m);

struct Program {
  Program() = default;
  Program(int qubits, int rotation_count, const Frame& base_frame);

  // Appends exp(−i·angle/2·P) for a physical Pauli P, activating a frame qubit when needed.
  void rotate(const ps::Pauli& p, double angle);

  int n = 0;
  int active = 0;
  int rotations = 0;
  uint64_t active_mask = 0;
  Frame frame;
  std::vector<int32_t> slot_of;
  std::vector<Op> ops;
  double work = 0.0;  // sum of 2^active after every appended operation
};

}  // namespace rf
