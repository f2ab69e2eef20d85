// Evaluation of the Bell run: fits the entangled ("v") and the comparison series ("v_ohne") at the radio
// wave's detuning over whole periods, reports their heights and phase shift, and compares them with the
// computed case of "rechnung-bell.json". Pure.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung {

// Points with "t" (µs), "v", "v_ohne", "s"; setting "verstimmung_kHz"; the parsed "rechnung-bell.json" or
// nothing.
nlohmann::json werteBell(const Punkte& punkte, const nlohmann::json& einst, const std::optional<nlohmann::json>& bell);

// The key of a computed case: "voll|" and the detuning in kHz, whole values without a fraction ("voll|2"),
// others as the shortest text that reads back the same ("voll|0.5").
std::string bellFall(double verstimmungKHz);

}  // namespace auswertung
