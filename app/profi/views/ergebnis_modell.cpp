/*
 * Derives the pane's face from two flags and its summary line from a run, keeping no state.
 */
#include "profi/views/ergebnis_modell.h"

#include "profi/views/ergebnis_zahlen.h"

namespace profi::ansicht::ergebnis {

Gesicht gesicht(bool hatLauf, bool laeuft) {
  // A selected run wins: (true, true) gives lauf, so its results stay on show during a new
  // computation.
  if (hatLauf) return Gesicht::lauf;
  return laeuft ? Gesicht::rechnet : Gesicht::leer;
}

std::string zusammenfassung(const Lauf& lauf, const Zahlform& zahl) {
  std::string text = ganzeZahlText(lauf.qubits) + " Qubits · " + zahl.ganz(lauf.einstellungen.schuesse) +
                     " Schüsse · Startwert " + ganzeZahlText(lauf.einstellungen.startwert) + " · ";
  if (lauf.weg) text += zeit(lauf.weg->gesamt);
  return text;
}

}  // namespace profi::ansicht::ergebnis
