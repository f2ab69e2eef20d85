// Exports of a finished run and the distance of two runs' answer distributions. Pure functions: they read
// no files and call no library. Shares use the shot count the job used (schussZahl), so they add up to 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profi/lauf.h"

namespace ProfiRechner {

// The run as JSON, pretty-printed with sorted keys; nothing when a number is not finite.
std::optional<std::string> json(const Lauf& lauf);

// The histogram as CSV: "antwort,anzahl,anteil", one line per kept answer, "übrige" for the rest.
std::string csv(const Lauf& lauf);

// A NumPy .npy file (format 1.0) of the shot bytes as booleans of shape (schuesse, qubits).
std::string npy(const std::vector<uint8_t>& feld, int64_t schuesse, int64_t qubits);

struct Abstand {
  double wert = 0;     // total variation distance; the runs' rests count in full
  bool genau = false;  // both histograms are complete
};
Abstand abstand(const Lauf& a, const Lauf& b);

}  // namespace ProfiRechner
