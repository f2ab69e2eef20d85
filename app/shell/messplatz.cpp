/*
 * Hands out one process-wide station and answers each request with a JSON 404.
 */
#include "shell/messplatz.h"

Messplatz& Messplatz::shared() {
  static Messplatz einziger;
  return einziger;
}

Lieferung Messplatz::antwort(const std::string&, const std::string&, const std::optional<std::string>&) {
  return Lieferung::json(404, {{"fehler", "nicht gefunden"}});
}

