/*
 * Puts a program's circuit diagram on screen, under a note that is hidden when there is nothing to
 * say. The canvas keeps the drawable form, reports the whole diagram as its size and, at each
 * snapshot, paints just the rectangle its scrolled window shows. Since that rectangle depends on
 * the scroll position, the canvas must be connected to its window for scrolling to trigger a
 * redraw.
 */
#include "profi/views/schaltbild_ansicht.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/snapshot.h>

#include "profi/views/ansicht_stil.h"
#include "profi/views/schaltbild.h"

SchaltbildLeinwand::SchaltbildLeinwand() : p_(Programmansicht::leer()) {
  set_halign(Gtk::Align::START);
  set_valign(Gtk::Align::START);
}

void SchaltbildLeinwand::setzen(Programmansicht p) {
  p_ = std::move(p);
  ansicht_stil::beschriften(*this, schaltbild::beschriftung(p_));
  queue_resize();
  queue_draw();
}

void SchaltbildLeinwand::sicht(Gtk::ScrolledWindow* fenster) {
  fenster_ = fenster;
  if (!fenster_) return;
  // The viewport moves the canvas without redrawing it; the newly shown part must be drawn.
  fenster_->get_hadjustment()->signal_value_changed().connect(sigc::mem_fun(*this, &SchaltbildLeinwand::queue_draw));
  fenster_->get_vadjustment()->signal_value_changed().connect(sigc::mem_fun(*this, &SchaltbildLeinwand::queue_draw));
  fenster_->get_hadjustment()->signal_changed().connect(sigc::mem_fun(*this, &SchaltbildLeinwand::queue_draw));
}

void SchaltbildLeinwand::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                       int& minimum_baseline, int& natural_baseline) const {
  auto g = schaltbild::groesse(p_);
  // Minimum equals natural size, so the window scrolls the diagram instead of squeezing it; 3
  // columns and 2 qubits give 204 × 96.
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? g.breite : g.hoehe;
  minimum_baseline = natural_baseline = -1;
}

void SchaltbildLeinwand::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  int breite = get_width(), hoehe = get_height();
  int x0 = 0, y0 = 0, b = breite, h = hoehe;
  if (fenster_) {
    auto ha = fenster_->get_hadjustment(), va = fenster_->get_vadjustment();
    x0 = std::clamp(static_cast<int>(ha->get_value()), 0, breite);
    y0 = std::clamp(static_cast<int>(va->get_value()), 0, hoehe);
    // The start is cut to a whole pixel, so one extra pixel covers the fraction: value 100.6 with
    // page 300 gives 100 to 401, past the needed 400.6.
    b = std::min(breite - x0, static_cast<int>(ha->get_page_size()) + 1);
    h = std::min(hoehe - y0, static_cast<int>(va->get_page_size()) + 1);
  }
  if (b <= 0 || h <= 0) return;
  auto cr = snapshot->append_cairo(Gdk::Rectangle(x0, y0, b, h));
  schaltbild::zeichnen(cr->cobj(), p_, ansicht_stil::farben(*this), Zahlform::nutzer(), {double(x0), double(x0 + b)});
}

SchaltbildAnsicht::SchaltbildAnsicht() : Gtk::Box(Gtk::Orientation::VERTICAL, 4) {
  hinweis_.add_css_class("dim-label");
  hinweis_.add_css_class("profi-klein");
  hinweis_.set_margin_start(10);
  hinweis_.set_margin_end(10);
  hinweis_.set_xalign(0);
  hinweis_.set_visible(false);
  rollen_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
  rollen_.set_overlay_scrolling(false);
  rollen_.set_vexpand(true);
  rollen_.set_hexpand(true);
  rollen_.set_child(leinwand_);
  // The canvas keeps a bare pointer, valid for its whole life because rollen_ is declared before
  // leinwand_ and so destroyed after it.
  leinwand_.sicht(&rollen_);
  append(hinweis_);
  append(rollen_);
}

void SchaltbildAnsicht::setzen(Programmansicht p) {
  // The note must be read before p is moved into the canvas.
  auto note = schaltbild::hinweis(p, Zahlform::nutzer());
  hinweis_.set_visible(note.has_value());
  if (note) hinweis_.set_text(*note);
  leinwand_.setzen(std::move(p));
}
