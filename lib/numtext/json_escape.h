// JSON string escaping for arbitrary bytes: the result is always a valid JSON string body, whatever the
// input; bytes that do not form valid UTF-8 become U+FFFD. Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ph {

// How control bytes below 0x20 are written: all as \u00XX, or newline and tab as \n and \t.
enum class ControlEscapes { kUnicode, kShortNewlineTab };

// Length of the valid UTF-8 sequence that starts at text[i] (1 for ASCII), 0 when none starts there.
size_t utf8_sequence_length(std::string_view text, size_t i);

// Appends the body of a JSON string (without the quotes): quote and backslash escaped, control bytes as
// `controls` says, valid UTF-8 kept byte for byte, every other byte as U+FFFD.
void append_json_string_body(std::string& out, std::string_view text,
                             ControlEscapes controls = ControlEscapes::kUnicode);
std::string json_string_body(std::string_view text);

}  // namespace ph
