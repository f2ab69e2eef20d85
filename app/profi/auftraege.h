// The jobs the calculator hands to the library, as typed jobs (Kern::Auftrag writes their text). Shots are
// limited to 1 ... 1048576, the seed raised to at least 1; precision and device words must be ones the
// header knows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kern/auftrag.h"
#include "profi/lauf.h"
#include "profi/vorbereitet.h"

namespace ProfiRechner {

inline constexpr int64_t hoechsteSchuesse = 1048576;

// The shot count a job uses for the shots asked for.
int64_t schussZahl(int64_t schuesse);

// What a reader of settings words (a command line, a request) answers to a word that names no precision
// or device.
inline constexpr const char* ungueltigeEinstellungen =
    "Ungültige Einstellungen: Genauigkeit exact oder single, Gerät auto, cpu oder gpu.";

Kern::Auftrag auftragRechnen(const Vorbereitet& v, const Einstellungen& e);
Kern::Auftrag auftragErwartung(const Vorbereitet& v, const Einstellungen& e, uint64_t maske,
                               const std::vector<std::string>& drehung);
Kern::Auftrag auftragZustand(const Vorbereitet& v, const Einstellungen& e);

}  // namespace ProfiRechner
