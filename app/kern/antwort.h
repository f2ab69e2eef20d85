// The library's reply to one job, decoded in this one place: completed (the reply object), cancelled, or
// refused (the library's error text, or a method's refusal with its code and text), with one German text
// from the message table. A plain value; `aus` never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kern/meldungen.h"

namespace Kern {

struct Antwort {
  enum class Art { fertig, abgebrochen, abgelehnt };

  Art art = Art::fertig;
  nlohmann::json daten = nlohmann::json::object();  // the reply object as the library wrote it
  std::string text;     // the library's text: its error ("Cancelled" included) or a refusal's own text
  std::string deutsch;  // for the user: "Abgebrochen.", the table's German text of the error, or the
                        // refusal's own text (already German); empty when completed
  bool verfahren = false;  // refused by a method's own refusal, not by an error
  std::string code;     // the refusal's code ("netz_zu_tief"); empty for an error
  Grund grund = Grund::sonst;                 // what the error means, for the callers that act on it
  std::optional<std::vector<uint8_t>> feld;   // the shot field, when it was asked for and fetched

  bool fertig() const { return art == Art::fertig; }

  // Decodes one reply of the gateway: {"error": text} (a string) is refused, or cancelled when the text
  // means so; {"status": "refused", "code": …, "text": …} is refused; anything else is completed. A
  // value that is not an object is refused as an unexpected reply.
  static Antwort aus(nlohmann::json antwort);
};

}  // namespace Kern
