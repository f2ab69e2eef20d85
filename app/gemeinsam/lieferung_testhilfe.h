// For tests of JSON services: a reply's status and its body read back as JSON.
#pragma once

#include <utility>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"

inline std::pair<int, nlohmann::json> alsJson(const Lieferung& antwort) {
  return {antwort.status, nlohmann::json::parse(antwort.daten)};
}
