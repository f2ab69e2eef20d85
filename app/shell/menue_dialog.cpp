#include "shell/menue_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/application.h>

#include "tempo/fenster/vorlesen.h"

namespace menue {

Gtk::MessageDialog* alarm(Gtk::Window* ueber, const std::string& titel, const std::string& text,
                          const std::vector<Knopf>& knoepfe, std::function<void(int)> fertig) {
  auto* dialog = ueber ? new Gtk::MessageDialog(*ueber, titel, false, Gtk::MessageType::OTHER, Gtk::ButtonsType::NONE,
                                                true)
                       : new Gtk::MessageDialog(titel, false, Gtk::MessageType::OTHER, Gtk::ButtonsType::NONE, true);
  dialog->set_secondary_text(text);
  // A screen reader names the window by its message: the dialog shows no title of its own.
  gtk_accessible_update_property(GTK_ACCESSIBLE(dialog->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, titel.c_str(), -1);
  for (size_t i = 0; i < knoepfe.size(); ++i) {
    Gtk::Button* knopf = dialog->add_button(knoepfe[i].titel, static_cast<int>(i));
    if (knoepfe[i].zerstoererisch) knopf->add_css_class("destructive-action");
    vorlesen::benennen(*knopf, knoepfe[i].titel);
  }
  if (!knoepfe.empty()) dialog->set_default_response(0);
  dialog->set_hide_on_close(false);
  dialog->signal_response().connect([dialog, fertig = std::move(fertig), anzahl = int(knoepfe.size())](int antwort) {
    dialog->hide();
    // Gone once this signal is over; the answer is handled after that, so a new alert may follow at once.
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    if (fertig) fertig(antwort >= 0 && antwort < anzahl ? antwort : -1);
  });
  dialog->present();
  return dialog;
}

Gtk::Window* alarmFenster(Gtk::Window* haupt) {
  auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
  if (anwendung) {
    if (Gtk::Window* aktiv = anwendung->get_active_window(); aktiv && aktiv->get_visible()) return aktiv;
  }
  if (haupt && haupt->get_visible()) return haupt;
  if (anwendung) {
    for (Gtk::Window* w : anwendung->get_windows()) {
      if (w->get_visible()) return w;
    }
  }
  return nullptr;
}

}  // namespace menue
