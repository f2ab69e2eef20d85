// The members of a JSON object read with a default: a member that is missing or of another type, or a
// holder that is no object, gives the default (or none). Whole numbers are json_ganzzahl.h's. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gemeinsam {

// The member `schluessel` when `objekt` is an object that holds it; else nullptr.
const nlohmann::json* feld(const nlohmann::json& objekt, std::string_view schluessel);

// The member as a double when it is a JSON number (integer or not; a Boolean is none), else `sonst`.
double zahl(const nlohmann::json& objekt, std::string_view schluessel, double sonst = 0);
// The member when it is a Boolean, else `sonst`.
bool wahr(const nlohmann::json& objekt, std::string_view schluessel, bool sonst);
// The member when it is a string; none otherwise.
std::optional<std::string> text(const nlohmann::json& objekt, std::string_view schluessel);

}  // namespace gemeinsam
