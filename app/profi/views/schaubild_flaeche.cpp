/*
 * Runs the stored painter from GTK's draw callback with colours looked up afresh each time, so a
 * changed theme needs only a redraw; replacing the painter queues one.
 */
#include "profi/views/schaubild_flaeche.h"

#include <gtkmm/stylecontext.h>

namespace profi::ansicht {

SchaubildFlaeche::SchaubildFlaeche() {
  set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cr, int breite, int hoehe) {
    // Until setzeMaler supplies a painter, the area stays blank.
    if (maler_) maler_(cr->cobj(), breite, hoehe, farben());
  });
}

void SchaubildFlaeche::setzeMaler(Maler maler) {
  maler_ = std::move(maler);
  queue_draw();
}

schaubild::Farben SchaubildFlaeche::farben() {
  schaubild::Farben f;
  const auto stil = get_style_context();
  Gdk::RGBA farbe;
  // The second name is tried only if the first is undefined; with neither, f keeps the default
  // accent.
  if (stil->lookup_color("accent_bg_color", farbe) || stil->lookup_color("theme_selected_bg_color", farbe)) {
    f.akzent = {farbe.get_red(), farbe.get_green(), farbe.get_blue(), 1};
  }
  const Gdk::RGBA text = stil->get_color();
  f.text = {text.get_red(), text.get_green(), text.get_blue(), text.get_alpha()};
  // The secondary colour is the text colour dimmed, as the theme's dim labels are.
  f.sekundaer = {text.get_red(), text.get_green(), text.get_blue(), text.get_alpha() * 0.55};
  return f;
}

}  // namespace profi::ansicht
