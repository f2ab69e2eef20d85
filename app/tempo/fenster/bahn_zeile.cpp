/*
 * Lays out one race lane and paints its bar. The constructor builds the row once; zeigen stores a
 * lane and updates the labels, mark and opacity at once, while the bar waits for GTK to call
 * malen. The stored lane is all that malen knows of the race, so whatever it paints has to come
 * from there.
 */
#include "tempo/fenster/bahn_zeile.h"

#include <cmath>

#include <gtkmm/stylecontext.h>

#include "plattform/symbole.h"

namespace {

// A capsule from x over `breite`, `hoehe` high, centred at y.
void kapsel(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double breite, double hoehe) {
  // Half the smaller side, so a bar shorter than it is high still closes: 4 wide and 10 high gives
  // r = 2, a circle 4 across.
  const double r = std::min(hoehe, breite) / 2;
  cr->begin_new_sub_path();
  // With y pointing down, this arc runs down the right end and the next one up the left; cairo
  // adds the straight edges between them.
  cr->arc(x + breite - r, y, r, -M_PI / 2, M_PI / 2);
  cr->arc(x + r, y, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

BahnZeileAnsicht::BahnZeileAnsicht() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), rechts_(Gtk::Orientation::HORIZONTAL, 4) {
  add_css_class("bahn");
  name_.set_size_request(190, -1);
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::EllipsizeMode::END);
  // Ellipsized with a small natural width, so that the field stays 190 wide.
  name_.set_width_chars(1);
  name_.set_max_width_chars(1);
  name_.set_single_line_mode(true);
  name_.add_css_class("klein");
  balken_.set_hexpand(true);
  balken_.set_content_height(14);
  balken_.set_valign(Gtk::Align::CENTER);
  balken_.set_draw_func(sigc::mem_fun(*this, &BahnZeileAnsicht::malen));
  rechts_.set_size_request(120, -1);
  // Set explicitly because GTK otherwise passes a child's expand flag up: the spacer below would
  // make this field compete with the bar for spare width.
  rechts_.set_hexpand(false);
  rechts_.set_halign(Gtk::Align::END);
  ziel_.set_from_icon_name(std::string(plattform::iconFuer("flag.checkered")));
  ziel_.set_pixel_size(12);
  text_.add_css_class("klein");
  text_.add_css_class("numeric");
  text_.set_xalign(1);
  // No text widens the window: a longer one than the field holds is cut with "…".
  text_.set_ellipsize(Pango::EllipsizeMode::END);
  text_.set_max_width_chars(24);
  text_.set_single_line_mode(true);
  // The text takes the field's rest, right-aligned.
  auto* luecke = Gtk::make_managed<Gtk::Box>();
  luecke->set_hexpand(true);
  rechts_.append(*luecke);
  rechts_.append(ziel_);
  rechts_.append(text_);
  append(name_);
  append(balken_);
  append(rechts_);
}

void BahnZeileAnsicht::zeigen(const BahnZeile& zeile) {
  // Compared before zeile_ is overwritten; afterwards both would be equal and the bar would not be
  // redrawn.
  const bool neu = !(zeile == zeile_);
  zeile_ = zeile;
  name_.set_text(zeile.name);
  if (zeile.unser) {
    name_.remove_css_class("zweitrangig");
  } else {
    name_.add_css_class("zweitrangig");
  }
  text_.set_text(zeile.text);
  ziel_.set_visible(zeile.fertig && zeile.unser);
  set_opacity(zeile.deckkraft);
  if (neu) balken_.queue_draw();
}

void BahnZeileAnsicht::malen(const Cairo::RefPtr<Cairo::Context>& cr, int breite, int hoehe) {
  const double y = hoehe / 2.0;
  // The widget's CSS text colour, so the track and the other lanes' bars follow the theme.
  const Gdk::RGBA farbe = get_style_context()->get_color();
  cr->set_source_rgba(farbe.get_red(), farbe.get_green(), farbe.get_blue(), 0.12);
  kapsel(cr, 0, y, breite, 10);
  cr->fill();
  const double w = rennbahn::balken(breite, zeile_.anteil);
  kapsel(cr, 0, y, w, 10);
  if (zeile_.unser) {
    // Spans the bar rather than the track, so even a short bar runs through both colours.
    auto verlauf = Cairo::LinearGradient::create(0, 0, std::max(w, 1.0), 0);
    verlauf->add_color_stop_rgb(0, 0.21, 0.52, 0.89);
    verlauf->add_color_stop_rgb(1, 0.38, 0.32, 0.86);
    cr->set_source(verlauf);
  } else {
    cr->set_source_rgba(farbe.get_red(), farbe.get_green(), farbe.get_blue(), 0.55);
  }
  // The capsule is still the current path here, as changing the source leaves the path alone.
  cr->fill();
}
