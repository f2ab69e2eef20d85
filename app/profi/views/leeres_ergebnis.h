// LeeresErgebnis: the right pane while it has no run to show: a spinner with the progress bar while a
// computation runs, otherwise the placeholder "Noch kein Ergebnis". Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "profi/views/fortschritts_balken.h"

class Profi;

class LeeresErgebnis : public Gtk::Stack {
 public:
  explicit LeeresErgebnis(Profi& m);

 private:
  void neu();
  Profi& m_;
  Gtk::Box rechnet_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Spinner kreisel_;
  FortschrittsBalken balken_;
  Gtk::Box leer_{Gtk::Orientation::VERTICAL, 6};
};
