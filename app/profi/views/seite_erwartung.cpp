/*
 * Builds the page's widgets once in the constructor; afterwards zeige only swaps, hides or refills
 * parts of them. A click or Return hands the last shown run to the model and changes nothing here:
 * the answer appears when zeige is next called with a run that carries it. zeige compares that run
 * with the stored copy, so the chart and the product rows are rebuilt only when their values
 * differ.
 */
#include "profi/views/seite_erwartung.h"

#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/fortschritts_balken.h"
#include "profi/views/seite_erwartung_modell.h"

namespace profi::ansicht {
namespace {

Gtk::Label* neuesLabel(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  return l;
}

}  // namespace

ErwartungsAnsicht::ErwartungsAnsicht(Profi& m) : m_(m), fortschritt_(Gtk::make_managed<FortschrittsBalken>()) {
  // The page scrolls only vertically; the long texts wrap to the width instead.
  rollen_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  rollen_.set_overlay_scrolling(false);
  rollen_.set_vexpand(true);
  rollen_.set_child(spalte_);
  append(rollen_);
  spalte_.set_margin(14);

  dynamisch_.set_text(std::string(erwartung::kDynamisch));
  dynamisch_.set_xalign(0);
  dynamisch_.set_wrap(true);
  dynamisch_.add_css_class("dim-label");
  spalte_.append(dynamisch_);

  zGruppe_.set_label("⟨Z⟩ je Qubit, exakt");
  zSatz_.set_xalign(0);
  zSatz_.set_hexpand(true);
  zSatz_.add_css_class("dim-label");
  zAngebot_.append(zSatz_);
  ansicht_stil::beschriften(zKnopf_, "Z je Qubit rechnen");
  zKnopf_.signal_clicked().connect([this] {
    // lauf_ is empty until the first zeige, so a click before that does nothing.
    if (lauf_) m_.zJeQubit(*lauf_);
  });
  zAngebot_.append(zKnopf_);
  zAngebot_.set_margin(10);
  zSchaubild_.set_content_height(erwartung::kSchaubildHoehe);
  zSchaubild_.set_hexpand(true);
  zErgebnis_.append(zSchaubild_);
  zZeile_.set_xalign(0);
  zZeile_.set_selectable(true);
  zZeile_.set_wrap(true);
  zZeile_.add_css_class("monospace");
  zZeile_.add_css_class("profi-klein");
  zErgebnis_.append(zZeile_);
  zErgebnis_.set_margin(10);
  // A frame holds one child: zeige puts either this offer or zErgebnis_ in it. Both boxes are
  // members, so the one taken out survives and can return.
  zGruppe_.set_child(zAngebot_);
  spalte_.append(zGruppe_);

  produktGruppe_.set_label("Pauli-Produkt, exakt");
  produkt_.set_text(std::string(erwartung::kProduktAnfang));
  produkt_.set_placeholder_text(std::string(erwartung::kProduktPlatzhalter));
  produkt_.add_css_class("monospace");
  produkt_.set_hexpand(true);
  // Return sends the text also while a computation runs; the model then ignores it.
  produkt_.signal_activate().connect([this] { produktRechnen(); });
  produktReihe_.append(produkt_);
  ansicht_stil::beschriften(produktKnopf_, "Pauli-Produkt rechnen");
  produktKnopf_.signal_clicked().connect([this] { produktRechnen(); });
  produktReihe_.append(produktKnopf_);
  produktSpalte_.append(produktReihe_);
  produktSpalte_.append(produktZeilen_);
  produktSpalte_.set_margin(10);
  produktGruppe_.set_child(produktSpalte_);
  spalte_.append(produktGruppe_);
  spalte_.append(*fortschritt_);
}

void ErwartungsAnsicht::produktRechnen() {
  // The text exactly as typed: the model reads and refuses it.
  if (lauf_) m_.produkt(*lauf_, produkt_.get_text());
}

void ErwartungsAnsicht::zeige(const Lauf& lauf) {
  const bool neu = !lauf_;
  // Both comparisons must come before lauf_ is overwritten below, and neu must be tested first,
  // because lauf_ may still be empty.
  const bool zNeu = neu || lauf_->zJeQubit != lauf.zJeQubit;
  const bool produkteNeu = neu || lauf_->erwartungen != lauf.erwartungen;
  lauf_ = lauf;
  const bool laeuft = m_.laeuft();

  // A dynamic run shows the sentence alone; both groups and the progress bar are hidden.
  dynamisch_.set_visible(lauf.dynamisch);
  zGruppe_.set_visible(!lauf.dynamisch);
  produktGruppe_.set_visible(!lauf.dynamisch);
  fortschritt_->set_visible(!lauf.dynamisch && laeuft);
  zKnopf_.set_sensitive(!laeuft);
  produktKnopf_.set_sensitive(!laeuft);
  zSatz_.set_text(erwartung::jeQubitSatz(lauf));

  if (zNeu) {
    if (lauf.zJeQubit) {
      std::vector<std::string> namen;
      std::vector<double> werte;
      for (const erwartung::Saeule& s : erwartung::saeulen(*lauf.zJeQubit)) {
        namen.push_back(s.name);
        werte.push_back(s.wert);
      }
      // The painter keeps its own copies of the names and values, since it runs at later draws,
      // when these locals are gone.
      zSchaubild_.setzeMaler([namen, werte](cairo_t* cr, double b, double h, const schaubild::Farben& f) {
        schaubild::zeichneZ(cr, b, h, namen, werte, f, Zahlform::nutzer());
      });
      zZeile_.set_text(erwartung::zZeile(*lauf.zJeQubit));
      zGruppe_.set_child(zErgebnis_);
    } else {
      // A run without values brings the button back, even if the chart of another run was shown
      // before.
      zGruppe_.set_child(zAngebot_);
    }
  }
  if (produkteNeu) {
    while (Gtk::Widget* kind = produktZeilen_.get_first_child()) produktZeilen_.remove(*kind);
    // Products stored as A, then B give the row of B on top.
    for (const erwartung::Zeile& z : erwartung::zeilen(lauf.erwartungen)) {
      auto* reihe = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
      auto* produkt = neuesLabel(z.produkt);
      produkt->add_css_class("monospace");
      produkt->set_hexpand(true);
      reihe->append(*produkt);
      auto* wert = neuesLabel(z.wert);
      wert->add_css_class("numeric");
      wert->set_selectable(true);
      reihe->append(*wert);
      produktZeilen_.append(*reihe);
    }
    // A visible but empty box would still cost the column's spacing of 8 below the entry row.
    produktZeilen_.set_visible(!lauf.erwartungen.empty());
  }
}

}  // namespace profi::ansicht
