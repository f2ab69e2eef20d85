/*
 * Loads a folder of part files into a map keyed by identifier, and ranks the evidence words their
 * values carry. The constructor parses each file, checks its shape and evidence, and only then
 * stores it. The first problem throws out of the constructor, so a partly filled catalogue never
 * reaches a caller.
 */
#include "zuzazid/steinaufbau/katalog.h"
#include "zuzazid/meldung.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "plattform/fehlergrund.h"

namespace zuzazid {

// Words must match byte for byte, case included; the empty word fails too.
int rang(std::string_view herkunft) {
  static const std::pair<std::string_view, int> kRaenge[] = {
      {"Datenblatt", 0}, {"Veröffentlichung", 0}, {"Messung", 0}, {"Naturkonstante", 0},
      {"Aufbau", 0},     {"Eichung", 1},          {"Näherung", 2}, {"Schätzung", 3},
      {"Annahme", 3},
  };
  for (const auto& [wort, r] : kRaenge) {
    if (wort == herkunft) return r;
  }
  throw std::runtime_error("unbekannte Herkunft: " + sichtbar(herkunft));
}

// Ranks outside 0 to 3 are clamped: -1 gives "belegt", 7 gives "Schätzung".
const char* rang_name(int r) {
  static const char* const kNamen[] = {"belegt", "geeicht", "Näherung", "Schätzung"};
  return kNamen[r < 0 ? 0 : r > 3 ? 3 : r];
}

namespace {

// Checks one part file's shape and returns its identifier.
std::string pruefe_teil(const J& teil, const std::string& pfad) {
  const J* kennung = teil.finde("kennung");
  if (kennung == nullptr || kennung->art != J::Text) {
    throw std::runtime_error("Bauteil ohne Kennung: " + pfad);
  }
  const J* werte = teil.finde("werte");
  if (teil.finde("art") == nullptr || werte == nullptr) {
    throw std::runtime_error("Bauteil ohne Art oder Werte: " + sichtbar(kennung->text));
  }
  for (const auto& [name, wert] : werte->glieder) {
    const J* herkunft = wert.finde("herkunft");
    const J* zahl = wert.finde("wert");
    if (herkunft == nullptr || zahl == nullptr || zahl->art != J::Zahl) {
      throw std::runtime_error("Wert ohne Zahl oder Herkunft: " + sichtbar(kennung->text + "." + name));
    }
    // Called only for its exception. Evidence that is not text becomes the empty word, which the
    // table lacks.
    rang(herkunft->art == J::Text ? herkunft->text : std::string());
  }
  return kennung->text;
}

}  // namespace

Katalog::Katalog(const std::string& ordner) {
  std::error_code fehler;
  std::filesystem::directory_iterator it(ordner, fehler);
  // Stepping with an error code ends the loop instead of throwing, so the check below covers
  // failures both on opening and while listing.
  for (; !fehler && it != std::filesystem::directory_iterator(); it.increment(fehler)) {
    const std::filesystem::path& pfad = it->path();
    if (pfad.extension() != ".json") continue;
    J teil = json_datei(pfad.string());
    std::string kennung = pruefe_teil(teil, pfad.string());
    // Checked first because emplace would silently keep the earlier part.
    if (teile_.count(kennung) != 0) throw std::runtime_error("Kennung doppelt: " + sichtbar(kennung));
    teile_.emplace(std::move(kennung), std::move(teil));
  }
  if (fehler) {
    throw std::runtime_error("Katalogordner nicht lesbar: " + sichtbar(ordner) + " (" + plattform::fehlerGrund(fehler) +
                             ")");
  }
}

// The reference stays valid as long as the catalogue lives.
const J& Katalog::teil(const std::string& kennung) const {
  auto it = teile_.find(kennung);
  if (it == teile_.end()) throw std::runtime_error("Bauteil nicht im Katalog: " + sichtbar(kennung));
  return it->second;
}

}  // namespace zuzazid
