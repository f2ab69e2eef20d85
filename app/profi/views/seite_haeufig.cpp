/*
 * Shows a run's counts as a summary, a chart and a table. The rows live in zeilen_; a sort model
 * between that store and the table follows the table's own sorter, so header clicks reorder the
 * view without touching the store. zeige refills everything, but only when the data shown has
 * changed. Height takes a separate path: messfeld_ reports the page's size, and hoeheGeaendert
 * turns it into a limit for the chart.
 */
#include "profi/views/seite_haeufig.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>

namespace profi::ansicht {

// A GObject, because a Gio::ListStore holds nothing else. It carries the entry, which the sorters
// compare, beside the finished cell texts, so the order does not depend on how numbers are
// formatted.
class HaeufigkeitsAnsicht::Zeile : public Glib::Object {
 public:
  // make_refptr_for_instance adopts the reference that new created, without adding another.
  static Glib::RefPtr<Zeile> create(Eintrag e, haeufig::Zeile texte) {
    return Glib::make_refptr_for_instance(new Zeile(std::move(e), std::move(texte)));
  }
  Eintrag eintrag;
  haeufig::Zeile texte;

 private:
  Zeile(Eintrag e, haeufig::Zeile t) : eintrag(std::move(e)), texte(std::move(t)) {}
};

namespace {

using Zeile = HaeufigkeitsAnsicht::Zeile;

// Finds the C++ row behind the raw object that GTK passes to a sorter. The result is null if the
// object has no wrapper or is of another type, and it holds no reference, so it is good only
// during the comparison.
const Zeile* zeileVon(gconstpointer objekt) {
  return dynamic_cast<const Zeile*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(const_cast<gpointer>(objekt))));
}

// A sorter over one column's key, for the table's header clicks.
template <haeufig::Spalte spalte>
Glib::RefPtr<Gtk::Sorter> sorterFuer() {
  GtkCustomSorter* s = gtk_custom_sorter_new(
      [](gconstpointer a, gconstpointer b, gpointer) -> int {
        const Zeile* za = zeileVon(a);
        const Zeile* zb = zeileVon(b);
        if (!za || !zb) return GTK_ORDERING_EQUAL;
        // Turns a negative, zero or positive result into GTK's smaller, equal or larger. The
        // comparison itself stays ascending; the column view reverses it for a descending sort.
        return gtk_ordering_from_cmpfunc(haeufig::vergleiche(za->eintrag, zb->eintrag, spalte));
      },
      nullptr, nullptr);
  // The wrapper takes over the reference returned by gtk_custom_sorter_new.
  return Glib::wrap(GTK_SORTER(s));
}

// A column whose cells are labels showing one text of the row.
Glib::RefPtr<Gtk::ColumnViewColumn> spalte(const char* titel, std::string haeufig::Zeile::*text, bool antwort) {
  auto fabrik = Gtk::SignalListItemFactory::create();
  // Setup runs once per cell widget, while bind runs whenever a row moves into it. Cells are
  // reused as the table scrolls, so whatever depends on the row must be set in bind.
  fabrik->signal_setup().connect([antwort](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->add_css_class(antwort ? "monospace" : "numeric");
    label->set_selectable(antwort);
    item->set_child(*label);
  });
  fabrik->signal_bind().connect([text](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto zeile = std::dynamic_pointer_cast<Zeile>(item->get_item());
    if (label && zeile) label->set_text(zeile->texte.*text);
  });
  return Gtk::ColumnViewColumn::create(titel, fabrik);
}

}  // namespace

