// Numbers as the diamond lab reads them from its data files and from the controller's lines: a JSON value
// or array as doubles, and the strict number of a whole text. Pure functions, nothing throws; safe on any
// thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuzazid {

// A JSON number (integral or not) as a double; absent for Booleans, null, texts, arrays, objects and nullptr.
std::optional<double> zahl(const nlohmann::json* wert);
std::optional<double> zahl(const nlohmann::json& wert);

// A JSON array as doubles (an element that is no number counts 0); anything else, or nullptr, is empty.
std::vector<double> zahlen(const nlohmann::json* liste);
std::vector<double> zahlen(const nlohmann::json& liste);

// The number of a whole text: optional sign, decimal digits, point, exponent ("nan" and "inf" too); no
// comma, no surrounding characters, no "+-". Independent of the process locale.
std::optional<double> strengeZahl(std::string_view text);

}  // namespace zuzazid
