// The library's error JSON and the escaping of text inside JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace ph {

// {"error":"<message>"}: every double quote, backslash, byte below 0x20 and byte from 0x80 on becomes a
// blank, so the answer is plain 7-bit text that needs no escaping. No newline follows.
std::string error_json(std::string_view message);

// The body of a JSON string for arbitrary bytes: quotes, backslashes and control bytes escaped; bytes
// that are not valid UTF-8 become U+FFFD, so the result is always valid JSON.
std::string json_string_body(std::string_view text);

}  // namespace ph
