/*
 * Checks the raw text for bracket depth in one flat loop before the parser builds anything; objekt
 * reads through wert, so both apply the same limit.
 */
#include "gemeinsam/anfrage_json.h"

namespace anfrage_json {

bool zuTief(std::string_view text, int tiefe) {
  int jetzt = 0;
  bool inText = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      // Skips the escaped character, so the quote in \" does not end the string and brackets after
      // it stay uncounted.
      if (c == '\\') ++i;
      else if (c == '"') inText = false;
      continue;
    }
    switch (c) {
      case '"':
        inText = true;
        break;
      case '[':
      case '{':
        // Level 64 still passes with the default limit, the 65th opening bracket stops the scan.
        if (++jetzt > tiefe) return true;
        break;
      case ']':
      case '}':
        --jetzt;
        break;
      default:
        break;
    }
  }
  return false;
}

nlohmann::json wert(std::string_view text) {
  if (zuTief(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::json objekt(std::string_view text) {
  if (text.empty()) return nlohmann::json::object();
  nlohmann::json w = wert(text);
  if (!w.is_object()) return nlohmann::json::object();
  return w;  // moved out: a request value is never copied as a whole
}

}  // namespace anfrage_json
