// SchaltbildAnsicht: the circuit diagram of the program panel. A note above it when the program has more
// than 400 columns, then a canvas in a scrolled window that draws only the part in view (a full canvas may
// be 18,466 px wide). Shows the drawable form it was last given. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "profi/programm_leser.h"

// The canvas: as large as the diagram; draws the rectangle its scrolled window shows.
class SchaltbildLeinwand : public Gtk::Widget {
 public:
  SchaltbildLeinwand();
  void setzen(Programmansicht p);
  const Programmansicht& programm() const { return p_; }
  // The scrolled window whose view decides what is drawn (none: everything).
  void sicht(Gtk::ScrolledWindow* fenster);

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                     int& minimum_baseline, int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  Programmansicht p_;
  Gtk::ScrolledWindow* fenster_ = nullptr;
};

class SchaltbildAnsicht : public Gtk::Box {
 public:
  SchaltbildAnsicht();
  void setzen(Programmansicht p);

  Gtk::Label& hinweis() { return hinweis_; }
  SchaltbildLeinwand& leinwand() { return leinwand_; }
  Gtk::ScrolledWindow& rollen() { return rollen_; }

 private:
  Gtk::Label hinweis_;
  Gtk::ScrolledWindow rollen_;
  SchaltbildLeinwand leinwand_;
};
