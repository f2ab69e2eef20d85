/*
 * Shows the benchmark model in one scrolling column and turns clicks into model calls. Each
 * changing part has its own build method, which reads the model afresh; the constructor ties the
 * model's change signals to the parts they touch, then calls each build method once. The settings
 * and the result are emptied and built again, while the action row and the message line keep their
 * widgets and only change them. Since a rebuild destroys the control that was clicked, the choice
 * of scope and competitors reaches the model from an idle callback, after the click's handler has
 * returned.
 */
#include "tempo/fenster/tempo_ansicht.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "kern/kern.h"
#include "plattform/symbole.h"
#include "tempo/fenster/vorlesen.h"
#include "tempo/tempo_texte.h"

namespace {

Gtk::Label* text(const std::string& inhalt, std::initializer_list<const char*> klassen = {}) {
  auto* l = Gtk::make_managed<Gtk::Label>(inhalt);
  l->set_xalign(0);
  l->set_wrap(true);
  // A message may hold a long path: it breaks where it must rather than widen the window.
  l->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  for (const char* k : klassen) l->add_css_class(k);
  return l;
}

Gtk::Image* symbol(const char* name) {
  auto* bild = Gtk::make_managed<Gtk::Image>();
  bild->set_from_icon_name(std::string(plattform::iconFuer(name)));
  return bild;
}

// The boxes hold managed widgets, so taking one out destroys it unless something else holds a
// reference. Pointers kept to such a child have to be cleared by the caller.
void leeren(Gtk::Box& box) {
  while (Gtk::Widget* w = box.get_first_child()) box.remove(*w);
}

}  // namespace

TempoAnsicht::TempoAnsicht(Tempo& t)
    : t_(t),
      inhalt_(Gtk::Orientation::VERTICAL, 18),
      einstellungen_(Gtk::Orientation::VERTICAL, 18),
      aktion_(Gtk::Orientation::HORIZONTAL, 10),
      meldung_(Gtk::Orientation::HORIZONTAL, 6),
      unten_(Gtk::Orientation::VERTICAL, 0) {
  add_css_class("tempo");
  // Without horizontal scrolling the content's minimum width becomes the window's, so a long line
  // in here has to wrap or be ellipsized.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  inhalt_.set_margin(22);
  set_child(inhalt_);

  auto* kopf = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  kopf->append(*text(tempo_texte::kUeberschrift, {"titel2"}));
  kopf->append(*text(tempo_texte::kopf(Fassung::store), {"zweitrangig"}));
  inhalt_.append(*kopf);
  inhalt_.append(einstellungen_);
  inhalt_.append(aktion_);
  inhalt_.append(meldung_);
  // The message line's label lives as long as the view: the line is measured as wrapping text from the
  // first message on, so that a message shown first after a start breaks into lines too.
  auto* info = symbol("info.circle");
  info->set_valign(Gtk::Align::START);
  meldung_.append(*info);
  meldungText_ = text("", {"zweitrangig"});
  meldungText_->set_hexpand(true);
  meldung_.append(*meldungText_);
  inhalt_.append(unten_);

  // The action row's parts live as long as the view.
  auto* startInhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  startInhalt->append(*symbol("gauge.with.dots.needle.67percent"));
  startInhalt->append(*Gtk::make_managed<Gtk::Label>("Messung starten"));
  start_.set_child(*startInhalt);
  vorlesen::benennen(start_, "Messung starten");
  start_.add_css_class("suggested-action");
  start_.add_css_class("gross");
  start_.signal_clicked().connect([this] { t_.starten(); });
  abbrechen_.set_label("Abbrechen");
  abbrechen_.signal_clicked().connect([this] { t_.abbrechen(); });
  fortschritt_.set_size_request(320, -1);
  fortschritt_.set_valign(Gtk::Align::CENTER);
  schritt_.set_ellipsize(Pango::EllipsizeMode::END);
  schritt_.set_single_line_mode(true);
  schritt_.set_xalign(0);
  schritt_.set_hexpand(true);
  schritt_.add_css_class("zweitrangig");
  aktion_.append(fortschritt_);
  aktion_.append(schritt_);
  aktion_.append(abbrechen_);
  aktion_.append(start_);
  start_.set_hexpand(true);
  start_.set_halign(Gtk::Align::END);

  // One signal may rebuild several parts: a start or end of a run touches the settings, the action
  // row and the result. The connections are kept because these lambdas capture the bare view and
  // are not cut off by themselves when it goes.
  for (auto* signal : {&t_.signal_laeuft_changed(), &t_.signal_umfang_changed(), &t_.signal_gefunden_changed(),
                       &t_.signal_gewaehlt_changed(), &t_.signal_suchtPython_changed(), &t_.signal_zwischen_changed()})
    verbindungen_.push_back(signal->connect([this] { einstellungenAufbauen(); }));
  for (auto* signal : {&t_.signal_laeuft_changed(), &t_.signal_fortschritt_changed(), &t_.signal_schritt_changed(),
                       &t_.signal_suchtPython_changed()})
    verbindungen_.push_back(signal->connect([this] { aktionAufbauen(); }));
  verbindungen_.push_back(t_.signal_meldung_changed().connect([this] { meldungAufbauen(); }));
  for (auto* signal : {&t_.signal_laeuft_changed(), &t_.signal_bericht_changed()})
    verbindungen_.push_back(signal->connect([this] { ergebnisAufbauen(); }));
  verbindungen_.push_back(t_.signal_laufend_changed().connect([this] { zumFallRollen(); }));
  // The signals report changes only, so the first state is drawn by hand.
  einstellungenAufbauen();
  aktionAufbauen();
  meldungAufbauen();
  ergebnisAufbauen();
}

