/*
 * Formats the fixed shot counts for display, finds a count's position among them, and converts the
 * seed between text and a 64-bit integer.
 */
#include "profi/views/einstellungen_modell.h"

#include <charconv>

namespace einstellungen_modell {

std::array<std::string, 5> schuesseTexte(const Zahlform& zahlform) {
  std::array<std::string, 5> t;
  for (size_t i = 0; i < kSchuesse.size(); ++i) t[i] = zahlform.ganz(kSchuesse[i]);
  return t;
}

std::optional<size_t> schuesseStelle(int64_t schuesse) {
  for (size_t i = 0; i < kSchuesse.size(); ++i)
    if (kSchuesse[i] == schuesse) return i;
  return std::nullopt;
}

std::optional<int64_t> startwertLesen(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars accepts a minus but no plus, so one plus is dropped above; a second one, as in
  // "++1", is refused here.
  if (text.empty() || text.front() == '+') return std::nullopt;
  int64_t wert = 0;
  auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
  // A number that ends before the text does is refused ("12a", "1.000"), as is one beyond int64_t.
  if (fehler != std::errc() || ende != text.data() + text.size()) return std::nullopt;
  return wert;
}

std::string startwertText(int64_t wert) { return ganzeZahlText(wert); }

}  // namespace einstellungen_modell
