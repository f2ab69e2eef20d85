// The state page without widgets: which of its four faces a run gets, its sentences and the rows of the
// amplitude table. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profi/lauf.h"

namespace profi::ansicht::zustand {

inline constexpr int64_t kHoechsteQubits = 14;
inline constexpr std::string_view kDynamisch =
    "Den Zustand zeigt die App für Programme ohne Messung mittendrin.";
inline constexpr std::string_view kAngebot = "Amplituden und Wahrscheinlichkeiten aller Basiszustände.";

// Why the offer's button is grey for a program with noise: the library answers it with samples only.
inline constexpr std::string_view kRauschen =
    "Programme mit Rauschen liefern nur Stichproben, keinen Zustand. Ohne BITFLIP, PHASEFLIP und DAMP geht es.";
// Whether the run's program adds noise (the library computes no state for it).
bool mitRauschen(const Lauf& lauf);

// Tested in this order: a dynamic program, too wide, a stored state, the offer to compute it.
enum class Gesicht { dynamisch, zuBreit, liste, angebot };
Gesicht gesicht(const Lauf& lauf);

// "Den ganzen Zustand zeigt die App bis 14 Qubits. Dieses Programm hat <qubits>."
std::string zuBreitSatz(const Lauf& lauf);
// "<n> Amplituden ungleich null, Qubit 0 steht rechts."
std::string listenSatz(size_t amplituden);

struct Zeile {
  std::string basis;  // "|01⟩"
  std::string re;     // "%+.10f"
  std::string im;     // "%+.10f"
  std::string p;      // "%.10f"
};
Zeile zeile(const Amplitude& a);

}  // namespace profi::ansicht::zustand