TempoAnsicht::~TempoAnsicht() {
  // The model is only referenced and may go on emitting; a connection left behind would call into
  // a destroyed view.
  for (sigc::connection& v : verbindungen_) v.disconnect();
  // A widget destroyed with its window has lost its object and its callbacks already.
  if (rollen_ && gobj()) remove_tick_callback(rollen_);
}

void TempoAnsicht::einstellungenAufbauen() {
  leeren(einstellungen_);
  // While a run is going on, one line describes it and no control is built that could change its
  // scope or competitors.
  if (t_.laeuft()) {
    einstellungen_.append(*text(tempo_texte::laufZeile(t_.umfang(), t_.zwischenGegner()), {"zweitrangig"}));
    return;
  }
  // "Umfang": one radio row per scope, then the durations of the chosen one.
  auto* umfang = Gtk::make_managed<Gtk::Frame>("Umfang");
  auto* umfangBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
  umfangBox->set_margin(10);
  Gtk::CheckButton* erste = nullptr;
  for (const TempoUmfang u : TempoUmfang::alle()) {
    auto* knopf = Gtk::make_managed<Gtk::CheckButton>(tempo_texte::umfangZeile(u));
    if (erste) knopf->set_group(*erste);
    else erste = knopf;
    // Set before the handler is connected, so that building the rows does not count as a choice.
    knopf->set_active(u == t_.umfang());
    // Choosing a row toggles two buttons, the one left and the one taken; only the one now active
    // goes on to set the scope.
    knopf->signal_toggled().connect([this, knopf, u] {
      // Rebuilt by the signal below: set the scope after this handler has returned.
      if (knopf->get_active() && t_.umfang() != u) Glib::signal_idle().connect_once([this, u] { t_.setzeUmfang(u); });
    });
    umfangBox->append(*knopf);
  }
  umfangBox->append(*text(tempo_texte::dauer(t_.umfang(), Fassung::store), {"zweitrangig"}));
  umfang->set_child(*umfangBox);
  einstellungen_.append(*umfang);
  // The store edition ends here: it gets neither the list of competitors nor the buttons that
  // search for Python.
  if (Fassung::store) return;

  // "Andere Simulatoren auf diesem Rechner": a toggle per competitor found, else its pip line.
  auto* andere = Gtk::make_managed<Gtk::Frame>("Andere Simulatoren auf diesem Rechner");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  box->set_margin(10);
  if (t_.suchtPython()) {
    auto* zeile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* kreisel = Gtk::make_managed<Gtk::Spinner>();
    kreisel->start();
    zeile->append(*kreisel);
    zeile->append(*text("Suche Python-Umgebungen …", {"zweitrangig"}));
    box->append(*zeile);
  } else if (t_.ohneSuche()) {
    // Nothing is known of the competitors: no row may say one is missing or how to install it.
    auto* zeile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* zeichen = symbol("exclamationmark.triangle.fill");
    zeichen->set_valign(Gtk::Align::START);
    zeile->append(*zeichen);
    auto* grund = text(tempo_texte::nichtGesucht(*t_.ohneSuche()));
    grund->set_hexpand(true);
    grund->set_selectable(true);
    zeile->append(*grund);
    box->append(*zeile);
  }
  // Each known kind is matched by key with what the search found. A match gives a switch, and a
  // missing one gives the install line, but only after a search that really took place: while one
  // is running or after it could not be made, the kind gets no row at all.
  for (const GegnerArt& art : Gegner::arten()) {
    const Gegner* g = nullptr;
    for (const Gegner& x : t_.gefunden())
      if (x.key == art.key) {
        g = &x;
        break;
      }
    if (g) {
      auto* zeile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
      auto* schalter = Gtk::make_managed<Gtk::Switch>();
      schalter->set_valign(Gtk::Align::CENTER);
      // The switch takes its state before its handler is connected; otherwise each rebuild would
      // write the choice back to the model.
      schalter->set_active(t_.gewaehlt().count(g->key) > 0);
      schalter->set_name(g->key);
      vorlesen::benennen(*schalter, g->name + " " + g->version);
      // g points into the model's list, which a later search may replace, so the handler keeps its
      // own copy of the key.
      const std::string key = g->key;
      schalter->property_active().signal_changed().connect([this, schalter, key] {
        // The handler works on a copy of the whole set and hands that over. The call waits for the
        // idle callback because the signal for a changed choice rebuilds these rows, this switch
        // included.
        std::set<std::string> neu = t_.gewaehlt();
        if (schalter->get_active()) neu.insert(key);
        else neu.erase(key);
        Glib::signal_idle().connect_once([this, neu] { t_.setzeGewaehlt(neu); });
      });
      auto* beschriftung = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
      beschriftung->append(*text(g->name + " " + g->version));
      auto* pfad = text(g->python, {"klein", "zweitrangig"});
      pfad->set_wrap(false);
      pfad->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
      beschriftung->append(*pfad);
      zeile->append(*schalter);
      zeile->append(*beschriftung);
      box->append(*zeile);
    } else if (!t_.suchtPython() && !t_.ohneSuche()) {
      auto* zeile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
      auto* minus = symbol("minus.circle");
      minus->add_css_class("drittrangig");
      zeile->append(*minus);
      auto* name = text(tempo_texte::nichtGefunden(art), {"zweitrangig"});
      name->set_hexpand(true);
      zeile->append(*name);
      // The install line works for the interpreter it names: where pip may not install into the person's
      // python3, it makes an environment of the package.
      auto* pip = text(t_.pipGesperrt() ? tempo_texte::umgebungZeile(art) : tempo_texte::pipZeile(art),
                       {"klein", "zweitrangig", "monospace"});
      pip->set_selectable(true);
      pip->set_wrap(false);
      zeile->append(*pip);
      box->append(*zeile);
    }
  }
  // Which interpreters were asked: a competitor installed in another environment is told from one missing.
  if (!t_.suchtPython() && t_.gefragt() && t_.gefunden().size() < Gegner::arten().size()) {
    // Shown only when fewer competitors were found than there are kinds; with all of them found
    // there is nothing to explain.
    if (t_.pipGesperrt()) box->append(*text(tempo_texte::pipGesperrt(*t_.pipGesperrt()), {"klein", "zweitrangig"}));
    box->append(*text(tempo_texte::gefragt(*t_.gefragt()), {"klein", "zweitrangig"}));
  }
  auto* knoepfe = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* suchen = Gtk::make_managed<Gtk::Button>("Erneut suchen");
  suchen->signal_clicked().connect([this] { t_.suchen(); });
  auto* waehlen = Gtk::make_managed<Gtk::Button>("Umgebung wählen …");
  waehlen->signal_clicked().connect([this] { t_.pythonWaehlen(); });
  // Both buttons are off during a search, so a second one cannot be started from here; the signal
  // at its end rebuilds them switched on.
  suchen->set_sensitive(!t_.suchtPython());
  waehlen->set_sensitive(!t_.suchtPython());
  auto* nichts = text("Die App installiert nichts.", {"klein", "zweitrangig"});
  nichts->set_hexpand(true);
  nichts->set_xalign(1);
  knoepfe->append(*suchen);
  knoepfe->append(*waehlen);
  knoepfe->append(*nichts);
  box->append(*knoepfe);
  andere->set_child(*box);
  einstellungen_.append(*andere);
}

