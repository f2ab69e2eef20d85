// The library's error JSON.
#pragma once

#include <string>
#include <string_view>

namespace ph {

// {"error":"<message>"}: every double quote, backslash, byte below 0x20 and byte from 0x80 on becomes a
// blank, so the answer is plain 7-bit text that needs no escaping. No newline follows.
std::string error_json(std::string_view message);

}  // namespace ph
