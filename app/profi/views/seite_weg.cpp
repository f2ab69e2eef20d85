/*
 * Shows a run's method record as a two-column grid inside a frame. zeige asks the model for the
 * rows, compares them with those on display and rebuilds the grid only when they differ.
 */
#include "profi/views/seite_weg.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "kern/kern.h"
#include "profi/views/seite_weg_modell.h"

namespace profi::ansicht {

WegAnsicht::WegAnsicht() {
  set_margin(14);
  raster_.set_column_spacing(24);
  raster_.set_row_spacing(8);
  raster_.set_margin(12);
  gruppe_.set_child(raster_);
  append(gruppe_);
}

void WegAnsicht::zeige(const Lauf& lauf) {
  std::vector<std::pair<std::string, std::string>> neu = weg::zeilen(lauf, Zahlform::nutzer(), Kern::version());
  // Unchanged rows keep their widgets, and with them any text the user has selected. An empty grid
  // goes on, so that the first run without a record still reaches the hiding at the end.
  if (neu == zeilen_ && raster_.get_first_child()) return;
  zeilen_ = std::move(neu);
  while (Gtk::Widget* kind = raster_.get_first_child()) raster_.remove(*kind);
  int reihe = 0;
  for (const auto& [name, wert] : zeilen_) {
    if (reihe > 0) {
      auto* linie = Gtk::make_managed<Gtk::Separator>();
      // Each line takes a grid row of its own across both columns, so twelve entries fill 23 rows.
      raster_.attach(*linie, 0, reihe++, 2, 1);
    }
    auto* links = Gtk::make_managed<Gtk::Label>(name);
    links->set_xalign(0);
    auto* rechts = Gtk::make_managed<Gtk::Label>(wert);
    rechts->set_xalign(1);
    rechts->set_hexpand(true);
    rechts->set_selectable(true);
    rechts->add_css_class("dim-label");
    raster_.attach(*links, 0, reihe);
    raster_.attach(*rechts, 1, reihe++);
  }
  // An empty form is an empty group: no rows and no message.
  raster_.set_visible(!zeilen_.empty());
}

}  // namespace profi::ansicht
