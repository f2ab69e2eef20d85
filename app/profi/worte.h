// The program in plain German sentences for readers who do not know gate symbols: one sentence per
// gate, one numbered step per diagram column, and a closing line on how the result is measured.
// Pure functions of their arguments; a gate with missing or non-finite numbers reads "?" there.
#pragma once

#include <string>
#include <vector>

#include "profi/programm_leser.h"
#include "profi/zahlform.h"

namespace ProgrammLeser {

// One sentence without final full stop.
std::string wort(const Gatter& gatter);
std::string wort(const Gatter& gatter, const Zahlform& zahlform);

// The lines of the description: at most `hoechstens` steps, then a line for the rest, then the closing
// line; no lines for a view without qubits. The gate total and the shot count use the user's grouping.
std::vector<std::string> inWorten(const Programmansicht& p, long long schuesse, long long hoechstens = 60);
std::vector<std::string> inWorten(const Programmansicht& p, long long schuesse, long long hoechstens,
                                  const Zahlform& zahlform);

}  // namespace ProgrammLeser
