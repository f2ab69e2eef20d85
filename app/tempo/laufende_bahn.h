// The one measurement of a run under way, for the live race: which case and lane, how many runs it will
// report, whether its program is loaded, when its current run began, and its last finished run.
#pragma once

#include <optional>
#include <string>

#include "plattform/zeit.h"

struct LaufendeBahn {
  std::string fall;
  std::string bahn;  // "kern-exakt", "kern-einfach" or a competitor's key
  plattform::Zeitpunkt start{};
  int laeufe = 0;
  bool bereit = false;
  std::optional<plattform::Zeitpunkt> laufStart;
  int fertig = 0;
  std::optional<double> letzter;  // seconds

  bool operator==(const LaufendeBahn&) const = default;
};
