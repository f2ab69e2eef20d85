// The particle lab's side of the learning experiments ("teilchenlabor", "wand"). Stand-in until the
// particle lab exists: both presets are refused like any preset the pages do not offer.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/kern_zugang.h"

struct Teilchenlabor {
  // The cleaned request, or a VersuchFehler.
  static nlohmann::json pruefen(const nlohmann::json& anfrage);
  // The result fields of a cleaned request, or a VersuchFehler.
  static nlohmann::json ausfuehren(const nlohmann::json& anfrage, const KernZugang& kern);
};
