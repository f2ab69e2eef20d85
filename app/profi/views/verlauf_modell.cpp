/*
 * Turns runs into the text lines of the history list and decides which menu items a set of ids
 * gets, without touching a widget.
 */
#include "profi/views/verlauf_modell.h"

#include <cstdio>

namespace verlauf_modell {

std::string zeile2(const Lauf& lauf, const Zahlform& zahlform) {
  // Only the shots are grouped. The dash stands for a run without a record; a record with an empty
  // method leaves the end blank.
  return ganzeZahlText(lauf.qubits) + " Qubits · " + zahlform.ganz(lauf.einstellungen.schuesse) + " Schüsse · " +
         (lauf.weg ? lauf.weg->verfahren : std::string("–"));
}

std::string datum(plattform::Zeitpunkt zeit) { return datum(zeit, plattform::Schreibweise::nutzer()); }

std::string datum(plattform::Zeitpunkt zeit, const plattform::Schreibweise& schreibweise) {
  const std::tm tm = plattform::lokal(zeit);
  char uhr[16];
  std::snprintf(uhr, sizeof uhr, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return schreibweise.zifferDatum(zeit) + ", " + uhr;
}

// The pointer refers into verlauf and is valid only while that vector stays unchanged, so a caller
// that may alter it must copy the run first.
const Lauf* zuLaden(const std::set<plattform::Uuid>& ids, const std::vector<Lauf>& verlauf) {
  if (ids.size() != 1) return nullptr;
  for (const Lauf& l : verlauf)
    if (ids.count(l.id)) return &l;
  return nullptr;
}

std::vector<Punkt> menue(const std::set<plattform::Uuid>& ids, const std::vector<Lauf>& verlauf) {
  std::vector<Punkt> punkte;
  if (ids.size() == 1) {
    if (zuLaden(ids, verlauf)) punkte.push_back({"In den Editor laden", Punkt::Art::laden, false});
    // Offered even when the id is no longer in the history; only loading needs the run itself.
    punkte.push_back({"Löschen", Punkt::Art::loeschen, true});
  } else if (ids.size() >= 2) {
    punkte.push_back({ganzeZahlText(static_cast<long long>(ids.size())) + " Läufe löschen", Punkt::Art::loeschen, true});
  }
  return punkte;
}

}  // namespace verlauf_modell
