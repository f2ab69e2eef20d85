// The native job texts the calculator hands to the library: a header line, the instruction lines, each
// line ended by a line feed (a job without instructions is the header line alone). Shots are limited to
// 1 ... 1048576, the seed raised to at least 1; precision and device words must be ones the header knows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profi/lauf.h"
#include "profi/vorbereitet.h"

namespace ProfiRechner {

inline constexpr int64_t hoechsteSchuesse = 1048576;

// The shot count a job uses for the shots asked for.
int64_t schussZahl(int64_t schuesse);

// True when genau is exact or single and geraet auto, cpu or gpu.
bool einstellungenGueltig(const Einstellungen& e);
inline constexpr const char* ungueltigeEinstellungen =
    "Ungültige Einstellungen: Genauigkeit exact oder single, Gerät auto, cpu oder gpu.";

std::string auftragRechnen(const Vorbereitet& v, const Einstellungen& e);
std::string auftragErwartung(const Vorbereitet& v, const Einstellungen& e, uint64_t maske,
                             const std::vector<std::string>& drehung);
std::string auftragZustand(const Vorbereitet& v, const Einstellungen& e);

}  // namespace ProfiRechner
