// The editor's hover help: one German sentence per lower-case keyword of both program formats, 55 rows in
// a fixed order. Built once on first use (safe against concurrent first use), read-only afterwards.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace ProgrammLeser {

// Every (keyword, help sentence) pair in table order.
const std::vector<std::pair<std::string_view, std::string_view>>& hilfe();

// The help sentence of a lower-case keyword; empty when there is none.
std::string_view hilfe(std::string_view schluessel);

}  // namespace ProgrammLeser
