/*
 * Builds reply values for JSON services; fehler goes through json and so shares its fallback,
 * while roh takes its text unchecked.
 */
#include "gemeinsam/lieferung.h"

namespace {
constexpr const char* kJsonArt = "application/json; charset=utf-8";
}

Lieferung Lieferung::json(int status, const nlohmann::json& wert) {
  std::string text;
  try {
    text = wert.dump();
  } catch (const nlohmann::json::exception&) {
    text = "{}";
  }
  return Lieferung{status, kJsonArt, std::move(text), std::nullopt};
}

Lieferung Lieferung::roh(std::string daten) {
  return Lieferung{200, kJsonArt, std::move(daten), std::nullopt};
}

Lieferung Lieferung::fehler(int status, const std::string& text) {
  return json(status, nlohmann::json{{"error", text}});
}

std::string anhangKopf(const std::string& ablage) {
  std::string name;
  name.reserve(ablage.size());
  // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative, count as
  // below 0x20 and be dropped.
  for (unsigned char c : ablage) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') continue;
    name.push_back(static_cast<char>(c));
  }
  return "attachment; filename=\"" + name + "\"";
}

