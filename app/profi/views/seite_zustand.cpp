/*
 * Shows the quantum state of one run as a sentence saying why there is none, as an offer to
 * compute it, or as a table of amplitudes. The constructor builds the widgets for all of these
 * once; zeige then only sets texts, switches visibility and refills the table. The button hands
 * the model the run that zeige last stored, and the amplitudes appear when zeige is called again
 * with a run that holds them. Which face applies and how numbers are written is decided by the
 * functions in the zustand namespace.
 */
#include "profi/views/seite_zustand.h"

#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>

#include "profi/profi.h"
#include "profi/views/fortschritts_balken.h"
#include "profi/views/seite_zustand_modell.h"

namespace profi::ansicht {

// A Gio::ListStore holds only GObjects, so the finished texts of a table row are wrapped in one.
class ZustandsAnsicht::Zeile : public Glib::Object {
 public:
  static Glib::RefPtr<Zeile> create(zustand::Zeile texte) {
    // Takes over the reference the new object starts with instead of adding a second one, which
    // would keep the row alive for good.
    return Glib::make_refptr_for_instance(new Zeile(std::move(texte)));
  }
  zustand::Zeile texte;

 private:
  explicit Zeile(zustand::Zeile t) : texte(std::move(t)) {}
};

namespace {

using Zeile = ZustandsAnsicht::Zeile;

// The pointer to member selects which string of the row a column shows, so one function serves all
// four columns.
Glib::RefPtr<Gtk::ColumnViewColumn> spalte(const char* titel, std::string zustand::Zeile::*text, bool basis,
                                           bool waehlbar) {
  auto fabrik = Gtk::SignalListItemFactory::create();
  // Setup runs when a cell widget is made, bind whenever it is given a row. Cells are reused while
  // scrolling, so nothing that belongs to a single row may be set here.
  fabrik->signal_setup().connect([basis, waehlbar](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->add_css_class(basis ? "monospace" : "numeric");
    label->set_selectable(waehlbar);
    item->set_child(*label);
  });
  fabrik->signal_bind().connect([text](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto zeile = std::dynamic_pointer_cast<Zeile>(item->get_item());
    if (label && zeile) label->set_text(zeile->texte.*text);
  });
  auto s = Gtk::ColumnViewColumn::create(titel, fabrik);
  s->set_expand(true);
  return s;
}

}  // namespace

ZustandsAnsicht::ZustandsAnsicht(Profi& m) : m_(m), fortschritt_(Gtk::make_managed<FortschrittsBalken>()) {
  set_spacing(10);
  set_margin(14);
  satz_.set_xalign(0);
  satz_.set_wrap(true);
  satz_.add_css_class("dim-label");
  append(satz_);

  zeilen_ = Gio::ListStore<Zeile>::create();
  tabelle_.append_column(spalte("Basis", &zustand::Zeile::basis, true, false));
  tabelle_.append_column(spalte("Realteil", &zustand::Zeile::re, false, true));
  tabelle_.append_column(spalte("Imaginärteil", &zustand::Zeile::im, false, true));
  tabelle_.append_column(spalte("Wahrscheinlichkeit", &zustand::Zeile::p, false, false));
  // Rows cannot be selected; the labels of the real and imaginary parts can, so their digits can
  // be copied.
  tabelle_.set_model(Gtk::NoSelection::create(zeilen_));
  rollen_.set_child(tabelle_);
  rollen_.set_vexpand(true);
  rollen_.set_has_frame(true);
  append(rollen_);

  angebotSatz_.set_text(std::string(zustand::kAngebot));
  angebotSatz_.set_xalign(0);
  // In a narrow pane the text takes more lines; the button beside it stays whole.
  angebotSatz_.set_wrap(true);
  angebotSatz_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  angebotSatz_.set_hexpand(true);
  angebotSatz_.add_css_class("dim-label");
  angebot_.append(angebotSatz_);
  knopf_.signal_clicked().connect([this] {
    // lauf_ is empty until the first call of zeige.
    if (lauf_) m_.zustand(*lauf_);
  });
  knopf_.set_valign(Gtk::Align::CENTER);
  angebot_.append(knopf_);
  append(angebot_);
  append(*fortschritt_);
}

// Both comparisons with the previous run must come before the assignment to lauf_; after it
// nothing would look changed.
void ZustandsAnsicht::zeige(const Lauf& lauf) {
  const bool zustandNeu = !lauf_ || lauf_->zustand != lauf.zustand;
  // Looking for noise may parse the whole program, so the answer is kept until the text or the
  // format changes.
  if (!lauf_ || lauf_->text != lauf.text || lauf_->format != lauf.format) rauschen_ = zustand::mitRauschen(lauf);
  lauf_ = lauf;
  const zustand::Gesicht g = zustand::gesicht(lauf);
  const bool laeuft = m_.laeuft();

  // Only the list face adds this class; left in place, it would also highlight the sentence of the
  // next face.
  satz_.remove_css_class("profi-callout");
  switch (g) {
    case zustand::Gesicht::dynamisch:
      satz_.set_text(std::string(zustand::kDynamisch));
      break;
    case zustand::Gesicht::zuBreit:
      satz_.set_text(zustand::zuBreitSatz(lauf));
      break;
    case zustand::Gesicht::liste:
      satz_.set_text(zustand::listenSatz(lauf.zustand->size()));
      satz_.add_css_class("profi-callout");
      break;
    // No text is needed here, because satz_ is hidden for the offer.
    case zustand::Gesicht::angebot:
      break;
  }
  satz_.set_visible(g != zustand::Gesicht::angebot);
  rollen_.set_visible(g == zustand::Gesicht::liste);
  angebot_.set_visible(g == zustand::Gesicht::angebot);
  // A program with noise gets no state: the button stays grey and says why.
  knopf_.set_sensitive(!laeuft && !rauschen_);
  knopf_.set_tooltip_text(rauschen_ ? std::string(zustand::kRauschen) : std::string());
  fortschritt_->set_visible(g == zustand::Gesicht::angebot && laeuft);

  // With unchanged amplitudes the rows stay as they are. A full state of 14 qubits has 2^14 =
  // 16384 of them, too many to rebuild on each call.
  if (zustandNeu) {
    std::vector<Glib::RefPtr<Zeile>> neu;
    if (g == zustand::Gesicht::liste) {
      for (const Amplitude& a : *lauf.zustand) neu.push_back(Zeile::create(zustand::zeile(a)));
    }
    // Replaces all rows in one change to the store. When the run has no list to show, neu is empty
    // and the old rows just go.
    zeilen_->splice(0, zeilen_->get_n_items(), neu);
  }
}

}  // namespace profi::ansicht
