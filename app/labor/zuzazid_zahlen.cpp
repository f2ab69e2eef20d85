/*
 * Turns JSON values and text into doubles; a single value that does not fit is absent, while a
 * list keeps its length.
 */
#include "labor/zuzazid_zahlen.h"

#include <charconv>

namespace zuzazid {

std::optional<double> zahl(const nlohmann::json* wert) {
  if (wert == nullptr || !wert->is_number()) return std::nullopt;  // is_number() is false for Booleans
  return wert->get<double>();
}

std::optional<double> zahl(const nlohmann::json& wert) { return zahl(&wert); }

std::vector<double> zahlen(const nlohmann::json* liste) {
  std::vector<double> werte;
  if (liste == nullptr || !liste->is_array()) return werte;
  werte.reserve(liste->size());
  // A non-number becomes 0 so that later entries keep their index: [1, "a", 3] gives 1, 0, 3.
  for (const nlohmann::json& element : *liste) werte.push_back(zahl(element).value_or(0.0));
  return werte;
}

std::vector<double> zahlen(const nlohmann::json& liste) { return zahlen(&liste); }

std::optional<double> strengeZahl(std::string_view text) {
  const char* anfang = text.data();
  const char* ende = anfang + text.size();
  // from_chars accepts a minus but no plus, so the plus is skipped here and "+-5" refused.
  if (anfang != ende && *anfang == '+') {
    ++anfang;
    if (anfang != ende && *anfang == '-') return std::nullopt;
  }
  if (anfang == ende) return std::nullopt;
  double x = 0;
  auto [rest, fehler] = std::from_chars(anfang, ende, x, std::chars_format::general);
  // "1.5x" fails because `rest` stops at the x.
  if (fehler != std::errc() || rest != ende) return std::nullopt;
  return x;
}

}  // namespace zuzazid
