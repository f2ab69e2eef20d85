// Evaluation of a resonance scan: finds the dip of the light, fits centre, depth and width (the inverse
// depth of a Lorentzian dip is a parabola in the frequency), compares the depth with the computed curves
// of "rechnung.json" and, with the magnet in place, turns the line position into a field. Pure.
#pragma once

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung {

// Zero-field splitting, parallel hyperfine constant (MHz) and the electron's MHz per gauss.
inline constexpr double kNullfeldMHz = 2870.0;
inline constexpr double kParallelMHz = 2.165;
inline constexpr double kGammaMHzJeG = 2.8025;

// Points with "f" (MHz) and "v" (relative light); settings "fein", "magnet", "stufe"; the parsed
// "rechnung.json" (an empty object when the file is missing).
nlohmann::json werteAus(const Punkte& punkte, const nlohmann::json& einst, const nlohmann::json& rechnung);

}  // namespace auswertung
