/*
 * Walks the bytes once, counts each character at its first byte and cuts only where a further one
 * would begin.
 */
#include "gemeinsam/zitat.h"

namespace gemeinsam {

std::string zitat(std::string_view text) {
  size_t zeichen = 0;
  int folgt = 0;  // continuation bytes the last lead byte still announces
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A continuation byte no lead byte announced falls through and is counted itself.
    if ((c & 0xC0) == 0x80 && folgt > 0) {
      --folgt;
      continue;
    }
    // Tested before counting: 200 characters pass whole, the 201st triggers the cut.
    if (zeichen == kZitatHoechstens) return std::string(text.substr(0, i)) + "…";
    ++zeichen;
    folgt = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  }
  return std::string(text);
}

}  // namespace gemeinsam
