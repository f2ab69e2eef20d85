// Evaluation of the pulse series on the electron spin, named by the setting "versuch": "rabi" (first
// minimum of the light: the half turn, against "rechnung-qubit.json"), "ramsey" (strongest oscillation
// on a 0.02 MHz grid) and every other name as the echo (wait at which half of the fading is reached). Pure.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung {

// Points with "t" (µs), "v", "s"; settings "versuch", "stufe", "verstimmung_MHz"; the parsed
// "rechnung-qubit.json" or nothing.
nlohmann::json wertePuls(const Punkte& punkte, const nlohmann::json& einst, const std::optional<nlohmann::json>& qubit);

}  // namespace auswertung
