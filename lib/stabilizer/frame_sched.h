// The frame schedule: rotations reordered as far as commutation allows, each Z parity of the group
// measured as soon as it commutes with every rotation still to come and then removed from the vector.
// A finished schedule is read-only and may be read by several sampling threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "core/program.h"
#include "stabilizer/frame_clifford.h"
#include "stabilizer/frame_program.h"
#include "stabilizer/pauli.h"

namespace rf {

// Kinds of schedule operations (names as in the sampler's diagnostic lines).
enum SK : uint8_t {
  kRot = 0,   // rotation on the vector
  kAct = 1,   // rotation that first adds a slot
  kFcx = 2,   // CX between two frame qubits (not produced by the compiler)
  kFcz = 3,   // CZ between two frame qubits (not produced by the compiler)
  kFs = 4,    // S on a frame qubit
  kMr = 5,    // random measurement of a dormant axis
  kMf = 6,    // measurement with a fixed outcome
  kWcq = 7,   // controlled Pauli on the vector
  kWsdg = 8,  // SDG on one slot
  kWh = 9,    // H on one slot
  kWpar = 10, // parity fold onto one slot
  kMa = 11,   // measurement of one slot, which then leaves the vector
  kFcq = 12,  // controlled Pauli on the frame
};

struct SOp {
  uint8_t kind = kRot;
  double angle = 0.0;
  uint64_t vx = 0;
  uint64_t vz = 0;
  int32_t phase = 0;  // operator phase (rot, act); measured sign 0 or 2 (mr, mf, ma)
  uint64_t qx = 0;    // the operator in frame qubits
  uint64_t qz = 0;
  int32_t qphase = 0;
  int32_t vbit = -1;
  int32_t rec = -1;
  int32_t qubit = -1;
  int32_t qubit2 = -1;
  ps::Pauli vpauli;
  ps::Pauli qpauli;
  uint64_t vmask = 0;
  uint64_t qmask = 0;
};

struct Sched {
  explicit Sched(int qubits = 1);

  // Appends exp(−i·angle/2·P) of a physical Pauli P.
  void rotate(const ps::Pauli& p, double angle);
  // Appends the measurement of the Z parity over the physical qubits of zmask.
  void measure_vec(uint64_t zmask);
  // Appends one vector operation (wcq, wsdg, wh, wpar) with its frame change; returns tree_work.
  double wop(SK kind, int slot, const ps::Pauli& target, uint64_t mask);
  // F ← F·controlled-target (control frame qubit `qubit`), appended as fcq.
  void fcq(int qubit, const ps::Pauli& target);
  // Applies the frame gate of fs (S on `first`) and appends it.
  void fop(SK kind, int first, int second);
  // Builds `decode` from `measured`.
  void finish();

  int n = 1;
  int active = 0;
  int peak = 0;  // 1000: aborted by the time budget
  int rotations = 0;
  int vector_measurements = 0;
  uint64_t dropped = 0;
  double branch_bytes = 0.0;
  double work = 0.0;
  double tree_work = 0.0;
  double shots = 2048.0;
  uint64_t active_mask = 0;
  Frame frame;
  std::vector<int32_t> slot_of;
  std::vector<int32_t> qubit_of;
  std::vector<SOp> ops;
  std::vector<uint64_t> measured;  // measured Z parities over physical qubits, in order
  std::vector<uint64_t> decode;    // per parity: the qubits whose output bit its outcome flips

 private:
  void add_cost();
};

inline constexpr int kAbortedPeak = 1000;

// The schedule of the greedy or program rotation order; aborts (unfinished) when the estimate exceeds
// `budget` seconds (peak becomes 1000) or the peak exceeds `limit`.
Sched compile_sched_order(const Base& base, const std::vector<ph::Gate>& gates, int shots, bool greedy,
                          int limit, double budget);

// The schedule in the order the settings ask for (greedy, program order, or the better of both).
Sched compile_sched(const Base& base, const std::vector<ph::Gate>& gates, int shots, int limit,
                    double budget);

// The run-time estimate of a schedule in seconds (1e300 when it cannot be run), as the group runner
// and the compiler's budget test price it.
double sched_estimate(const Sched& s, int limit, int batch_k);

// Angle of a rotation gate: ±π/4 for T and TDG, otherwise its first parameter.
double rotation_angle(const ph::Gate& g);

}  // namespace rf
