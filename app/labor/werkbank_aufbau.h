// The setup of a computing request, checked strictly before anything runs (`pruefe`), and its translation by
// steinaufbau (`uebersetze`) through a setup file of its own in the temporary folder, always deleted.
// Failures of the check are ZuzazidFehler with the page's texts. Safe from several threads at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "labor/werkbank_tisch.h"

namespace Werkbank {

struct Geprueft {
  nlohmann::json plaetze = nlohmann::json::object();  // place -> {"teil": id, value name: number ...}
  std::vector<std::pair<std::string, double>> setze;  // forced values, sorted by name
};

// 1 to 60 characters of a–z, 0–9 and "-".
bool istKennung(const std::string& text);
// 1 to 40 characters of a–z, A–Z, 0–9 and "_".
bool istWertname(const std::string& text);

Geprueft pruefe(const nlohmann::json& anfrage, const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

// steinaufbau's document for the accepted setup with the measurement choice ("keine" or "auslese").
nlohmann::json uebersetze(const nlohmann::json& plaetze, const std::vector<std::pair<std::string, double>>& setze,
                          const std::string& messung, const Tisch& tisch = Tisch());

}  // namespace Werkbank
