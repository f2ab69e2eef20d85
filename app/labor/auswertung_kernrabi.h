// Evaluation of the radio-wave calibration on the nuclear spin: the Rabi frequency from a scan of
// 0.30 … 14.99 kHz refined between grid points, the pi and half pulse lengths, and a verdict against the
// computed range. Reads only the points. Pure.
#pragma once

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung {

// Points with "t" (pulse length, µs), "v", "s"; the settings are not read.
nlohmann::json werteKernrabi(const Punkte& punkte, const nlohmann::json& einst);

}  // namespace auswertung
