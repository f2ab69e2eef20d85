// The result of one qubit group, whichever method answered it. Moved, never copied: a move takes over the
// shot list, the state text and the outcome table and copies every other field (defaulted, so that a
// field added later moves along).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ph {

// The method that answered a group; the result's "method" word and its method-specific keys follow from it.
enum class Method : uint8_t { kStatevector, kStabilizer, kPauliSum, kFrame, kSplit, kMps };

// The result word of a method: "statevector", "stabilizer", "pauli-sum", "frame", "split", "mps".
const char* method_word(Method m);

struct RegisterResult {
  std::vector<uint64_t> shots;
  double expectation = 0.0;
  double norm_error = 0.0;
  double simulate_seconds = 0.0;
  double sample_seconds = 0.0;
  uint64_t operations = 0;
  uint64_t blocked_runs = 0;
  uint64_t permutations = 0;
  uint64_t sparse_ops = 0;
  bool sparse_final = false;
  Method method = Method::kStatevector;
  bool gpu = false;
  bool real = false;
  bool single = false;
  bool measure_early = false;
  uint64_t bond = 0;
  int rotations = 0;
  int active = 0;
  int bridges = 0;
  int halves[2] = {0, 0};
  uint64_t trailing_diagonals_dropped = 0;
  uint64_t leading_gates_dropped = 0;
  std::string state;
  std::vector<double> outcome_table;

  RegisterResult() = default;
  RegisterResult(const RegisterResult&) = delete;
  RegisterResult& operator=(const RegisterResult&) = delete;
  RegisterResult(RegisterResult&&) noexcept = default;
  RegisterResult& operator=(RegisterResult&&) noexcept = default;
};

}  // namespace ph
