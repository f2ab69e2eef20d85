// The local-service switch and the one alert of the setup actions.
#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "shell/einrichten.h"
#include "shell/menue_dialog.h"
#include "shell/steuerung.h"

void Einrichten::melden(const std::string& titel, const std::string& text, const std::optional<std::string>& kopieren) {
  std::vector<menue::Knopf> knoepfe = {{"Fertig"}};
  if (kopieren) knoepfe.push_back({"Befehl kopieren"});
  Steuerung* steuerung = Steuerung::aktuelle();
  Gtk::Window* ueber = menue::alarmFenster(steuerung ? steuerung->fenster() : nullptr);
  menue::alarm(ueber, titel, text, knoepfe, [kopieren](int knopf) {
    if (knopf != 1 || !kopieren) return;
    if (auto anzeige = Gdk::Display::get_default()) anzeige->get_clipboard()->set_text(*kopieren);
  });
}
