// One competitor against the library in a report: the cases counted for it, those in which it took
// longer than the library, those past the time limit, and its largest time ratio to the library.
#pragma once

#include <optional>

#include "tempo/tempo_daten.h"

struct Kachel {
  Gegner gegner;
  int vorn = 0;
  int von = 0;
  int ueber = 0;
  std::optional<double> bis;  // nothing when no counted case stayed within the limit

  bool operator==(const Kachel&) const = default;
};