// Runs at each progress step, so it only shows, hides and fills widgets that already exist. Either
// the start button is visible or the bar, the step text and the cancel button are.
void TempoAnsicht::aktionAufbauen() {
  const bool laeuft = t_.laeuft();
  fortschritt_.set_visible(laeuft);
  schritt_.set_visible(laeuft);
  abbrechen_.set_visible(laeuft);
  start_.set_visible(!laeuft);
  start_.set_sensitive(!t_.suchtPython());
  // At least 1, so a total of 0 gives 0 / 1 = 0 instead of a division by zero. The division is
  // done in double: 3 of 12 steps are 0.25, where integers would give 0. The clamp keeps a count
  // above the total, such as 13 of 12, at a full bar.
  const double gesamt = static_cast<double>(std::max<int64_t>(t_.gesamt(), 1));
  fortschritt_.set_fraction(std::clamp(static_cast<double>(t_.erledigt()) / gesamt, 0.0, 1.0));
  schritt_.set_text(t_.schritt());
}

void TempoAnsicht::meldungAufbauen() {
  meldungText_->set_text(t_.meldung().value_or(""));
  meldung_.set_visible(t_.meldung().has_value());
}

void TempoAnsicht::ergebnisAufbauen() {
  // A run's live race stays while the run goes on; the result follows the shown report.
  if (t_.laeuft() && rennbahn_) return;
  // Reached when a run starts, when it ends and when the report changes between runs. Emptying the
  // box destroys the old race or result, so both pointers are cleared right after it; a scroll
  // still under way finds rennbahn_ null and ends itself.
  leeren(unten_);
  rennbahn_ = nullptr;
  ergebnis_ = nullptr;
  // Forgotten with the old content, so that the first case of the next run counts as a first one
  // again.
  gerollt_.reset();
  if (t_.laeuft()) {
    rennbahn_ = Gtk::make_managed<LiveRennbahn>(t_);
    unten_.append(*rennbahn_);
  } else if (t_.bericht()) {
    ergebnis_ = Gtk::make_managed<TempoErgebnis>(t_, *t_.bericht());
    unten_.append(*ergebnis_);
  }
}

