// What the results pane shows apart from its pages: which face, the header's summary line, the five
// pages of its picker and the export menu. Pure functions over plain values; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
  std::string_view name;   // the value of the pane's `seite`
  Seite seite;
};
inline constexpr std::array<SeitenEintrag, 5> kSeiten{{
    {"Häufigkeiten", "haeufig", Seite::haeufig},
    {"Erwartungswerte", "erwartung", Seite::erwartung},
    {"Zustand", "zustand", Seite::zustand},
    {"Rechenweg", "weg", Seite::weg},
    {"Vergleich", "vergleich", Seite::vergleich},
}};
// The page a `seite` value chooses; any unknown value the frequency page.
Seite seiteFuer(std::string_view name);

struct Ausgabe {
  std::string_view titel;
  std::string_view art;  // the kind handed to Profi::ausgeben
};
inline constexpr std::array<Ausgabe, 3> kAusgaben{{
    {"Ergebnis als JSON …", "json"},
    {"Häufigkeiten als CSV …", "csv"},
    {"Alle Antworten als NumPy-Datei …", "npy"},
}};

inline constexpr std::string_view kLeerTitel = "Noch kein Ergebnis";
inline constexpr std::string_view kLeerText =
    "Schreib oder lade ein Programm und drück Strg+R. Gerechnet wird auf diesem Rechner.";
inline constexpr std::string_view kRechnetOhneLauf = "Rechnet auf diesem Rechner …";

}  // namespace profi::ansicht::ergebnis
