// The result of reading one OpenQASM program: registers, the native instruction lines and the map from
// classical bits to measured qubits. A plain value, owned by whoever holds it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ph::qasm {

struct Ergebnis {
  int qubits = 0;                                    // declared qubits, 1..60 in a result
  int clbits = 0;                                    // declared classical bits, 0..4096
  int version = 2;                                   // 2 or 3, from the header
  std::string program;                               // native instruction lines, each ended by "\n"; no header
  std::vector<int> measure;                          // per classical bit: the measured qubit or -1
  std::vector<std::pair<std::string, int>> cregs;    // classical registers in declaration order
  std::vector<std::pair<std::string, int>> qregs;    // quantum registers in declaration order
  bool dynamic = false;                              // needs mid-circuit measurement, reset or conditions
  bool measured = false;                             // the text measures at least once
};

}  // namespace ph::qasm
