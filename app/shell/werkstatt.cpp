/*
 * Hands out one function-local static, built on the first call under C++'s thread-safe
 * initialisation; the reply depends on no argument.
 */
#include "shell/werkstatt.h"

Werkstatt& Werkstatt::shared() {
  static Werkstatt einzige;
  return einzige;
}

std::pair<int, nlohmann::json> Werkstatt::antwort(const std::string&, const std::string&,
                         const std::optional<std::string>&) {
  return {404, {{"error", "Nicht gefunden."}}};
}

