// How the answers of a program are named: without classical bits the qubits from n-1 down to 0; with them
// the registers from the last declared to the first, each from its highest bit, joined by blanks. Built
// once per program; pure and safe to share between threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gemeinsam/antwortzaehler.h"

namespace gemeinsam {

// What a program says about reading its answers.
struct Register {
  int64_t qubits = 0;
  int64_t clbits = 0;                                  // 0: the qubits themselves are the answer
  std::vector<int64_t> mess;                           // per classical bit the qubit measured into it, -1 none
  std::vector<std::pair<std::string, int64_t>> cregs;  // (name, size) in declaration order
  bool dynamisch = false;                              // the shot value already holds the classical bits
};

class Registernamen {
 public:
  explicit Registernamen(const Register& reg);

  // The answer text of one shot value.
  std::string text(uint64_t wert) const;
  // The text is the value's qubits from n-1 down to 0, the way the library writes its own answers.
  bool schlicht() const { return schlicht_; }

  // A 64-bit key whose order is the order of the texts, and the text back from it; only when the text has
  // at most 64 places that vary.
  bool schluesselPasst() const { return bits_.size() <= 64; }
  uint64_t schluessel(uint64_t wert) const;
  std::string textAusSchluessel(uint64_t schluessel) const;

  // A tally read through the names: one entry per text, equal texts added, ascending by text.
  std::vector<std::pair<std::string, int64_t>> benennen(const std::vector<Antwortzahl>& zahlen) const;
  // The same by key (schluesselPasst only): one entry per key, ascending.
  std::vector<Antwortzahl> nachSchluessel(const std::vector<Antwortzahl>& zahlen) const;

 private:
  // Each character of a text: a blank, a fixed '0', or bit q of the shot value.
  static constexpr int kLuecke = -2;
  static constexpr int kNull = -1;
  std::vector<int> stellen_;
  std::vector<int> bits_;  // the bit behind each varying place, left to right
  bool schlicht_ = false;
};

}  // namespace gemeinsam