// When the case being measured changes, its block is centred, eased in and out over 0.3 s.
void TempoAnsicht::zumFallRollen() {
  if (!rennbahn_ || !t_.laufend()) return;
  const std::string fall = t_.laufend()->fall;
  // The signal may come repeatedly for the same case; only a new name starts a scroll.
  if (gerollt_ == fall) return;
  const bool erstes = !gerollt_.has_value();
  gerollt_ = fall;
  // The first case of a run is only remembered, and the view stays where it is.
  if (erstes) return;
  // The new block is laid out at the next frame; the scroll starts there.
  if (rollen_) remove_tick_callback(rollen_);
  // Start time and start position are shared between the frames of one scroll. They are filled in
  // on the first frame, so a late frame does not shorten the movement.
  auto anfang = std::make_shared<std::optional<std::pair<gint64, double>>>();
  rollen_ = add_tick_callback([this, fall, anfang](const Glib::RefPtr<Gdk::FrameClock>& uhr) {
    Gtk::Widget* block = rennbahn_ ? rennbahn_->block(fall) : nullptr;
    auto adj = get_vadjustment();
    if (!block || !adj) {
      rollen_ = 0;
      return false;
    }
    double x = 0, y = 0;
    if (!block->translate_coordinates(inhalt_, 0, 0, x, y)) {
      rollen_ = 0;
      return false;
    }
    // The target is worked out anew in each frame, as the layout may still change. A block at 900,
    // 100 high, in a page of 600 gives 900 + 50 - 300 = 650; with content of 1200 the last
    // position is 600, so it stops there. The inner maximum matters when the content is shorter
    // than the page: the upper bound would fall below the lower one, which std::clamp does not
    // allow.
    const double ziel = std::clamp(y + block->get_height() / 2.0 - adj->get_page_size() / 2.0, adj->get_lower(),
                                   std::max(adj->get_lower(), adj->get_upper() - adj->get_page_size()));
    if (!*anfang) *anfang = std::make_pair(uhr->get_frame_time(), adj->get_value());
    // 300000 microseconds are the 0.3 s. The two parabolas meet at s = 0.5 with 0.5: a quarter of
    // the time gives 0.125 of the way, three quarters give 0.875.
    const double s = std::min(1.0, static_cast<double>(uhr->get_frame_time() - (*anfang)->first) / 300000.0);
    const double weich = s < 0.5 ? 2 * s * s : 1 - 2 * (1 - s) * (1 - s);
    adj->set_value((*anfang)->second + (ziel - (*anfang)->second) * weich);
    if (s < 1) return true;
    // Returning false removes the callback, so its number is cleared first; a later
    // remove_tick_callback must not be given one that has ended.
    rollen_ = 0;
    return false;
  });
}
