/*
 * Builds the parts catalogue from a folder of JSON files and joins it with the place table and two
 * optional files for the reply. Unusable files are skipped without a report, so one broken part
 * does not take the others away.
 */
#include "labor/werkbank_katalog.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace Werkbank {

bool istPlatz(std::string_view name) {
  return std::find(plaetze.begin(), plaetze.end(), name) != plaetze.end();
}

nlohmann::json katalog(const std::filesystem::path& wurzel) {
  nlohmann::json teile = nlohmann::json::object();
  std::vector<std::string> namen;
  std::error_code fehler;
  // With the error code a missing folder gives an empty catalogue instead of an exception.
  std::filesystem::directory_iterator ordner(Zuzazidlabor::datei("zuzazid/katalog", wurzel), fehler);
  if (fehler) return teile;
  for (auto it = ordner; it != std::filesystem::directory_iterator(); it.increment(fehler)) {
    if (fehler) break;
    namen.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting settles which file wins when two share an identifier.
  std::sort(namen.begin(), namen.end());
  for (const std::string& name : namen) {
    // The length test must come first, because size() - 5 would wrap around for a shorter name.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    const auto teil = Zuzazidlabor::json("zuzazid/katalog/" + name, wurzel);
    if (!teil || !teil->is_object()) continue;
    const auto kennung = teil->find("kennung");
    if (kennung == teil->end() || !kennung->is_string()) continue;
    teile[kennung->get<std::string>()] = *teil;
  }
  return teile;
}

nlohmann::json katalogAntwort(const std::filesystem::path& wurzel) {
  const auto start = Zuzazidlabor::json("zuzazid/aufbauten/nachbau-guenstig.json", wurzel);
  const auto einbau = Zuzazidlabor::json("nachbau/einbau/einbau.json", wurzel);
  nlohmann::json antwort = nlohmann::json::object();
  antwort["teile"] = katalog(wurzel);
  // A missing file becomes null, so the key is present either way.
  antwort["start"] = start ? *start : nlohmann::json(nullptr);
  antwort["plaetze"] = nlohmann::json::array();
  for (std::string_view p : plaetze) antwort["plaetze"].push_back(std::string(p));
  antwort["einbau"] = einbau ? *einbau : nlohmann::json(nullptr);
  return antwort;
}

}  // namespace Werkbank
