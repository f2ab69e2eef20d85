// Data quoted in an error message: a NUL byte would end the message where what() stops reading, so it
// is shown as U+FFFD instead. Pure function.
#pragma once

#include <string>
#include <string_view>

namespace zuzazid {

inline std::string sichtbar(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (char c : text) {
    if (c == '\0') aus += "\xEF\xBF\xBD";
    else aus += c;
  }
  return aus;
}

}  // namespace zuzazid
