// The alert of the setup actions until the menu brings its own: a modal message dialog with "Fertig" and,
// with a copy text, "Befehl kopieren", which puts the text on the clipboard. Defined weak, so the menu's
// definition (beside the service switch) takes its place without a clash.
#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/messagedialog.h>

#include "shell/einrichten.h"
#include "shell/steuerung.h"

namespace {

// The active window, else the main window, else the first visible window of the application.
Gtk::Window* meldungsFenster() {
  auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  if (anwendung) {
    if (Gtk::Window* aktiv = anwendung->get_active_window(); aktiv && aktiv->get_visible()) return aktiv;
  }
  if (Steuerung* steuerung = Steuerung::aktuelle(); steuerung && steuerung->fenster() && steuerung->fenster()->get_visible())
    return steuerung->fenster();
  if (anwendung) {
    for (Gtk::Window* w : anwendung->get_windows()) {
      if (w->get_visible()) return w;
    }
  }
  return nullptr;
}

}  // namespace

__attribute__((weak)) void Einrichten::melden(const std::string& titel, const std::string& text,
                                              const std::optional<std::string>& kopieren) {
  auto* dialog = new Gtk::MessageDialog(titel, false, Gtk::MessageType::OTHER, Gtk::ButtonsType::NONE, true);
  if (Gtk::Window* ueber = meldungsFenster()) dialog->set_transient_for(*ueber);
  dialog->set_secondary_text(text);
  dialog->add_button("Fertig", 0);
  if (kopieren) dialog->add_button("Befehl kopieren", 1);
  dialog->set_default_response(0);
  dialog->signal_response().connect([dialog, kopieren](int antwort) {
    dialog->hide();
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    if (antwort == 1 && kopieren) {
      if (auto anzeige = Gdk::Display::get_default()) anzeige->get_clipboard()->set_text(*kopieren);
    }
  });
  dialog->present();
}
