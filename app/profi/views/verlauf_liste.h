// VerlaufListe: the run history, newest first, in a sidebar list whose single selection is the model's
// auswahl (both ways). A right click opens the menu of the clicked run, a double click (or Return) loads it
// into the editor, Delete removes the run the user selected. The list never selects a run by itself (not
// when it takes the focus); a deletion can be undone for a few seconds with "Rückgängig" in the note at its
// foot. An empty history shows a placeholder. Main thread.
#pragma once

#include <set>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/button.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include "plattform/uuid.h"

class Profi;

// One row: title, "<n> Qubits · <shots> Schüsse · <method>", date.
class VerlaufZeile : public Gtk::ListBoxRow {
 public:
  VerlaufZeile(const plattform::Uuid& id, const std::string& titel, const std::string& zeile2,
               const std::string& datum);
  const plattform::Uuid& id() const { return id_; }
  std::string texte() const;

 private:
  plattform::Uuid id_;
  Gtk::Box spalte_{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label titel_, zeile2_, datum_;
};

class VerlaufListe : public Gtk::Box {
 public:
  explicit VerlaufListe(Profi& m);
  ~VerlaufListe() override;

  Gtk::ListBox& liste() { return liste_; }
  // Opens the context menu for these ids at a point of the list (also what a right click does).
  void menueOeffnen(const std::set<plattform::Uuid>& ids, double x, double y);
  Gtk::PopoverMenu& menue() { return menue_; }
  // Builds the rows anew from the model's history (also on every change of it).
  void neu();
  // The note after a deletion: its text and its undo button.
  Gtk::Revealer& widerruf() { return widerruf_; }
  Gtk::Label& widerrufText() { return widerrufText_; }
  Gtk::Button& rueckgaengig() { return rueckgaengig_; }

 private:
  void auswahlZeigen();
  void nutzerBis();
  void ladenFuer(const std::set<plattform::Uuid>& ids);
  VerlaufZeile* zeileBei(double y);

  Profi& m_;
  Gtk::Label kopf_{"Verlauf"};
  Gtk::ScrolledWindow rollen_;
  Gtk::ListBox liste_;
  Gtk::Box platzhalter_{Gtk::Orientation::VERTICAL, 6};
  Gtk::PopoverMenu menue_;
  Glib::RefPtr<Gio::SimpleActionGroup> aktionen_;
  std::set<plattform::Uuid> menueIds_;  // the ids the open menu was built for
  bool setzt_ = false;
  bool nutzer_ = false;                           // a click or an arrow key of the user is being handled
  std::optional<plattform::Uuid> nutzerAuswahl_;  // the run the user selected here, if still selected
  Gtk::Revealer widerruf_;
  Gtk::Box widerrufReihe_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label widerrufText_;
  Gtk::Button rueckgaengig_{"Rückgängig"};
};
