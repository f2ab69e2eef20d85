// The comparison page without widgets: the candidate runs, the picker's entries, the distance texts, the
// chart's paired bars and height and the largest ⟨Z⟩ difference. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/uuid.h"
#include "plattform/zeit.h"
#include "profi/lauf.h"

namespace profi::ansicht::vergleich {

inline constexpr std::string_view kBitteWaehlen = "Bitte wählen";
inline constexpr std::string_view kDieserLauf = "dieser Lauf";
inline constexpr std::string_view kVergleich = "Vergleich";
inline constexpr int kWahlBreite = 520;

// "Zum Vergleichen braucht es einen zweiten Lauf mit <qubits> Qubits, …"
std::string ohneKandidat(const Lauf& lauf);

// The runs of the history, in its order, other than the shown one and of its width.
std::vector<const Lauf*> kandidaten(const std::vector<Lauf>& verlauf, const Lauf& lauf);
// The candidate with the chosen id, if it still is one.
const Lauf* gewaehlt(const std::vector<const Lauf*>& kandidaten, const std::optional<plattform::Uuid>& id);

// "<titel> · exakt|einfach · <uhrzeit>", the time of day from plattform::Schreibweise.
std::string wahlText(const Lauf& kandidat, const std::string& uhrzeit);

// "Abstand der Verteilungen: <%.4f>" and the explanation, with the "Ungefähr" sentence unless exact.
std::string abstandText(double wert);
std::string erklaerung(bool genau);

// Two bars per answer among the shown run's first 12: its share here, then in the other run (0 when the
// other run stores no such answer).
struct Reihe {
  std::string schluessel;
  std::string_view lauf;  // kDieserLauf or kVergleich
  double anteil = 0;
};
std::vector<Reihe> reihen(const Lauf& dieser, const Lauf& anderer);
// max(160, 34 · answers shown).
int hoehe(size_t antworten);

// The largest |difference| of the two ⟨Z⟩ lists paired up to the shorter one (0 without a pair); nothing
// unless both runs carry them. The line "Größter Unterschied bei ⟨Z⟩ je Qubit: <%.2e>".
std::optional<double> groessterZUnterschied(const Lauf& a, const Lauf& b);
std::string zZeile(double unterschied);

}  // namespace profi::ansicht::vergleich
