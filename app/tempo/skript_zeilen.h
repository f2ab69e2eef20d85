// What the benchmark reads from the script's output: the probe's reply (the last non-empty line, a JSON
// object of version texts by simulator), the competitors it names, a measurement's result (a last line
// with a number under "outer") and a finished run's line ("LAUF <seconds>"). Lines are split at line
// feeds; numbers are read independently of the locale. Pure functions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tempo/tempo_daten.h"

namespace skript_zeilen {

// The last line that is not empty; nothing when there is none.
std::optional<std::string_view> letzteZeile(std::string_view text);

// The versions the probe reported, by probe name; nothing when the last line is no JSON object whose
// members are all texts.
std::optional<std::map<std::string, std::string>> probe(std::string_view text);

// The competitors of successful probes (interpreter, output), in the row order of Gegner::arten(); for
// each competitor the first interpreter that has it.
std::vector<Gegner> gefunden(const std::vector<std::pair<std::string, std::string>>& antworten);

// The number under "outer" of the last line's JSON object, when it is a number of seconds a measurement
// can have given (Zeit::moeglich).
std::optional<double> outer(std::string_view text);

// The seconds of a line "LAUF …": its last blank-separated piece as a number, when it is a time a
// measurement can have given (Zeit::moeglich).
std::optional<double> lauf(std::string_view zeile);

}  // namespace skript_zeilen
