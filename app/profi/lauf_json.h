// The JSON form of a run: the run-history file and the JSON export. Keys are the field names; absent
// optional fields are left out, never null; datum is ISO 8601 UTC with whole seconds. Reading is strict:
// every always-written key is required with its exact JSON type (integer fields take JSON integers only),
// the five optional keys may be missing or null, unknown keys are ignored, anything else rejects the record.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "profi/lauf.h"

namespace lauf_json {

// Nothing when a number field holds NaN or an infinity: such a record could not be read back.
std::optional<nlohmann::json> schreiben(const Lauf& lauf);
std::optional<Lauf> lesen(const nlohmann::json& objekt);
// The record from a JSON text (one object); nothing for text that is not one readable record.
std::optional<Lauf> lesenText(std::string_view text);

}  // namespace lauf_json
