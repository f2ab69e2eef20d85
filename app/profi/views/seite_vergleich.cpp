/*
 * Builds the comparison page once and refills it whenever a run is shown or the picker changes.
 * Both paths end in auffrischen, which looks up the candidates in the history, brings the picker
 * in line with them and then fills or hides the result widgets. Between calls the choice is kept
 * as an id, and wahlIds_ maps picker positions to ids, shifted by one for the prompt at position
 * 0.
 */
#include "profi/views/seite_vergleich.h"

#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include "plattform/schreibweise.h"
#include "profi/ausgabe.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/seite_vergleich_modell.h"

namespace profi::ansicht {

VergleichsAnsicht::VergleichsAnsicht(Profi& m) : m_(m) {
  // No horizontal scrolling: the content has to fit the width, which is why the long labels wrap.
  rollen_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  rollen_.set_vexpand(true);
  rollen_.set_child(spalte_);
  append(rollen_);
  spalte_.set_margin(14);

  ohne_.set_xalign(0);
  ohne_.set_wrap(true);
  ohne_.add_css_class("dim-label");
  spalte_.append(ohne_);

  wahlListe_ = Gtk::StringList::create({std::string(vergleich::kBitteWaehlen)});
  wahl_.set_model(wahlListe_);
  // Long candidates wrap so that the picker stays within its width and every word stays readable.
  auto fabrik = Gtk::SignalListItemFactory::create();
  // GTK reuses list rows, so setup builds the label once and bind only exchanges its text when a
  // row gets another entry.
  fabrik->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);
    label->set_max_width_chars(40);
    item->set_child(*label);
  });
  fabrik->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label && text) label->set_text(text->get_string());
  });
  wahl_.set_factory(fabrik);
  ansicht_stil::beschriften(wahl_, "Vergleichen mit");
  wahl_.property_selected().signal_changed().connect([this] {
    // auffrischen moves the selection itself; reacting to that would overwrite the choice and
    // start a second refresh inside the first.
    if (setztWahl_) return;
    const guint i = wahl_.get_selected();
    // Position 0 is the prompt and counts as no choice. Entry i belongs to wahlIds_[i - 1], so i
    // may be at most the number of ids.
    if (i == 0 || i == GTK_INVALID_LIST_POSITION || i > wahlIds_.size()) {
      anderer_.reset();
    } else {
      anderer_ = wahlIds_[i - 1];
    }
    auffrischen();
  });
  wahlReihe_.append(wahlTitel_);
  wahlReihe_.append(wahl_);
  wahlTitel_.set_valign(Gtk::Align::CENTER);
  wahl_.set_hexpand(true);
  spalte_.append(wahlReihe_);

  abstand_.set_xalign(0);
  abstand_.add_css_class("profi-titel");
  abstand_.add_css_class("numeric");
  abstand_.set_selectable(true);
  erklaerung_.set_xalign(0);
  erklaerung_.set_wrap(true);
  erklaerung_.add_css_class("profi-callout");
  erklaerung_.add_css_class("dim-label");
  gruppenSpalte_.append(abstand_);
  gruppenSpalte_.append(erklaerung_);
  gruppenSpalte_.set_margin(10);
  gruppe_.set_child(gruppenSpalte_);
  spalte_.append(gruppe_);
  schaubild_.set_hexpand(true);
  spalte_.append(schaubild_);
  zZeile_.set_xalign(0);
  zZeile_.add_css_class("numeric");
  zZeile_.set_selectable(true);
  spalte_.append(zZeile_);
}

void VergleichsAnsicht::zeige(const Lauf& lauf) {
  // Kept as a copy, because a later change of the picker refreshes the page without a run being
  // passed in.
  lauf_ = lauf;
  auffrischen();
}

void VergleichsAnsicht::auffrischen() {
  if (!lauf_) return;
  const Lauf& lauf = *lauf_;
  // These pointers lead into the history's elements and serve this call only; what outlasts it is
  // the id.
  const std::vector<const Lauf*> kandidaten = vergleich::kandidaten(m_.verlauf(), lauf);

  // The picker's entries, replaced only when they changed, so an open list stays as it is.
  std::vector<plattform::Uuid> ids;
  std::vector<std::string> texte;
  for (const Lauf* k : kandidaten) {
    ids.push_back(k->id);
    texte.push_back(vergleich::wahlText(*k, plattform::Schreibweise::nutzer().kurzeZeit(k->datum)));
  }
  const Lauf* anderer = vergleich::gewaehlt(kandidaten, anderer_);
  // A chosen run that was deleted or no longer has the shown run's width is forgotten, so it does
  // not come back by itself later.
  if (!anderer) anderer_.reset();
  // The splice and set_selected below both can change the selected position, and the handler runs
  // during those calls; the flag must stay set until both are done.
  setztWahl_ = true;
  // The texts are compared too, since an entry's wording can change while its id stays.
  if (ids != wahlIds_ || texte != wahlTexte_) {
    std::vector<Glib::ustring> eintraege{std::string(vergleich::kBitteWaehlen)};
    for (const std::string& t : texte) eintraege.push_back(t);
    wahlListe_->splice(0, wahlListe_->get_n_items(), eintraege);
    wahlIds_ = std::move(ids);
    wahlTexte_ = std::move(texte);
  }
  guint gewaehlt = 0;
  // Without a choice the loop does not run and the prompt stays selected; a match at index i is
  // entry i + 1.
  for (size_t i = 0; anderer && i < wahlIds_.size(); ++i) {
    if (wahlIds_[i] == anderer->id) gewaehlt = static_cast<guint>(i + 1);
  }
  if (wahl_.get_selected() != gewaehlt) wahl_.set_selected(gewaehlt);
  setztWahl_ = false;

  ohne_.set_text(vergleich::ohneKandidat(lauf));
  ohne_.set_visible(kandidaten.empty());
  wahlReihe_.set_visible(!kandidaten.empty());
  gruppe_.set_visible(anderer != nullptr);
  schaubild_.set_visible(anderer != nullptr);
  // Hidden first and shown again at the end only if both runs carry ⟨Z⟩ values, so no line from an
  // earlier comparison remains.
  zZeile_.set_visible(false);
  if (!anderer) return;

  const ProfiRechner::Abstand d = ProfiRechner::abstand(lauf, *anderer);
  abstand_.set_text(vergleich::abstandText(d.wert));
  erklaerung_.set_text(vergleich::erklaerung(d.genau));

  // The rows come in pairs per answer, this run and then the other. The name is taken from the
  // first of each pair, so three answers give three names and six values.
  std::vector<std::string> namen;
  std::vector<double> werte;
  for (const vergleich::Reihe& r : vergleich::reihen(lauf, *anderer)) {
    if (r.lauf == vergleich::kDieserLauf) namen.push_back(r.schluessel);
    werte.push_back(r.anteil);
  }
  schaubild_.set_content_height(vergleich::hoehe(namen.size()));
  // The painter runs later, when the chart is drawn, so it captures copies of the lists and not
  // references to these locals.
  schaubild_.setzeMaler([namen, werte](cairo_t* cr, double b, double h, const schaubild::Farben& f) {
    schaubild::zeichnePaare(cr, b, h, namen, werte,
                            {std::string(vergleich::kDieserLauf), std::string(vergleich::kVergleich)}, f,
                            Prozentform::nutzer());
  });
  if (const std::optional<double> z = vergleich::groessterZUnterschied(lauf, *anderer)) {
    zZeile_.set_text(vergleich::zZeile(*z));
    zZeile_.set_visible(true);
  }
}

}  // namespace profi::ansicht
