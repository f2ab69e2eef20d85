// The answer histogram of a sampled run. A shot is a 64-bit value, bit j = qubit j. Shots are counted by
// value; only the 4096 most frequent answers are sorted and named, the rest are summed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gemeinsam/register_namen.h"
#include "profi/lauf.h"
#include "profi/vorbereitet.h"

namespace ProfiRechner {

inline constexpr size_t speicherGrenze = 4096;

// How the prepared program's answers are named.
gemeinsam::Registernamen registerNamen(const Vorbereitet& v);
// The answer text of one shot.
std::string schluessel(const Vorbereitet& v, uint64_t wert);

struct Histogramm {
  std::vector<Eintrag> haeufig;  // by anzahl descending, ties by schluessel ascending, at most speicherGrenze
  int64_t verschieden = 0;
  int64_t rest = 0;
};

// The histogram of a shot field: schuesse rows of v.qubits bytes, byte i * qubits + j nonzero for a 1.
Histogramm histogramm(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse);

}  // namespace ProfiRechner
