// The hints of a run's report: the machine-state hints taken at the start, then each one taken at the end
// that is new (compared on its first 28 characters, so a changed load figure is no new hint), and the note
// that the library's start and end measurements lay far apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tempo/tempo_daten.h"

namespace tempo_hinweise {

inline constexpr std::string_view kStreuung =
    "Unser Kern lag zwischen Anfang und Ende der Messung teils mehr als 1,5-fach auseinander. Es zählt der "
    "langsamere Wert.";

// The first `anzahl` characters (not bytes) of a UTF-8 text; the whole text when it is shorter.
std::string_view anfang(std::string_view text, size_t anzahl);

std::vector<std::string> zusammen(const std::vector<std::string>& amAnfang, const std::vector<std::string>& amEnde);

// Some case has exactly two exact times, the larger more than 1.5 times the smaller.
bool streuung(const std::vector<TempoFall>& faelle);

}  // namespace tempo_hinweise
