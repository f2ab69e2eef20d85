// The entry points of the setup actions: each runs its steps and shows their alert.
#include "shell/einrichten.h"

#include <glib.h>

#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "tempo/tempo.h"

namespace {

void zeigen(const Einrichten::Meldung& m) { Einrichten::melden(m.titel, m.text, m.kopieren); }

}  // namespace

bool Einrichten::nichtInstalliert() { return nichtInstalliert(Orte::diese().wurzel); }

bool Einrichten::bitteInstallieren() {
  const auto hinweis = installationsHinweis(Orte::diese());
  if (!hinweis) return false;
  zeigen(*hinweis);
  return true;
}

void Einrichten::kommandozeile() {
  // The login shell runs here on the main thread, at most five seconds, once the link is in place.
  zeigen(kommandozeileEinrichten(Orte::diese(), LinkOrte::fuer(g_get_home_dir()), &suchpfad, loginShell()));
}

void Einrichten::pythonPaket() {
  if (const auto vorab = paketVorab(Orte::diese())) {
    zeigen(*vorab);
    return;
  }
  plattform::imHintergrund([] {
    std::vector<PythonInfo> liste;
    for (const std::string& pfad : Tempo::kandidaten()) liste.push_back(pythonPruefen(pfad));
    plattform::aufHauptschleife([liste = sortiert(std::move(liste))] { pythonPaketWaehlen(liste); });
  });
}
