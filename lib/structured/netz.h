// The tensor-network method's services used by the program runner: its gate record, its refusal, and
// the answer to a program whose output is netz (amplitude, block or exact answers), or a refusal JSON
// inside the result line when the question costs too much.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"

namespace netz {

struct Gate {
  ph::GateName name;
  std::vector<int> wires;
  std::vector<double> params;
};

// A method declining a question for its cost: a short code and a readable (German) text.
class Refusal : public std::runtime_error {
 public:
  Refusal(std::string code, const std::string& text) : std::runtime_error(text), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

std::string run_netz(int qubits, int shots, uint64_t seed, const std::vector<ph::Gate>& gates,
                     const std::string& question, const std::string& bits, const std::string& open, int threads,
                     std::chrono::steady_clock::time_point start, unsigned long instructions);

}  // namespace netz
