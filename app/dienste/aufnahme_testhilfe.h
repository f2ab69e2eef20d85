// For the replay tests of recorded requests (the local service's and the scheme's): the masking of the
// values that differ from run to run or machine to machine, and the filling in of a recorded request.
// Test code only; pure.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace aufnahme {

// Keys whose values are times, dates or facts of this machine.
inline const std::set<std::string>& fluechtig() {
  static const std::set<std::string> schluessel = {
      "faehigkeiten", "version", "chip",     "speicherGB",      "threads",      "exakt",
      "einfach",      "breite",  "createdAt", "completedAt",    "seconds",      "timing",
      "kosten",       "sekunden", "compute_seconds", "total_seconds"};
  return schluessel;
}

// A job id: 32 lower-case hexadecimal digits.
inline bool istId(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Every value under a key of fluechtig() becomes "«fluechtig»", every job id "«id»".
inline void maskieren(nlohmann::json& wert) {
  if (wert.is_object()) {
    for (auto& [schluessel, w] : wert.items()) {
      if (fluechtig().count(schluessel)) {
        w = "«fluechtig»";
      } else {
        maskieren(w);
      }
    }
  } else if (wert.is_array()) {
    for (nlohmann::json& w : wert) maskieren(w);
  } else if (wert.is_string() && istId(wert.get_ref<const std::string&>())) {
    wert = "«id»";
  }
}

// The text with every `platz` replaced by `wert` (the port, a job id, a length in a recorded request).
inline std::string ersetzt(std::string text, const std::string& platz, const std::string& wert) {
  for (size_t i = text.find(platz); i != std::string::npos; i = text.find(platz, i + wert.size()))
    text.replace(i, platz.size(), wert);
  return text;
}

// The recorded set of a file; a discarded value when the file cannot be read or is no JSON.
inline nlohmann::json lesen(const char* datei) {
  std::ifstream ein(datei);
  std::stringstream text;
  text << ein.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, false);
}

// Writes a recorded set, one member per line.
inline void schreiben(const char* datei, const nlohmann::json& aufnahme) {
  std::ofstream aus(datei);
  aus << aufnahme.dump(1) << "\n";
}

}  // namespace aufnahme
