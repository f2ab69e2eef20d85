/*
 * Takes the last non-empty line of the script's output, parses it as JSON and accepts only an
 * object; probe versions and a measurement's time are both read from that object. Competitors come
 * from matching probe replies against the table of kinds, while a run's line is read without JSON.
 * Text that does not fit gives an empty result, not an exception.
 */
#include "tempo/skript_zeilen.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace skript_zeilen {

// The answer points into `text`, so the caller's buffer must outlive it.
std::optional<std::string_view> letzteZeile(std::string_view text) {
  while (!text.empty()) {
    const size_t lf = text.rfind('\n');
    std::string_view zeile = lf == std::string_view::npos ? text : text.substr(lf + 1);
    if (!zeile.empty()) return zeile;
    // `lf` is a real position here, since a text without one was returned above; "A\n\n" shrinks
    // to "A\n", then to "A".
    text = text.substr(0, lf);
  }
  return std::nullopt;
}

namespace {

std::optional<nlohmann::json> letztesObjekt(std::string_view text) {
  std::optional<std::string_view> zeile = letzteZeile(text);
  if (!zeile) return std::nullopt;
  // With exceptions off, broken JSON becomes a discarded value, which the object check below
  // refuses too.
  nlohmann::json j = nlohmann::json::parse(*zeile, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  return j;
}

}  // namespace

std::optional<std::map<std::string, std::string>> probe(std::string_view text) {
  std::optional<nlohmann::json> j = letztesObjekt(text);
  if (!j) return std::nullopt;
  std::map<std::string, std::string> versionen;
  for (const auto& [name, wert] : j->items()) {
    if (!wert.is_string()) return std::nullopt;
    versionen.emplace(name, wert.get<std::string>());
  }
  return versionen;
}

std::vector<Gegner> gefunden(const std::vector<std::pair<std::string, std::string>>& antworten) {
  std::map<std::string, Gegner> nachKey;
  for (const auto& [python, text] : antworten) {
    std::optional<std::map<std::string, std::string>> versionen = probe(text);
    if (!versionen) continue;
    for (const GegnerArt& art : Gegner::arten()) {
      // Keyed by `art.key` but looked up by `art.probe`, so one reported version can fill several
      // rows; an earlier interpreter's entry stays.
      if (nachKey.count(art.key)) continue;
      auto it = versionen->find(art.probe);
      if (it != versionen->end()) nachKey.emplace(art.key, Gegner{art.key, art.name, it->second, python, art.genau});
    }
  }
  std::vector<Gegner> liste;
  // The map is sorted by key, so a second pass restores the table's order.
  for (const GegnerArt& art : Gegner::arten()) {
    auto it = nachKey.find(art.key);
    if (it != nachKey.end()) liste.push_back(it->second);
  }
  return liste;
}

std::optional<double> outer(std::string_view text) {
  std::optional<nlohmann::json> j = letztesObjekt(text);
  if (!j) return std::nullopt;
  auto it = j->find("outer");
  if (it == j->end() || !it->is_number()) return std::nullopt;
  // A number too large for a double reads as infinity, which no report could store; a time that is not
  // positive, or longer than the measurement was allowed to run, was never measured.
  const double s = it->get<double>();
  if (!std::isfinite(s) || !Zeit::moeglich(s)) return std::nullopt;
  return s;
}

std::optional<double> lauf(std::string_view zeile) {
  if (zeile.substr(0, 5) != "LAUF ") return std::nullopt;
  while (!zeile.empty() && zeile.back() == ' ') zeile.remove_suffix(1);
  const size_t blank = zeile.rfind(' ');
  // Without a blank, `rfind` gives npos and npos + 1 wraps to 0: "LAUF " trimmed to "LAUF" arrives
  // here whole and is refused below.
  std::string_view teil = zeile.substr(blank + 1);
  if (teil.empty() || teil == "LAUF") return std::nullopt;
  double wert = 0;
  const auto [ende, fehler] = std::from_chars(teil.data(), teil.data() + teil.size(), wert);
  // Parsing stops at the first character that does not fit: "0,5" reads 0 and ends at the comma,
  // so the end must be checked too.
  if (fehler != std::errc() || ende != teil.data() + teil.size() || !std::isfinite(wert)) return std::nullopt;
  // A run's time no measurement can give is no run's time: the live lane keeps what it had.
  if (!Zeit::moeglich(wert)) return std::nullopt;
  return wert;
}

}  // namespace skript_zeilen
