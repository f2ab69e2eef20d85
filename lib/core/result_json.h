// The result JSON of a samples, z or state run: the run values the program runner collected, written in
// one fixed key order without blanks, numbers locale-free ("%.17g" for reals).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/register_result.h"
#include "core/seconds.h"

namespace ph {

// What the groups of one run add up to.
struct RunValues {
  double expectation = 1.0;
  double norm_error = 0.0;
  double parse_seconds = 0.0;
  double simulate_seconds = 0.0;
  double sample_seconds = 0.0;
  uint64_t operations = 0;
  uint64_t blocked_runs = 0;
  uint64_t permutations = 0;
  uint64_t sparse_ops = 0;
  uint64_t trailing_diagonals_dropped = 0;
  uint64_t leading_gates_dropped = 0;
  bool sparse_final = true;
  bool gpu = false;
  bool real = true;
  bool single = false;
  unsigned methods = 0;  // bit m set when a group ran by Method m
  int rotations = 0;
  int active = 0;
  bool measure_early = false;
  uint64_t bond = 0;
  int bridges = 0;
  int halves[2] = {0, 0};
  int groups = 0;
  int largest_group = 0;
  std::vector<std::string> group_details;
  bool fast_path = false;  // answered by the Clifford fast path

  // Folds one group's record into the run values (every rule but the largest group).
  void add(const RegisterResult& r);
  void used(Method m) { methods |= 1u << static_cast<unsigned>(m); }
  bool ran(Method m) const { return (methods >> static_cast<unsigned>(m)) & 1u; }
};

// The group-details object of a group that ran (qubits ascending).
std::string group_details(const std::vector<int>& qubits, const RegisterResult& r);
// The same for a group answered by the Clifford fast path.
std::string fast_group_details(const std::vector<int>& qubits);

// The "counts" object body (without braces) and, for top k, the figures that follow it.
struct Counts {
  std::string text;
  uint64_t distinct = 0;
  int64_t rest = 0;
};
Counts count_answers(std::vector<uint64_t> shots, int qubits, int top);

// The complete result text. `shots` are the run's shot words (empty for packed, z and state);
// `state` the first group's state text; `gpu_single` the graphics state's single flag.
std::string write_result(const ProgramHeader& header, unsigned long instructions, bool dynamic, bool has_m,
                         const RunValues& v, const std::vector<uint64_t>& shots, const std::string& state,
                         bool gpu_single, std::chrono::steady_clock::time_point start);

}  // namespace ph
