// The diamond lab's measurement station as the scheme handler sees it. Stand-in until the lab itself
// exists: every request is answered 404 {"fehler": "nicht gefunden"}. Safe to call from several threads.
#pragma once

#include <optional>
#include <string>

#include "labor/lieferung.h"

class Messplatz {
 public:
  static Messplatz& shared();

  // `weg` is the path below "/zuzazid/messplatz/labor", beginning with "/".
  Lieferung antwort(const std::string& methode, const std::string& weg,
           const std::optional<std::string>& koerper);

 private:
  Messplatz() = default;
};

