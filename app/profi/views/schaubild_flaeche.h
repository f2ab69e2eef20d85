// A drawing area for one chart of the results pane: it asks the theme for the accent, text and secondary
// colours at every draw and hands them to its painter, which draws one of schaubild.h's charts. Main
// thread, like every widget.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>

#include "profi/views/schaubild.h"

namespace profi::ansicht {

class SchaubildFlaeche : public Gtk::DrawingArea {
 public:
  using Maler = std::function<void(cairo_t* cr, double breite, double hoehe, const schaubild::Farben& farben)>;

  SchaubildFlaeche();
  // Replaces the painter and draws again.
  void setzeMaler(Maler maler);
  // The theme's colours as the chart uses them.
  schaubild::Farben farben();

 private:
  Maler maler_;
};

}  // namespace profi::ansicht
