// The report's JSON document, as stored in "letzter.json" and exported: one object per record, members
// named like the fields and sorted, pretty-printed, an absent time or failure left out (never null), the
// date as ISO 8601 UTC with whole seconds. Reading is strict: every always-written member is required with
// its JSON type, an unknown scope refuses the document, unknown members are ignored; a competitor's time
// that no measurement can give (Zeit::moeglich: shorter than Zeit::kKleinste or beyond the limit
// Zeit::kGrenze) reads as absent, with the failure "lief nicht durch" unless another is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tempo/tempo_daten.h"

namespace tempo_json {

// Nothing when a number of the report is not finite: such a document could not be read back.
std::optional<nlohmann::json> schreiben(const TempoBericht& bericht);
// The stored form: pretty-printed with sorted members.
std::optional<std::string> text(const TempoBericht& bericht);

std::optional<TempoBericht> lesen(const nlohmann::json& dokument);
// Nothing for text that is not one readable report.
std::optional<TempoBericht> lesenText(std::string_view text);

}  // namespace tempo_json
