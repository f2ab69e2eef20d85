/*
 * Keeps a text editor, a message label and a progress bar in step with two shared models: edits go
 * to Profi at once, and change signals from Profi and Fortschritt refresh the widgets.
 */
#include "shell/profi_ansicht_ersatz.h"

#include <sigc++/adaptors/track_obj.h>

#include "profi/fortschritt.h"
#include "profi/profi.h"

ProfiAnsichtErsatz::ProfiAnsichtErsatz() : Gtk::Box(Gtk::Orientation::VERTICAL, 6) {
  Profi& m = Profi::shared();
  set_margin(8);
  meldung_.set_xalign(0);
  meldung_.set_wrap(true);
  append(meldung_);
  editor_.set_monospace(true);
  editor_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  rolle_.set_child(editor_);
  rolle_.set_vexpand(true);
  append(rolle_);
  append(balken_);

  textZeigen();
  editor_.get_buffer()->signal_changed().connect([this] {
    if (!schreibt_) Profi::shared().setzeText(editor_.get_buffer()->get_text().raw());
  });
  m.signal_text_changed().connect(sigc::track_obj([this] {
    // An edit typed here may come back as this signal with equal text; refilling the buffer then
    // would lose the cursor.
    if (editor_.get_buffer()->get_text().raw() != Profi::shared().text()) textZeigen();
  }, *this));
  auto meldungZeigen = [this] {
    const auto& text = Profi::shared().meldung();
    meldung_.set_text(text.value_or(""));
    meldung_.set_visible(text.has_value());
  };
  meldungZeigen();
  m.signal_meldung_changed().connect(sigc::track_obj(meldungZeigen, *this));
  balken_.set_fraction(Fortschritt::shared().wert());
  Fortschritt::shared().signal_wert_changed().connect(
      sigc::track_obj([this] { balken_.set_fraction(Fortschritt::shared().wert()); }, *this));
}

void ProfiAnsichtErsatz::textZeigen() {
  // set_text deletes and then inserts, so changed can fire on an empty buffer; the flag keeps that
  // state out of the model.
  schreibt_ = true;
  editor_.get_buffer()->set_text(Profi::shared().text());
  schreibt_ = false;
}
