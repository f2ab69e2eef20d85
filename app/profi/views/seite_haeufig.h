// The frequency page: how often each stored answer came up, as a summary, a bar chart of the first 24
// answers and a table of all of them, sortable by its column headers. Its one piece of state is the
// table's sort order, kept by the table's sorter. Main thread.
#pragma once

#include <giomm/liststore.h>
#include <gtkmm/columnview.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sortlistmodel.h>

#include "profi/views/schaubild_flaeche.h"
#include "profi/views/seite_ansicht.h"
#include "profi/views/seite_haeufig_modell.h"

namespace profi::ansicht {

class HaeufigkeitsAnsicht : public SeitenAnsicht {
 public:
  HaeufigkeitsAnsicht();
  void zeige(const Lauf& lauf) override;

  // The answers in the table's current order (for tests).
  std::vector<std::string> tabellenAntworten() const;
  Gtk::ColumnView& tabelle() { return tabelle_; }

  // One table row: an answer with its cell texts.
  class Zeile;

 private:
  void hoeheGeaendert(int hoehe);

  Gtk::Overlay ueberlagerung_;
  Gtk::Box inhalt_{Gtk::Orientation::VERTICAL, 10};
  Gtk::DrawingArea messfeld_;
  Gtk::Label zusammenfassung_;
  Gtk::ScrolledWindow schaubildRollen_;
  int schaubildGrenze_ = -1;
  SchaubildFlaeche schaubild_;
  Gtk::ScrolledWindow rollen_;
  Gtk::ColumnView tabelle_;
  Glib::RefPtr<Gio::ListStore<Zeile>> zeilen_;
  Glib::RefPtr<Gtk::SortListModel> sortiert_;
  std::optional<Lauf> gezeigt_;  // what the table and chart show now
};

}  // namespace profi::ansicht
