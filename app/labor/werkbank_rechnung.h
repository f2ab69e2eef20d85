// The workbench's three computations: the NV centre's state in a setup, a simulated resonance spectrum and
// the magnet distance for a wanted field. Each checks and translates the setup (steinaufbau), then writes
// job texts for steinrechner and adds its own figures. One spectrum runs at a time (`schwer`); everything
// else only shares the runner's two slots. Failures are ZuzazidFehler with the page's texts.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "labor/werkbank_tisch.h"

namespace Werkbank {

// steinrechner's "ergebnisse" for the job lines (without the head word line).
nlohmann::json engine(const std::vector<std::string>& zeilen, const Tisch& tisch = Tisch());
// A member as a number; throws "Rechenwert fehlt: " + name.
double wert(const nlohmann::json& objekt, const std::string& name);
// The three head lines: field, angle, pump rate from "rechenwerte".
std::vector<std::string> kopf(const nlohmann::json& rechenwerte);

nlohmann::json zustand(const nlohmann::json& anfrage, const std::string& messung = "keine", const Tisch& tisch = Tisch());
nlohmann::json spektrum(const nlohmann::json& anfrage, const Tisch& tisch = Tisch());
nlohmann::json stelleFeld(const nlohmann::json& anfrage, const Tisch& tisch = Tisch());

}  // namespace Werkbank
