// The tally of a sampled run's answers: every shot counted once by its 64-bit answer value (bit j = qubit
// j). Memory grows with the distinct values, not with the shots. Pure; one tally per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gemeinsam {

struct Antwortzahl {
  uint64_t wert;
  int64_t anzahl;

  friend bool operator==(const Antwortzahl&, const Antwortzahl&) = default;
};

class Antwortzaehler {
 public:
  Antwortzaehler();

  void zaehlen(uint64_t wert, int64_t anzahl = 1);
  // Every value counted, once, ascending.
  std::vector<Antwortzahl> werte() const;
  size_t verschieden() const { return belegt_; }

 private:
  void wachsen();

  // Open addressing; a count of 0 marks a free slot.
  std::vector<uint64_t> werte_;
  std::vector<int64_t> anzahlen_;
  size_t belegt_ = 0;
};

// The tally of a shot field: `schuesse` rows of `qubits` bytes, byte i * qubits + j not zero when qubit j
// of shot i read 1 (qubits from 64 on are not looked at). Rows the field does not hold are not counted.
std::vector<Antwortzahl> feldZaehlen(const std::vector<uint8_t>& feld, int64_t qubits, int64_t schuesse);

}  // namespace gemeinsam
