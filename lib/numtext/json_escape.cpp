/*
 * Turns arbitrary bytes into the body of a JSON string in a single pass. The escaper deals with
 * quotes, backslashes, control bytes and ASCII itself, and asks the UTF-8 check only about bytes
 * from 0x80 up. That check returns a length to copy unchanged, or 0, on which one replacement
 * character is written and the scan moves on by one byte.
 */
#include "numtext/json_escape.h"

namespace ph {

// Needs i < s.size(), since s[i] is read unchecked. The lead byte gives the length and the top
// bits of the code point, and each continuation byte adds six more: E2 82 AC goes 0x2, 0x82,
// 0x20AC.
size_t utf8_sequence_length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned min;
  unsigned cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // The lead byte ranges alone still let through overlong forms such as E0 80 80, surrogates such
  // as ED A0 80 and values past the Unicode limit such as F4 90 80 80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void append_json_string_body(std::string& out, std::string_view text, ControlEscapes controls) {
  static const char* hex = "0123456789abcdef";
  const bool short_forms = controls == ControlEscapes::kShortNewlineTab;
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size();) {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and land in
    // the c < 0x20 branch.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (short_forms && c == '\n') {
      out += "\\n";
      ++i;
    } else if (short_forms && c == '\t') {
      out += "\\t";
      ++i;
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t n = utf8_sequence_length(text, i)) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only one byte is skipped, so a valid character right after a broken lead byte survives;
      // three invalid bytes in a row give three replacements.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
}

std::string json_string_body(std::string_view text) {
  std::string out;
  append_json_string_body(out, text);
  return out;
}

}  // namespace ph
