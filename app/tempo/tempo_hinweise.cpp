/*
 * Merges a run's start and end hints and tells whether exact times lie too far apart. zusammen
 * compares hints through anfang, so the prefix length decides what counts as known. The functions
 * keep no state.
 */
#include "tempo/tempo_hinweise.h"

#include <algorithm>

namespace tempo_hinweise {

std::string_view anfang(std::string_view text, size_t anzahl) {
  size_t i = 0;
  for (size_t zeichen = 0; i < text.size() && zeichen < anzahl; ++zeichen) {
    ++i;
    // Continuation bytes belong to the character before them.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

std::vector<std::string> zusammen(const std::vector<std::string>& amAnfang, const std::vector<std::string>& amEnde) {
  std::vector<std::string> alle = amAnfang;
  for (const std::string& neu : amEnde) {
    // An end hint is compared with the start hints only, not with end hints already added.
    const bool bekannt = std::any_of(amAnfang.begin(), amAnfang.end(),
                                     [&](const std::string& alt) { return anfang(alt, 28) == anfang(neu, 28); });
    if (!bekannt) alle.push_back(neu);
  }
  return alle;
}

bool streuung(const std::vector<TempoFall>& faelle) {
  for (const TempoFall& f : faelle) {
    if (f.kernExakt.size() != 2) continue;
    // The floor keeps a time of 0 from becoming the divisor.
    const double klein = std::max(std::min(f.kernExakt[0], f.kernExakt[1]), 1e-9);
    if (std::max(f.kernExakt[0], f.kernExakt[1]) / klein > 1.5) return true;
  }
  return false;
}

}  // namespace tempo_hinweise
