// The library's English messages in German: the OpenQASM reader's errors (qasmDeutsch, with the line
// number zeileAus finds in them) and the errors of a run (uebersetzt). Pure functions over constant tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ProfiRechner {

std::string qasmDeutsch(std::string_view fehler);
std::optional<int64_t> zeileAus(std::string_view fehler);
// The German text of a library error, or the text unchanged when the table has none.
std::string uebersetzt(std::string_view fehler);

}  // namespace ProfiRechner
