// A program prepared for the library: its instruction lines in the native form (no QUBITS line, no
// comments or empty lines, single blanks, the first word in upper case) and what is needed to name the
// answers. Built by ProfiRechner::vorbereiten; a plain value, never stored.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Vorbereitet {
  int64_t qubits = 0;                                  // at least 1
  std::vector<std::string> zeilen;
  int64_t clbits = 0;                                  // 0 for a native program
  std::vector<int64_t> mess;                           // per classical bit the qubit measured into it, -1 none
  std::vector<std::pair<std::string, int64_t>> cregs;  // (name, size) in declaration order
  bool dynamisch = false;                              // needs shot-by-shot simulation

  friend bool operator==(const Vorbereitet&, const Vorbereitet&) = default;
};
