/*
 * Fills the About alert with the computing core's own answers and reacts to its buttons by their
 * place in the list: 1 opens the web site, 0 ("Fertig") does nothing further here.
 */
#include "shell/ueber.h"

#include "kern/kern.h"
#include "plattform/draussen.h"
#include "plattform/marke.h"
#include "shell/menue_dialog.h"
#include "shell/ueber_text.h"

namespace ueber {

Gtk::MessageDialog* zeigen(Gtk::Window* ueber) {
  return menue::alarm(ueber, nachricht(Fassung::store, ""), text(Kern::version(), Kern::faehigkeiten(), Kern::threads()),
                      {{"Fertig"}, {std::string(marke::seitenHost)}}, [](int knopf) {
                        if (knopf == 1) plattform::draussenOeffnen(std::string(marke::seitenAdresse));
                      });
}

}  // namespace ueber
