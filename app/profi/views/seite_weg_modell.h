// The method page without widgets: the twelve label and value rows of a run's method record, or none
// when the run has no record. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profi/lauf.h"
#include "profi/zahlform.h"

namespace profi::ansicht::weg {

// The German label of a method code, looked up exactly; the code itself when the table lacks it.
std::string verfahren(std::string_view code);

// Label and value, in the page's order; `kernVersion` is the library's version text.
std::vector<std::pair<std::string, std::string>> zeilen(const Lauf& lauf, const Zahlform& zahl,
                                                        const std::string& kernVersion);

}  // namespace profi::ansicht::weg
