/*
 * Wraps a message as a JSON error object, with spaces for quotes, backslashes and bytes below 0x20
 * or from 0x80.
 */
#include "core/error_json.h"

namespace ph {

std::string error_json(std::string_view message) {
  std::string j = "{\"error\":\"";
  for (unsigned char c : message) j += (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) ? ' ' : static_cast<char>(c);
  j += "\"}";
  return j;
}

}  // namespace ph