HaeufigkeitsAnsicht::HaeufigkeitsAnsicht() {
  set_margin(14);
  // The page's parts, with an empty drawing area laid over them that only reports the page's height.
  ueberlagerung_.set_child(inhalt_);
  ueberlagerung_.add_overlay(messfeld_);
  // The measuring area lies on top, so without this it would catch the clicks meant for the table.
  messfeld_.set_can_target(false);
  messfeld_.signal_resize().connect([this](int, int hoehe) { hoeheGeaendert(hoehe); });
  ueberlagerung_.set_vexpand(true);
  append(ueberlagerung_);
  zusammenfassung_.set_xalign(0);
  zusammenfassung_.add_css_class("profi-callout");
  zusammenfassung_.add_css_class("dim-label");
  inhalt_.append(zusammenfassung_);
  schaubild_.set_hexpand(true);
  // The chart scrolls when the page is short, so that the table keeps at least a third of the page.
  schaubildRollen_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // The chart gets its natural height up to the limit set in hoeheGeaendert and scrolls beyond
  // that.
  schaubildRollen_.set_propagate_natural_height(true);
  schaubildRollen_.set_child(schaubild_);
  inhalt_.append(schaubildRollen_);

  zeilen_ = Gio::ListStore<Zeile>::create();
  auto antwort = spalte("Antwort", &haeufig::Zeile::antwort, true);
  antwort->set_expand(true);
  antwort->set_sorter(sorterFuer<haeufig::Spalte::antwort>());
  auto anzahl = spalte("Anzahl", &haeufig::Zeile::anzahl, false);
  anzahl->set_fixed_width(90);
  anzahl->set_sorter(sorterFuer<haeufig::Spalte::anzahl>());
  auto anteil = spalte("Anteil", &haeufig::Zeile::anteil, false);
  anteil->set_fixed_width(80);
  anteil->set_sorter(sorterFuer<haeufig::Spalte::anteil>());
  tabelle_.append_column(antwort);
  tabelle_.append_column(anzahl);
  tabelle_.append_column(anteil);
  // GTK's sort list model sorts stably: equal counts keep the stored order, by ascending answer.
  sortiert_ = Gtk::SortListModel::create(zeilen_, tabelle_.get_sorter());
  tabelle_.set_model(Gtk::NoSelection::create(sortiert_));
  // Sets only the starting order; zeige leaves the sorter alone, so an order chosen by the user
  // outlasts new data.
  tabelle_.sort_by_column(anzahl, Gtk::SortType::DESCENDING);
  tabelle_.set_show_column_separators(false);
  rollen_.set_child(tabelle_);
  rollen_.set_vexpand(true);
  rollen_.set_has_frame(true);
  inhalt_.append(rollen_);
}

// A height of 600 with a summary of 20 gives 360 - 20 - 10 = 330, the 10 being the spacing of
// inhalt_. At 200 the result of 90 is raised to 120.
void HaeufigkeitsAnsicht::hoeheGeaendert(int hoehe) {
  // The chart takes at most three fifths of the page less the summary, so the table keeps more than a third.
  const int grenze = std::max(120, hoehe * 3 / 5 - zusammenfassung_.get_height() - 10);
  if (grenze == schaubildGrenze_) return;
  // Recorded before the idle call runs, so another resize with the same limit queues nothing.
  // track_obj drops the pending call if the page is destroyed first.
  schaubildGrenze_ = grenze;
  // Not while allocating: the new limit asks for a new layout.
  Glib::signal_idle().connect_once(
      sigc::track_obj([this, grenze] { schaubildRollen_.set_max_content_height(grenze); }, *this));
}

void HaeufigkeitsAnsicht::zeige(const Lauf& lauf) {
  // Model changes that leave these fields alone end here, so the table is not refilled for them.
  if (gezeigt_ && gezeigt_->haeufig == lauf.haeufig && gezeigt_->verschieden == lauf.verschieden &&
      gezeigt_->rest == lauf.rest && gezeigt_->einstellungen.schuesse == lauf.einstellungen.schuesse) {
    return;
  }
  gezeigt_ = lauf;
  const Prozentform& prozent = Prozentform::nutzer();
  zusammenfassung_.set_text(haeufig::zusammenfassung(lauf, prozent.zahl));

  std::vector<std::string> namen;
  std::vector<double> werte;
  for (const haeufig::Balken& b : haeufig::balken(lauf)) {
    namen.push_back(b.schluessel);
    werte.push_back(b.anteil);
  }
  schaubild_.set_content_height(haeufig::hoehe(namen.size()));
  schaubild_.setzeMaler([namen, werte](cairo_t* cr, double b, double h, const schaubild::Farben& f) {
    schaubild::zeichneAnteile(cr, b, h, namen, werte, f, Prozentform::nutzer());
  });

  const double teiler = haeufig::teiler(lauf);
  std::vector<Glib::RefPtr<Zeile>> neu;
  neu.reserve(lauf.haeufig.size());
  for (const Eintrag& e : lauf.haeufig) neu.push_back(Zeile::create(e, haeufig::zeile(e, teiler, prozent)));
  // One splice replaces all rows in a single change, so the sort model and table do not react row
  // by row.
  zeilen_->splice(0, zeilen_->get_n_items(), neu);
}

// NoSelection passes items through unchanged, so the sort model's order is the one the table
// shows.
std::vector<std::string> HaeufigkeitsAnsicht::tabellenAntworten() const {
  std::vector<std::string> aus;
  for (guint i = 0; i < sortiert_->get_n_items(); ++i) {
    auto zeile = std::dynamic_pointer_cast<Zeile>(sortiert_->get_object(i));
    if (zeile) aus.push_back(zeile->eintrag.schluessel);
  }
  return aus;
}

}  // namespace profi::ansicht
