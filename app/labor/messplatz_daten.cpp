/*
 * Reads the station's JSON files through the lab's own reader and lets only objects through, so
 * that callers can look up keys without testing the type.
 */
#include "labor/messplatz_daten.h"

#include <string>

#include "labor/zuzazidlabor.h"

std::optional<nlohmann::json> ladeMessplatzDatei(std::string_view name, const std::filesystem::path& wurzel) {
  std::optional<nlohmann::json> wert = Zuzazidlabor::json("messplatz/" + std::string(name), wurzel);
  if (!wert || !wert->is_object()) return std::nullopt;
  return wert;
}

MessplatzDaten MessplatzDaten::lade(const std::filesystem::path& wurzel) {
  MessplatzDaten daten;
  // Without the file the member keeps its default, an empty object, and lookups simply find no
  // key.
  if (auto r = ladeMessplatzDatei("rechnung.json", wurzel)) daten.rechnung = std::move(*r);
  daten.qubit = ladeMessplatzDatei("rechnung-qubit.json", wurzel);
  daten.bell = ladeMessplatzDatei("rechnung-bell.json", wurzel);
  daten.kern = ladeMessplatzDatei("rechnung-kernlinie.json", wurzel);
  daten.kernrabi = ladeMessplatzDatei("rechnung-kernrabi.json", wurzel);
  return daten;
}
