// Evaluation of the nuclear line search: the depth of the dip from the edge levels and, when it stands out
// of the noise, the line's offset found by sliding the computed dip shape of "rechnung-kernlinie.json"
// over the points in steps of 0.02 kHz (least residual of a straight-line fit). Pure.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "labor/auswertung_hilfen.h"

namespace auswertung {

// Points with "f" (detuning from the computed line, kHz), "v", "s"; setting "staerke_kHz"; the parsed
// "rechnung-kernlinie.json".
nlohmann::json werteKernlinie(const Punkte& punkte, const nlohmann::json& einst, const nlohmann::json& kern);

// The best offset of the computed shape (grid x, light y) against the points (detunings f, light v): the
// first offset with the least residual among those where shape and light rise and fall together; offset 0
// and residual NaN when none counts. Needs a usable shape (see werteKernlinie).
struct Anpassung {
  double versatz;
  double rest;
};
Anpassung kernlinienAnpassung(const std::vector<double>& f, const std::vector<double>& v, const std::vector<double>& x,
                              const std::vector<double>& y, const std::vector<double>& versaetze);

// The candidate offsets −M, −M + 0.02, … +M kHz for the margin M (their count rounded half away from zero);
// empty for a negative or non-finite margin and for one beyond the longest search offered.
std::vector<double> kernlinienVersaetze(double rand);

}  // namespace auswertung
