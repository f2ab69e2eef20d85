// The answer tally of the local service's runs: every shot of a shot field counted once by its 64-bit
// answer value, then each distinct value named once. Unlike the Pro window's histogram nothing is cut off:
// every distinct answer keeps its entry. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gemeinsam/antwortzaehler.h"
#include "profi/vorbereitet.h"

namespace dienst {

// Answer text → number of shots, for `schuesse` rows of `v.qubits` bytes (byte i·q + j non-zero when qubit
// j of shot i read 1; qubits from 64 on are not looked at). Rows the field does not hold are not counted.
nlohmann::json zaehlen(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse);

// The reply text {"counts": the tally named as `zaehlen` names it, then the keys of `rest`}, as the JSON
// of both together is written compactly, in one buffer of its exact size: no tree of the answers is built.
// Every key of `rest` sorts after "counts". A `rest` that cannot be written gives "{}".
std::string mitZaehlung(const Vorbereitet& v, const std::vector<gemeinsam::Antwortzahl>& zahlen,
                        const nlohmann::json& rest);

// The characters of one answer text of `v`.
size_t antwortBreite(const Vorbereitet& v);

}  // namespace dienst
