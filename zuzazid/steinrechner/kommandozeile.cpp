/*
 * Turns the command line into a help request or a thread count: help is found at any position,
 * while the count comes from strict option-value pairs whose value is parsed leniently and
 * clamped.
 */
#include "zuzazid/steinrechner/kommandozeile.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace steinrechner {

const char* const kAufruf = "Aufruf: steinrechner [--threads N] < auftrag";

bool hilfe_verlangt(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

long long ganzzahl_praefix(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
  bool negativ = false;
  if (*s == '+' || *s == '-') negativ = *s++ == '-';
  long long wert = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    wert = wert * 10 + (*s - '0');
    // Saturating after each digit keeps the next multiplication within long long, however many
    // digits follow.
    if (wert > INT_MAX) wert = INT_MAX;
  }
  return negativ ? -wert : wert;
}

int threads_aus_argumenten(int argc, const char* const* argv, unsigned hardware) {
  long long threads = hardware > INT_MAX ? INT_MAX : hardware;
  for (int i = 1; i < argc; i += 2) {
    // A name without its value and a stray word both end here.
    if (std::strcmp(argv[i], "--threads") != 0 || i + 1 >= argc)
      throw std::invalid_argument(kAufruf);
    threads = ganzzahl_praefix(argv[i + 1]);
  }
  return threads < 2 ? 1 : static_cast<int>(threads);
}

}  // namespace steinrechner
