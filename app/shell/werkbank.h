// The diamond lab's workbench as the scheme handler sees it. Stand-in until the lab itself exists: every
// request is answered 404 {"fehler": "nicht gefunden"}. Safe to call from several threads at once.
#pragma once

#include <optional>
#include <string>

#include "labor/lieferung.h"

struct Werkbank {
  // `weg` is the path below "/zuzazid/werkbank/labor", beginning with "/".
  static Lieferung antwort(const std::string& methode, const std::string& weg,
              const std::optional<std::string>& koerper);
};

