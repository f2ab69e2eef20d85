/*
 * Fills a stack with two fixed pages, one for a running computation and one for the idle state,
 * and from then on only switches between them. The model is the sole source of that state: its
 * change signal leads to neu(), which asks m_.laeuft() again and keeps no copy.
 */
#include "profi/views/leeres_ergebnis.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"

LeeresErgebnis::LeeresErgebnis(Profi& m) : m_(m) {
  auto* rechnetText = Gtk::make_managed<Gtk::Label>("Rechnet auf diesem Rechner …");
  ansicht_stil::beschriften(kreisel_, "Rechnet auf diesem Rechner …");
  balken_.set_size_request(240, -1);
  balken_.set_halign(Gtk::Align::CENTER);
  rechnet_.append(kreisel_);
  rechnet_.append(*rechnetText);
  rechnet_.append(balken_);
  rechnet_.set_valign(Gtk::Align::CENTER);
  rechnet_.set_halign(Gtk::Align::CENTER);

  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name("accessories-calculator-symbolic");
  symbol->set_pixel_size(48);
  symbol->add_css_class("dim-label");
  auto* titel = Gtk::make_managed<Gtk::Label>("Noch kein Ergebnis");
  titel->add_css_class("title-2");
  auto* text = Gtk::make_managed<Gtk::Label>(
      "Schreib oder lade ein Programm und drück Strg+R. Gerechnet wird auf diesem Rechner.");
  text->set_wrap(true);
  text->set_justify(Gtk::Justification::CENTER);
  text->set_max_width_chars(36);
  text->add_css_class("dim-label");
  leer_.append(*symbol);
  leer_.append(*titel);
  leer_.append(*text);
  leer_.set_valign(Gtk::Align::CENTER);
  leer_.set_halign(Gtk::Align::CENTER);
  leer_.set_margin(20);
  add(rechnet_, "rechnet");
  add(leer_, "leer");
  // Connected after both pages are added, since neu() selects a page by name. The direct call that
  // follows sets the first state, as a computation may already be running when the pane is made.
  m_.signal_laeuft_changed().connect(sigc::mem_fun(*this, &LeeresErgebnis::neu));
  neu();
}

void LeeresErgebnis::neu() {
  set_visible_child(m_.laeuft() ? "rechnet" : "leer");
  kreisel_.set_spinning(m_.laeuft());
}
