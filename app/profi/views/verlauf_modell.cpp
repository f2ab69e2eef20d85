#include "profi/views/verlauf_modell.h"

#include <glib.h>

namespace verlauf_modell {

std::string zeile2(const Lauf& lauf, const Zahlform& zahlform) {
  return ganzeZahlText(lauf.qubits) + " Qubits · " + zahlform.ganz(lauf.einstellungen.schuesse) + " Schüsse · " +
         (lauf.weg ? lauf.weg->verfahren : std::string("–"));
}

std::string datum(plattform::Zeitpunkt zeit) {
  gint64 us = zeit.time_since_epoch().count();
  GDateTime* utc = g_date_time_new_from_unix_utc(0);
  GDateTime* dann = g_date_time_add(utc, us);
  GDateTime* lokal = dann ? g_date_time_to_local(dann) : nullptr;
  std::string text;
  if (lokal) {
    if (gchar* t = g_date_time_format(lokal, "%x, %H:%M")) {
      text = t;
      g_free(t);
    }
  }
  if (lokal) g_date_time_unref(lokal);
  if (dann) g_date_time_unref(dann);
  g_date_time_unref(utc);
  return text;
}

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
    punkte.push_back({"Löschen", Punkt::Art::loeschen, true});
  } else if (ids.size() >= 2) {
    punkte.push_back({ganzeZahlText(static_cast<long long>(ids.size())) + " Läufe löschen", Punkt::Art::loeschen, true});
  }
  return punkte;
}

}  // namespace verlauf_modell
