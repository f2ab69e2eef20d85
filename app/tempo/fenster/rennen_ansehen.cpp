/*
 * Plays back the lanes of one case from a finished report. The constructor builds the picker and
 * the button, takes the last case and starts it; from then on a tick callback drives the picture.
 * A change of case goes in the order name, picker, lanes, clock, because aufbauen must have filled
 * rennen_ and zeilen_ before starten draws them. start_ doubles as the playing flag: starten sets
 * it, auffrischen clears it when the slowest lane is in, and the tick does nothing while it is
 * empty.
 */
#include "tempo/fenster/rennen_ansehen.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/image.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>

#include "plattform/symbole.h"
#include "tempo/fenster/vorlesen.h"
#include "tempo/tempo_texte.h"

RennenAnsehen::RennenAnsehen(TempoBericht b)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), b_(std::move(b)), bahnen_(Gtk::Orientation::VERTICAL, 5) {
  add_css_class("rennen");
  auto* kopf = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  auto* titel = Gtk::make_managed<Gtk::Label>("Rennen ansehen");
  titel->add_css_class("fett");
  kopf->append(*titel);
  // Names cut to a bounded width, the whole name (within its own bound) in the tooltip.
  std::vector<Glib::ustring> namen;
  for (const TempoFall& f : b_.faelle) namen.emplace_back(tempo_texte::fallName(f.fall));
  auswahl_ = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(namen));
  auto fabrik = Gtk::SignalListItemFactory::create();
  fabrik->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& zeile) {
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_xalign(0);
    zeile->set_child(*name);
  });
  // List rows are recycled, so one label serves different cases in turn: a case without help has
  // to switch off the tooltip left by the case before. The row's position indexes b_.faelle
  // directly, because the string list was made from it in the same order.
  fabrik->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& zeile) {
    auto* name = dynamic_cast<Gtk::Label*>(zeile->get_child());
    const guint i = zeile->get_position();
    if (!name || i >= b_.faelle.size()) return;
    name->set_text(tempo_texte::fallName(b_.faelle[i].fall));
    const std::string hilfe = tempo_texte::fallHilfe(b_.faelle[i].fall);
    if (hilfe.empty()) name->set_has_tooltip(false);
    else name->set_tooltip_text(hilfe);
  });
  auswahl_->set_factory(fabrik);
  auswahl_->set_tooltip_text("Schaltung");
  vorlesen::benennen(*auswahl_, "Schaltung");
  auswahl_->set_name("Schaltung");
  kopf->append(*auswahl_);
  auto* inhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* bild = Gtk::make_managed<Gtk::Image>();
  bild->set_from_icon_name(std::string(plattform::iconFuer("play.fill")));
  inhalt->append(*bild);
  inhalt->append(*Gtk::make_managed<Gtk::Label>("Start"));
  knopf_.set_child(*inhalt);
  vorlesen::benennen(knopf_, "Start");
  knopf_.signal_clicked().connect([this] { starten(); });
  kopf->append(knopf_);
  append(*kopf);
  append(bahnen_);
  text_.set_wrap(true);
  // A factor of many digits breaks like the words around it.
  text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  text_.set_xalign(0);
  text_.add_css_class("klein");
  text_.add_css_class("zweitrangig");
  append(text_);

  // Shown at once: the last case, playing.
  fall_ = b_.faelle.empty() ? std::string() : b_.faelle.back().fall;
  // Selected before the handler below is connected, so building the view does not run waehlen.
  if (!b_.faelle.empty()) auswahl_->set_selected(b_.faelle.size() - 1);
  auswahl_->property_selected().signal_changed().connect([this] {
    const guint i = auswahl_->get_selected();
    // waehlen sets fall_ before it moves the selection, so the signal it causes finds equal names
    // here and does not call it again.
    if (i < b_.faelle.size() && b_.faelle[i].fall != fall_) waehlen(b_.faelle[i].fall);
  });
  aufbauen();
  starten();
  uhr_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& uhr) {
    const gint64 jetzt = uhr->get_frame_time();
    // The limit is 1000000 / 60 = 16666 microseconds. At 144 Hz frames come about 6944 apart, so
    // every third one redraws (20832), the second (13888) being too early.
    if (start_ && jetzt - zuletzt_ >= 1000000 / 60) {
      zuletzt_ = jetzt;
      auffrischen();
    }
    return true;
  });
}

RennenAnsehen::~RennenAnsehen() {
  // A widget destroyed with its window has lost its object and its callbacks already.
  if (uhr_ && gobj()) remove_tick_callback(uhr_);
}

void RennenAnsehen::waehlen(const std::string& fall) {
  fall_ = fall;
  for (size_t i = 0; i < b_.faelle.size(); ++i)
    if (b_.faelle[i].fall == fall && auswahl_->get_selected() != i) auswahl_->set_selected(i);
  aufbauen();
  starten();
}

void RennenAnsehen::starten() {
  start_ = g_get_monotonic_time();
  if (auto* inhalt = dynamic_cast<Gtk::Box*>(knopf_.get_child()))
    if (auto* label = dynamic_cast<Gtk::Label*>(inhalt->get_last_child())) {
      label->set_text("Noch einmal");
      vorlesen::benennen(knopf_, "Noch einmal");
    }
  auffrischen();
}

void RennenAnsehen::aufbauen() {
  while (Gtk::Widget* w = bahnen_.get_first_child()) bahnen_.remove(*w);
  // Removing the managed rows destroys them, so their pointers go in the same step. Without a case
  // the list stays empty and auffrischen has nothing to draw into.
  zeilen_.clear();
  const TempoFall* f = rennbahn::gezeigt(b_, fall_);
  text_.set_visible(f != nullptr);
  if (!f) return;
  rennen_ = rennbahn::rennen(*f, b_.gegner);
  for (size_t i = 0; i < rennen_.bahnen.size(); ++i) {
    auto* z = Gtk::make_managed<BahnZeileAnsicht>();
    bahnen_.append(*z);
    zeilen_.push_back(z);
  }
  text_.set_text(rennbahn::rennenText(rennen_.faktor));
}

void RennenAnsehen::auffrischen() {
  std::optional<double> gespielt;
  // Elapsed microseconds become measured seconds: with a factor of 3, 2 s on the clock are 6 s of
  // the race.
  if (start_) gespielt = rennen_.faktor * static_cast<double>(g_get_monotonic_time() - *start_) / 1e6;
  const std::vector<BahnZeile> zeilen = rennbahn::zeilen(rennen_, gespielt);
  for (size_t i = 0; i < zeilen.size() && i < zeilen_.size(); ++i) zeilen_[i]->zeigen(zeilen[i]);
  // Once the slowest lane is in, the final picture stays; no more redraws needed.
  if (gespielt && *gespielt >= rennen_.laengste) start_.reset();
}
