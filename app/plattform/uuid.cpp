#include "plattform/uuid.h"

#include <glib.h>
#include <sys/random.h>

#include <cstdint>

namespace plattform {

Uuid Uuid::neu() {
  uint8_t b[16];
  if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    for (uint8_t& x : b) x = static_cast<uint8_t>(g_random_int());
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char ziffern[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += ziffern[b[i] >> 4];
    text += ziffern[b[i] & 0x0F];
  }
  return Uuid(std::move(text));
}

std::optional<Uuid> Uuid::aus(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string gross(text);
  for (size_t i = 0; i < gross.size(); ++i) {
    char& c = gross[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
    } else if (c >= 'a' && c <= 'f') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return std::nullopt;
    }
  }
  return Uuid(std::move(gross));
}

}  // namespace plattform
