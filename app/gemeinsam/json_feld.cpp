/*
 * Looks up one member and hands it out only when its type fits; zahl, wahr and text share the
 * lookup in feld and differ in type test and fallback.
 */
#include "gemeinsam/json_feld.h"

namespace gemeinsam {

const nlohmann::json* feld(const nlohmann::json& objekt, std::string_view schluessel) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(schluessel);
  // Points into `objekt`, so the pointer must not outlive that value or the member's removal.
  return it == objekt.end() ? nullptr : &*it;
}

double zahl(const nlohmann::json& objekt, std::string_view schluessel, double sonst) {
  const nlohmann::json* f = feld(objekt, schluessel);
  // Tested before reading, because get<double>() throws on a string or null.
  return f != nullptr && f->is_number() ? f->get<double>() : sonst;
}

bool wahr(const nlohmann::json& objekt, std::string_view schluessel, bool sonst) {
  const nlohmann::json* f = feld(objekt, schluessel);
  return f != nullptr && f->is_boolean() ? f->get<bool>() : sonst;
}

std::optional<std::string> text(const nlohmann::json& objekt, std::string_view schluessel) {
  const nlohmann::json* f = feld(objekt, schluessel);
  if (f == nullptr || !f->is_string()) return std::nullopt;
  return f->get<std::string>();
}

}  // namespace gemeinsam
