// What people read of a whole report: one tile per competitor and the HTML page that is saved and mailed.
// Pure.
#pragma once

#include <string>
#include <vector>

#include "tempo/kachel.h"
#include "tempo/tempo_daten.h"

namespace tempo_bericht {

// One tile per competitor of the report, in the report's order.
std::vector<Kachel> kacheln(const TempoBericht& bericht);
// The report as one HTML page with its styles inside.
std::string html(const TempoBericht& bericht);

}  // namespace tempo_bericht
