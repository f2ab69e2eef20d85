// The entry points of the setup actions: each runs its steps and shows their alert.
#include "shell/einrichten_alarme.h"

#include <glib.h>

#include <memory>
#include <utility>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "plattform/python_kandidaten.h"
#include "shell/menue_dialog.h"
#include "shell/python_suche.h"

namespace einrichten_alarme {

void melden(Gtk::Window* haupt, const Einrichten::Meldung& meldung) {
  std::vector<menue::Knopf> knoepfe = {{"Fertig"}};
  if (meldung.kopieren) knoepfe.push_back({"Befehl kopieren"});
  menue::alarm(menue::alarmFenster(haupt), meldung.titel, meldung.text, knoepfe,
               [kopieren = meldung.kopieren](int knopf) {
                 if (knopf != 1 || !kopieren) return;
                 if (auto anzeige = Gdk::Display::get_default()) anzeige->get_clipboard()->set_text(*kopieren);
               });
}

bool bitteInstallieren(Gtk::Window* haupt) {
  const auto hinweis = Einrichten::installationsHinweis(Einrichten::Orte::diese());
  if (!hinweis) return false;
  melden(haupt, *hinweis);
  return true;
}

void kommandozeile(Gtk::Window* haupt) {
  // The login shell runs here on the main thread, at most five seconds, once the link is in place.
  melden(haupt, Einrichten::kommandozeileEinrichten(Einrichten::Orte::diese(),
                                                    Einrichten::LinkOrte::fuer(g_get_home_dir()),
                                                    &Einrichten::suchpfad, Einrichten::loginShell()));
}

void pythonPaket(Gtk::Window* haupt) {
  if (const auto vorab = Einrichten::paketVorab(Einrichten::Orte::diese())) {
    melden(haupt, *vorab);
    return;
  }
  // The window lives until the chooser opens; the probes run in the background and report each interpreter.
  auto suche = std::make_shared<PythonSuche>();
  // Every copy of `suche` ends on the main thread: this task hands its own over with the last post.
  plattform::imHintergrund([haupt, suche, abgebrochen = suche->abgebrochen()]() mutable {
    std::vector<Einrichten::PythonInfo> liste;
    for (const std::string& pfad : plattform::pythonKandidaten()) {
      if (*abgebrochen) break;
      plattform::aufHauptschleife([suche, pfad] { suche->pruefe(pfad); });
      liste.push_back(Einrichten::pythonPruefen(pfad));
    }
    plattform::aufHauptschleife(
        [haupt, suche = std::move(suche), liste = Einrichten::sortiert(std::move(liste))]() mutable {
          const bool weiter = !*suche->abgebrochen();
          suche.reset();
          if (weiter) pythonPaketWaehlen(haupt, liste);
        });
  });
}

}  // namespace einrichten_alarme
