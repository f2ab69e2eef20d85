/*
 * Works out from a run's fields alone which face the state page shows, and writes its sentences
 * and table rows as finished text for the view to display.
 */
#include "profi/views/seite_zustand_modell.h"

#include "profi/programm_leser.h"
#include "profi/views/ergebnis_zahlen.h"
#include "profi/zahlform.h"

namespace profi::ansicht::zustand {

bool mitRauschen(const Lauf& lauf) {
  if (lauf.format != ProgrammFormat::eigen) return false;  // OpenQASM has no noise
  for (const Gatter& g : ProgrammLeser::lesen(lauf.text, lauf.format).gatter)
    if (g.name == "BITFLIP" || g.name == "PHASEFLIP" || g.name == "DAMP") return true;
  return false;
}

Gesicht gesicht(const Lauf& lauf) {
  if (lauf.dynamisch) return Gesicht::dynamisch;
  // Tested before the stored state, so a run of 15 qubits gets the sentence even if it carries
  // amplitudes.
  if (lauf.qubits > kHoechsteQubits) return Gesicht::zuBreit;
  if (lauf.zustand) return Gesicht::liste;
  return Gesicht::angebot;
}

std::string zuBreitSatz(const Lauf& lauf) {
  return "Den ganzen Zustand zeigt die App bis 14 Qubits. Dieses Programm hat " + ganzeZahlText(lauf.qubits) +
         ".";
}

std::string listenSatz(size_t amplituden) {
  return ganzeZahlText(static_cast<long long>(amplituden)) + " Amplituden ungleich null, Qubit 0 steht rechts.";
}

Zeile zeile(const Amplitude& a) {
  // For re = -0.5 and im = -0.25 the probability is 0.25 + 0.0625, written "0.3125000000"; the
  // parts carry a sign even when positive.
  return {"|" + a.basis + "⟩", mitVorzeichen(a.re, 10), mitVorzeichen(a.im, 10), festKomma(a.p(), 10)};
}

}  // namespace profi::ansicht::zustand
