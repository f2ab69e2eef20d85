// ProgrammPanel: below the editor, the program as the reader last understood it: a header with the page
// switch ("Schaltbild" / "In Worten", stored as "profiPanel" in the settings) and the program's size, then
// the reader's error, the diagram, the plain words or a placeholder. Follows the model's drawable form and
// the shot count of the next run. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include "profi/views/panel_modell.h"
#include "profi/views/schaltbild_ansicht.h"

class Profi;
namespace plattform {
class Vorgaben;
}

// WorteAnsicht: the plain-words lines, one selectable wrapping label each, in a vertical scroller.
class WorteAnsicht : public Gtk::ScrolledWindow {
 public:
  WorteAnsicht();
  void setzen(const std::vector<std::string>& zeilen);
  std::vector<std::string> zeilen() const;

 private:
  Gtk::Box stapel_{Gtk::Orientation::VERTICAL, 6};
};

class ProgrammPanel : public Gtk::Box {
 public:
  ProgrammPanel(Profi& m, plattform::Vorgaben& vorgaben);

  panel_modell::Seite seite() const;
  Gtk::ToggleButton& knopf(panel_modell::Seite s) { return s == panel_modell::Seite::bild ? bild_ : worte_; }
  Gtk::Label& zusammenfassung() { return zusammenfassung_; }
  Gtk::Label& satz() { return satz_; }
  SchaltbildAnsicht& schaltbild() { return schaltbild_; }
  WorteAnsicht& worte() { return worteAnsicht_; }
  // The name of the content shown: "fehler", "leer", "bild" or "worte".
  std::string inhalt() const;

 private:
  void neu();
  void seiteWaehlen(panel_modell::Seite s);
  Profi& m_;
  plattform::Vorgaben& vorgaben_;
  panel_modell::Seite seite_;
  Gtk::Box kopf_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Box schalter_{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::ToggleButton bild_{"Schaltbild"}, worte_{"In Worten"};
  Gtk::Box luecke_;
  Gtk::Label zusammenfassung_;
  Gtk::Separator trenner_;
  Gtk::Stack inhalt_;
  Gtk::Label satz_;
  SchaltbildAnsicht schaltbild_;
  WorteAnsicht worteAnsicht_;
  bool setzt_ = false;
};
