// The workbench's places and its parts catalogue: the 13 places of the table in their fixed order, and every
// part file of "zuzazid/katalog" below the lab root, read anew at every call (nothing is cached). Safe from
// any thread.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "labor/zuzazidlabor.h"

namespace Werkbank {

inline constexpr std::array<std::string_view, 13> plaetze = {
    "laser",      "fokus",  "stein",      "magnet",           "mw_quelle",  "mw_verstaerker", "mw_antenne",
    "rf_spule",   "sammeloptik", "filter", "photodiode", "signalverstaerker", "referenzdiode"};

bool istPlatz(std::string_view name);

// Part identifier -> the whole part object, from the ".json" files of the folder in sorted name order; a
// file counts when it is a JSON object with a text "kennung"; a later file with the same one wins. A folder
// that cannot be listed gives an empty catalogue.
nlohmann::json katalog(const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

// The reply of "/api/katalog": "teile", "start" (the start setup or null), "plaetze", "einbau" (or null).
nlohmann::json katalogAntwort(const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

}  // namespace Werkbank
