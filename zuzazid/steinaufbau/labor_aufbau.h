// The physics parameter set both predictions start from: the engine's defaults with the field,
// misalignment and pump rate of one translated setup, losses on, no ensemble spread.
#pragma once

#include "zuzazid/steinaufbau/rechenwerte.h"
#include "zuzazid/werte.h"

namespace zuzazid {

// `winkel_rad` is the polar angle of the field against the axis of the centres looked at.
Aufbau labor_aufbau(const Rechenwerte& r, double winkel_rad);

}  // namespace zuzazid
