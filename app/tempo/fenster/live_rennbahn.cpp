/*
 * Shows a benchmark while it runs, as one titled block per case that has something to show, with
 * lane rows stacked under the title. A signal from the model leads to aufbauen, which brings the
 * blocks in line with the visible cases and then hands over to auffrischen to fill the rows.
 * Between signals a frame-clock tick calls auffrischen alone, so it can move lanes but cannot add
 * a block. bloecke_ holds plain pointers to widgets that live in the GTK tree, so both have to
 * change together.
 */
#include "tempo/fenster/live_rennbahn.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/separator.h>

#include "kern/kern.h"
#include "tempo/tempo_texte.h"

LiveRennbahn::LiveRennbahn(Tempo& t) : Gtk::Box(Gtk::Orientation::VERTICAL, 10), t_(t), faelle_(Gtk::Orientation::VERTICAL, 14) {
  append(*Gtk::make_managed<Gtk::Separator>());
  auto* kopf = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* titel = Gtk::make_managed<Gtk::Label>("Rennbahn");
  titel->add_css_class("titel3");
  auto* hinweis = Gtk::make_managed<Gtk::Label>("gemessen wird einer nach dem anderen");
  hinweis->add_css_class("klein");
  hinweis->add_css_class("zweitrangig");
  hinweis->set_hexpand(true);
  hinweis->set_xalign(1);
  kopf->append(*titel);
  kopf->append(*hinweis);
  append(*kopf);
  append(faelle_);
  auto* fuss = Gtk::make_managed<Gtk::Label>(
      Fassung::store ? "Die laufende Bahn zeigt einen einzelnen Lauf. Ist er fertig, zeigt die Bahn den Median aller Läufe."
                     : "Die laufende Bahn zeigt einen einzelnen Lauf; das Laden von Python zählt nicht. Ist ein Simulator "
                       "fertig, zeigt seine Bahn den Median seiner Läufe.");
  fuss->set_wrap(true);
  fuss->set_xalign(0);
  fuss->add_css_class("klein");
  fuss->add_css_class("zweitrangig");
  append(*fuss);

  // The lambdas hold a bare this, so the connections are kept for the destructor to cut before the
  // object is gone.
  verbindungen_.push_back(t_.signal_zwischen_changed().connect([this] { aufbauen(); }));
  verbindungen_.push_back(t_.signal_laufend_changed().connect([this] { aufbauen(); }));
  aufbauen();
  // The running lane grows with the clock: at most 30 redraws a second while the run goes on.
  uhr_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& uhr) {
    const gint64 jetzt = uhr->get_frame_time();
    // Frame time is in microseconds, so the gap is 33333: at 144 Hz, with frames about 6944 apart,
    // the fifth one redraws.
    if (t_.laeuft() && t_.laufend() && jetzt - zuletzt_ >= 1000000 / 30) {
      zuletzt_ = jetzt;
      auffrischen();
    }
    // Returning false would remove the callback and leave the lanes still in later runs too.
    return true;
  });
}

LiveRennbahn::~LiveRennbahn() {
  for (sigc::connection& v : verbindungen_) v.disconnect();
  // A widget destroyed with its window has lost its object and its callbacks already.
  if (uhr_ && gobj()) remove_tick_callback(uhr_);
}

// Null if the case has no block; the pointer holds only until the next rebuild.
Gtk::Widget* LiveRennbahn::block(const std::string& fall) {
  auto it = bloecke_.find(fall);
  return it == bloecke_.end() ? nullptr : it->second.box;
}

// The blocks follow the cases that have something to show, in case order.
void LiveRennbahn::aufbauen() {
  const plattform::Zeitpunkt jetzt = plattform::jetzt();
  std::vector<std::string> sichtbar;
  for (const TempoFall& f : t_.zwischen())
    if (rennbahn::live(f, t_.zwischenGegner(), t_.laufend(), jetzt)) sichtbar.push_back(f.fall);
  std::vector<std::string> da;
  // The widget name carries the case key, so the tree itself tells which cases are shown and in
  // what order.
  for (Gtk::Widget* w = faelle_.get_first_child(); w; w = w->get_next_sibling()) da.push_back(w->get_name());
  if (da != sichtbar) {
    while (Gtk::Widget* w = faelle_.get_first_child()) faelle_.remove(*w);
    // Removed managed boxes are destroyed with their rows, so the old pointers must go too.
    bloecke_.clear();
    for (const std::string& name : sichtbar) {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
      box->set_name(name);
      auto* titel = Gtk::make_managed<Gtk::Label>(tempo_texte::fallName(name));
      if (const std::string hilfe = tempo_texte::fallHilfe(name); !hilfe.empty()) titel->set_tooltip_text(hilfe);
      titel->set_xalign(0);
      titel->add_css_class("fett");
      box->append(*titel);
      faelle_.append(*box);
      bloecke_[name] = Block{box, {}};
    }
  }
  auffrischen();
}

void LiveRennbahn::auffrischen() {
  const plattform::Zeitpunkt jetzt = plattform::jetzt();
  for (const TempoFall& f : t_.zwischen()) {
    auto it = bloecke_.find(f.fall);
    if (it == bloecke_.end()) continue;
    const auto zeilen = rennbahn::live(f, t_.zwischenGegner(), t_.laufend(), jetzt);
    if (!zeilen) continue;
    Block& b = it->second;
    // Rows are reused by position: with 2 rows and 3 lanes one is appended, which keeps the index
    // below in range.
    while (b.zeilen.size() < zeilen->size()) {
      auto* z = Gtk::make_managed<BahnZeileAnsicht>();
      b.box->append(*z);
      b.zeilen.push_back(z);
    }
    for (size_t i = 0; i < zeilen->size(); ++i) b.zeilen[i]->zeigen((*zeilen)[i]);
  }
}
