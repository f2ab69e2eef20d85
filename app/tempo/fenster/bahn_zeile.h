// One lane of a race: its name in a field 190 wide, the bar on the rest of the row (a faint track, over it
// the share: the accent gradient for the library's lanes, grey for the others, at least 4 wide), and at
// the right, in a field 120 wide, a finish mark for the library's finished lanes and the lane's text.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "tempo/rennbahn.h"

class BahnZeileAnsicht : public Gtk::Box {
 public:
  BahnZeileAnsicht();
  void zeigen(const BahnZeile& zeile);
  const BahnZeile& zeile() const { return zeile_; }

 private:
  void malen(const Cairo::RefPtr<Cairo::Context>& cr, int breite, int hoehe);

  BahnZeile zeile_;
  Gtk::Label name_;
  Gtk::DrawingArea balken_;
  Gtk::Box rechts_;
  Gtk::Image ziel_;
  Gtk::Label text_;
};
