/*
 * Mirrors the model's message in one row that hides itself when there is none. Text and tint have
 * separate change signals, and both lead to neu(), which rereads the two values together, so the
 * order in which they change does not matter. The close button leaves the row alone and only
 * clears the message in the model.
 */
#include "profi/views/meldungs_banner.h"

#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"

MeldungsBanner::MeldungsBanner(Profi& m) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), m_(m) {
  add_css_class("profi-banner");
  set_valign(Gtk::Align::START);
  symbol_.set_valign(Gtk::Align::START);
  text_.set_selectable(true);
  // Wraps only when the row is too narrow, between words (a single over-long word may still break).
  text_.set_wrap(true);
  text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  text_.set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);
  text_.set_xalign(0);
  text_.set_hexpand(true);
  text_.set_halign(Gtk::Align::FILL);
  schliessen_.set_icon_name("window-close-symbolic");
  schliessen_.set_has_frame(false);
  schliessen_.set_valign(Gtk::Align::START);
  schliessen_.set_tooltip_text("Meldung schließen");
  ansicht_stil::beschriften(schliessen_, "Meldung schließen");
  schliessen_.signal_clicked().connect([this] { m_.setzeMeldung(std::nullopt); });
  append(symbol_);
  append(text_);
  append(schliessen_);
  m_.signal_meldung_changed().connect(sigc::mem_fun(*this, &MeldungsBanner::neu));
  m_.signal_meldungNeutral_changed().connect(sigc::mem_fun(*this, &MeldungsBanner::neu));
  neu();
}

void MeldungsBanner::neu() {
  set_visible(m_.meldung().has_value());
  // A hidden row keeps its last text and classes; they are replaced before the next message is
  // seen.
  if (!m_.meldung()) return;
  text_.set_text(*m_.meldung());
  bool neutral = m_.meldungNeutral();
  // Both classes come off first, otherwise a row going from error to information would carry the
  // two tints at once.
  for (const char* k : {"neutral", "fehler"}) {
    remove_css_class(k);
    symbol_.remove_css_class(k);
  }
  add_css_class(neutral ? "neutral" : "fehler");
  symbol_.add_css_class(neutral ? "neutral" : "fehler");
  symbol_.set_from_icon_name(neutral ? "dialog-information-symbolic" : "dialog-warning-symbolic");
}
