/*
 * Refuses at both stages by throwing VersuchFehler with a German message, so neither method ever
 * returns a value.
 */
#include "shell/teilchenlabor.h"

#include "shell/versuche.h"

nlohmann::json Teilchenlabor::pruefen(const nlohmann::json&) {
  throw VersuchFehler{"Wähle einen der angebotenen Lernversuche."};
}

nlohmann::json Teilchenlabor::ausfuehren(const nlohmann::json&, const KernZugang&) {
  throw VersuchFehler{"Unbekannter Versuch."};
}
