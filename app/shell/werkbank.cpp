/*
 * Keeps no state and leaves its parameters unnamed, since none affects the reply.
 */
#include "shell/werkbank.h"

Lieferung Werkbank::antwort(const std::string&, const std::string&, const std::optional<std::string>&) {
  return Lieferung::json(404, {{"fehler", "nicht gefunden"}});
}

