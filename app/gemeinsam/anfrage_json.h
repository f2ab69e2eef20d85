// Request bodies read as JSON with a bounded nesting depth: a body nested deeper than `kTiefe` levels counts
// as unreadable, so that no later copy or walk of the value can run out of stack. Pure, any thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace anfrage_json {

// No route's body needs more than a handful of levels.
inline constexpr int kTiefe = 64;

// True when arrays and objects in `text` (strings skipped) nest deeper than `tiefe` levels.
bool zuTief(std::string_view text, int tiefe = kTiefe);

// The body's value; a discarded value when the text is not JSON or nested too deep.
nlohmann::json wert(std::string_view text);

// The body's top-level object; an empty object when the text is empty, not JSON, nested too deep or not an
// object.
nlohmann::json objekt(std::string_view text);

}  // namespace anfrage_json
