// What the results pane shows apart from its pages: which face, the header's summary line, the five
// pages of its picker and the export menu. Pure functions over plain values; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "profi/ausgabeart.h"
#include "profi/lauf.h"
#include "profi/zahlform.h"

namespace profi::ansicht::ergebnis {

// The pane's three faces: a run is selected; no run while a computation runs; nothing at all.
enum class Gesicht { lauf, rechnet, leer };
Gesicht gesicht(bool hatLauf, bool laeuft);

// "<qubits> Qubits · <schuesse> Schüsse · Startwert <startwert> · <zeit>"; the shots grouped, the time
// that of the method record and left out (the line then ends in " · ") without one.
std::string zusammenfassung(const Lauf& lauf, const Zahlform& zahl);

enum class Seite { haeufig, erwartung, zustand, weg, vergleich };
struct SeitenEintrag {
  std::string_view titel;  // the picker's label
  Seite seite;
};
inline constexpr std::array<SeitenEintrag, 5> kSeiten{{
    {"Häufigkeiten", Seite::haeufig},
    {"Erwartungswerte", Seite::erwartung},
    {"Zustand", Seite::zustand},
    {"Rechenweg", Seite::weg},
    {"Vergleich", Seite::vergleich},
}};

struct Ausgabe {
  std::string_view titel;
  Ausgabeart art;
};
inline constexpr std::array<Ausgabe, 3> kAusgaben{{
    {"Ergebnis als JSON …", Ausgabeart::json},
    {"Häufigkeiten als CSV …", Ausgabeart::csv},
    {"Alle Antworten als NumPy-Datei …", Ausgabeart::npy},
}};

inline constexpr std::string_view kLeerTitel = "Noch kein Ergebnis";
inline constexpr std::string_view kLeerText =
    "Schreib oder lade ein Programm und drück Strg+R. Gerechnet wird auf diesem Rechner.";
inline constexpr std::string_view kRechnetOhneLauf = "Rechnet auf diesem Rechner …";

}  // namespace profi::ansicht::ergebnis
