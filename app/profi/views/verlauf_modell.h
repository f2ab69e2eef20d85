// What the run history list shows and offers, as plain values: the three lines of a row and the items of the
// context menu for a set of run ids. Pure functions of the runs and the number format.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "plattform/schreibweise.h"
#include "plattform/uuid.h"
#include "plattform/zeit.h"
#include "profi/lauf.h"
#include "profi/zahlform.h"

namespace verlauf_modell {

// "<qubits> Qubits · <schuesse, grouped> Schüsse · <method code or –>".
std::string zeile2(const Lauf& lauf, const Zahlform& zahlform);

// The run's date in the local time zone: the locale's numeric date and the time as hours and minutes
// ("14.12.2026, 18:05"), in the user's form or the one given.
std::string datum(plattform::Zeitpunkt zeit);
std::string datum(plattform::Zeitpunkt zeit, const plattform::Schreibweise& schreibweise);

struct Punkt {
  enum class Art { laden, loeschen };
  std::string text;
  Art art = Art::laden;
  bool zerstoerend = false;
};

// The context menu for the ids it is opened on: "In den Editor laden" and "Löschen" for one id (the first
// only when the run still exists), "<n> Läufe löschen" for several, nothing for none.
std::vector<Punkt> menue(const std::set<plattform::Uuid>& ids, const std::vector<Lauf>& verlauf);

// The run to load for these ids: the first run of verlauf among them, when they are exactly one id.
const Lauf* zuLaden(const std::set<plattform::Uuid>& ids, const std::vector<Lauf>& verlauf);

}  // namespace verlauf_modell
