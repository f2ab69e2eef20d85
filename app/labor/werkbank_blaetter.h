// The build plan's fixed tables (99 sheets, content types, copies per print file, the 47 mounted parts of the
// 3D view), the sheet list and build plan of "/api/bauplan", and the sheet and mounted-part routes. Files
// are only read, always through these tables, never by a name taken from a request. Safe from any thread.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"
#include "labor/zuzazidlabor.h"

namespace Werkbank {

struct Blatt {
  std::string_view schluessel;  // "/blatt/<schluessel>", "id" in the list
  std::string_view gruppe;
  std::string_view titel;
  std::string_view pfad;        // below the lab root
};

extern const std::array<Blatt, 99> blaetterListe;
extern const std::array<std::string_view, 47> einbauTeile;

// Content type of a sheet by the extension of its path: notes, logs and records as plain text, any other
// as the services' one table says ("application/octet-stream" for what it does not know).
std::string blattArt(std::string_view pfad);
// Copies of a print file a build needs (1 unless the table says otherwise).
int stueck(std::string_view schluessel);
bool istEinbauTeil(std::string_view name);

// One entry per sheet whose file exists, in table order: "id", "gruppe", "name", "datei", "art", "bytes"
// and, for print files listed in "nachbau/pruefung-bau.json", "mass". Sizes only; no file is read.
nlohmann::json blaetter(const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

// "nachbau/stufen.json" with "blaetter" and "kaufteile" set; throws ZuzazidFehler when it is no object.
nlohmann::json bauplan(const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

// The route "/blatt/<schluessel>": the sheet's file with its type, a download for "stl" and "gz"; else 404.
Lieferung blatt(std::string_view schluessel, const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

// The route "/einbau/<name>.stl" for a mounted part: its file, or 404 "noch nicht gebaut"; absent when the
// name is no mounted part (the request goes on to the later routes).
std::optional<Lieferung> einbau(std::string_view name, const std::filesystem::path& wurzel = Zuzazidlabor::wurzel());

}  // namespace Werkbank
