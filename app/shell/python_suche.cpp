/*
 * Shows a modal progress window while a PythonSuche object lives, unless the user stops it
 * earlier. The owner passes each path to pruefe and can poll the flag from abgebrochen; the button
 * and the window's close request share one lambda that sets it. Cancelling only raises the flag
 * and hides the window, so the owner must end its own work.
 */
#include "shell/python_suche.h"

#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

struct PythonSuche::Fenster {
  Gtk::Window fenster;
  Gtk::Box inhalt{Gtk::Orientation::VERTICAL, 10};
  Gtk::Box zeile{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Spinner kreisel;
  Gtk::Label titel{"Suche Python …"};
  Gtk::Label pfad;
  Gtk::Button abbrechen{"Abbrechen"};
};

PythonSuche::PythonSuche() : fenster_(std::make_unique<Fenster>()) {
  Fenster& f = *fenster_;
  f.fenster.set_title("Python-Paket einrichten");
  f.fenster.set_modal(true);
  f.fenster.set_resizable(false);
  f.fenster.set_default_size(460, -1);
  f.titel.set_xalign(0);
  f.titel.add_css_class("title-4");
  f.pfad.set_xalign(0);
  f.pfad.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  f.pfad.set_max_width_chars(56);
  f.pfad.add_css_class("dim-label");
  f.kreisel.start();
  f.zeile.append(f.kreisel);
  f.zeile.append(f.titel);
  f.abbrechen.set_halign(Gtk::Align::END);
  f.inhalt.set_margin(18);
  f.inhalt.append(f.zeile);
  f.inhalt.append(f.pfad);
  f.inhalt.append(f.abbrechen);
  f.fenster.set_child(f.inhalt);
  auto stopp = [this] {
    // The flag is shared, so a thread holding it can still read it after this object is gone.
    abgebrochen_->store(true);
    fenster_->fenster.hide();
  };
  f.abbrechen.signal_clicked().connect(stopp);
  // Connected ahead of the default handler; returning true stops GTK from destroying the window,
  // which fenster_ still owns.
  f.fenster.signal_close_request().connect([stopp] { stopp(); return true; }, false);
  if (auto anwendung = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
    if (Gtk::Window* eltern = anwendung->get_active_window(); eltern && eltern->get_visible())
      f.fenster.set_transient_for(*eltern);
  }
  f.fenster.present();
}

PythonSuche::~PythonSuche() { fenster_->fenster.hide(); }

void PythonSuche::pruefe(const std::string& pfad) { fenster_->pfad.set_text("Prüfe " + pfad); }
