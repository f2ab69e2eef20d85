// The entry points of the setup actions: each runs its steps and shows their alert.
#include "shell/einrichten.h"

#include <glib.h>

#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "shell/python_suche.h"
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
  // The window lives until the chooser opens; the probes run in the background and report each interpreter.
  auto suche = std::make_shared<PythonSuche>();
  // Every copy of `suche` ends on the main thread: this task hands its own over with the last post.
  plattform::imHintergrund([suche, abgebrochen = suche->abgebrochen()]() mutable {
    std::vector<PythonInfo> liste;
    for (const std::string& pfad : Tempo::kandidaten()) {
      if (*abgebrochen) break;
      plattform::aufHauptschleife([suche, pfad] { suche->pruefe(pfad); });
      liste.push_back(pythonPruefen(pfad));
    }
    plattform::aufHauptschleife([suche = std::move(suche), liste = sortiert(std::move(liste))]() mutable {
      const bool weiter = !*suche->abgebrochen();
      suche.reset();
      if (weiter) pythonPaketWaehlen(liste);
    });
  });
}
