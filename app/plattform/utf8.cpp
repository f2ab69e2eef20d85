#include "plattform/utf8.h"

namespace plattform {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
size_t folgeLaenge(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t laenge;
  unsigned char min2 = 0x80, max2 = 0xBF;  // range of the second byte (no overlong forms, no surrogates)
  if (b >= 0xC2 && b <= 0xDF) {
    laenge = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    laenge = 3;
    if (b == 0xE0) min2 = 0xA0;
    if (b == 0xED) max2 = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    laenge = 4;
    if (b == 0xF0) min2 = 0x90;
    if (b == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  if (i + laenge > text.size()) return 0;
  if (byte(i + 1) < min2 || byte(i + 1) > max2) return 0;
  for (size_t k = 2; k < laenge; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return laenge;
}

}  // namespace

std::string gueltigesUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t n = folgeLaenge(bytes, i);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(bytes.data() + i, n);
      i += n;
    }
  }
  return text;
}

}  // namespace plattform
