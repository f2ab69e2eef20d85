// ErgebnisBereich: the right pane of the Pro window. It shows the run selected in the history with a
// header (title, summary, "In den Editor", the export menu "Ausgeben"), a row while a computation runs, a
// row with the model's last failure, a picker of five pages and the chosen page; without a selected run
// a running indicator or the empty placeholder. Its one piece of state is the chosen page (`seite`); the
// page widget lives while its page stays chosen and a run stays selected, and is handed each new copy
// of the run. Everything else is read from the model, and every action goes to it. Main thread.
#pragma once

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <string>

#include "profi/views/ergebnis_modell.h"
#include "profi/views/erste_passende.h"
#include "profi/views/seite_ansicht.h"

class Profi;

namespace profi::ansicht {

class ErgebnisBereich : public Gtk::Box {
 public:
  // On the application's model, Profi::shared().
  ErgebnisBereich();
  explicit ErgebnisBereich(Profi& m);

  ergebnis::Seite seite() const { return seite_; }
  // What the page picker does.
  void setzeSeite(ergebnis::Seite seite);

  ergebnis::Gesicht gesicht() const { return gesicht_; }
  // The page shown now; none without a selected run.
  SeitenAnsicht* seitenAnsicht() const { return ansicht_; }

 private:
  void aufbauen();
  void auffrischen();
  void auswahlZeigen();
  void ausgeben(Ausgabeart art);

  Profi& m_;
  ergebnis::Seite seite_ = ergebnis::Seite::haeufig;
  ergebnis::Gesicht gesicht_ = ergebnis::Gesicht::leer;
  SeitenAnsicht* ansicht_ = nullptr;  // managed, a child of seitenPlatz_
  ergebnis::Seite ansichtArt_ = ergebnis::Seite::haeufig;
  bool setztWahl_ = false;            // the pane itself changes the picker

  Gtk::Stack gesichter_;
  // A run selected.
  Gtk::Box mitLauf_{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box kopf_{Gtk::Orientation::HORIZONTAL, 8}, kopfTexte_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label titel_, zusammenfassung_;
  Gtk::Button zumEditor_;
  Gtk::MenuButton ausgabe_;
  Glib::RefPtr<Gio::SimpleActionGroup> aktionen_;
  Gtk::Box laufReihe_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Spinner laufSpinner_;
  Gtk::Box meldungReihe_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label meldung_;
  ErstePassende wahl_;
  Gtk::Box knoepfe_{Gtk::Orientation::HORIZONTAL, 0};
  std::array<Gtk::ToggleButton, 5> seitenKnoepfe_;
  Gtk::DropDown liste_;
  Gtk::ScrolledWindow seitenRollen_;
  Gtk::Box seitenPlatz_{Gtk::Orientation::VERTICAL, 0};
  // No run, a computation running.
  Gtk::Box rechnet_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Spinner rechnetSpinner_;
  // No run, nothing running.
  Gtk::Box leer_{Gtk::Orientation::VERTICAL, 8};
};

}  // namespace profi::ansicht
