// For the replay tests of recorded requests (the local service's and the scheme's): the masking of the
// values that differ from run to run or machine to machine. Test code only; pure.
#pragma once

#include <set>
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

}  // namespace aufnahme
