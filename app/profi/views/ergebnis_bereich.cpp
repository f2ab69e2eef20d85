/*
 * Builds the result pane once in aufbauen() and brings it up to date in auffrischen(), which is
 * connected to four signals of the model. Each refresh chooses one of the three children of the
 * stack from whether a run is selected and whether a computation runs. With a run it also fills
 * the header, creates the chosen page if it is not there yet and hands it a copy of the run. A
 * choice in either picker goes through setzeSeite(), which stores the page, aligns both pickers
 * and refreshes. Loading into the editor, exporting and dismissing a message are passed to the
 * model.
 */
#include "profi/views/ergebnis_bereich.h"

#include <giomm/menu.h>
#include <gtkmm/separator.h>
#include <gtkmm/stringlist.h>

#include "plattform/symbole.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/fortschritts_balken.h"
#include "profi/views/seite_erwartung.h"
#include "profi/views/seite_haeufig.h"
#include "profi/views/seite_vergleich.h"
#include "profi/views/seite_weg.h"
#include "profi/views/seite_zustand.h"

namespace profi::ansicht {
namespace {

std::string icon(std::string_view symbol) { return std::string(plattform::iconFuer(symbol)); }

// An image of a symbol of the icon theme (Gtk::Image's string constructor reads a file).
Gtk::Image* symbolBild(std::string_view symbol) {
  auto* bild = Gtk::make_managed<Gtk::Image>();
  bild->set_from_icon_name(icon(symbol));
  return bild;
}

Gtk::Label* dimLabel(const std::string& text) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->add_css_class("dim-label");
  return l;
}

}  // namespace

ErgebnisBereich::ErgebnisBereich() : ErgebnisBereich(Profi::shared()) {}

ErgebnisBereich::ErgebnisBereich(Profi& m) : Gtk::Box(Gtk::Orientation::VERTICAL), m_(m) {
  ansicht_stil::laden(*this);
  // The widgets come before the first refresh, because auffrischen() switches to stack children by
  // names that are registered only in aufbauen().
  aufbauen();
  m_.signal_gewaehlt_changed().connect(sigc::mem_fun(*this, &ErgebnisBereich::auffrischen));
  m_.signal_verlauf_changed().connect(sigc::mem_fun(*this, &ErgebnisBereich::auffrischen));
  m_.signal_laeuft_changed().connect(sigc::mem_fun(*this, &ErgebnisBereich::auffrischen));
  m_.signal_ergebnisMeldung_changed().connect(sigc::mem_fun(*this, &ErgebnisBereich::auffrischen));
  // The signals report later changes only, so the present state is read once here.
  auffrischen();
}

void ErgebnisBereich::aufbauen() {
  gesichter_.set_vexpand(true);
  gesichter_.set_hexpand(true);
  append(gesichter_);

  // 1. Header.
  kopf_.set_margin(14);
  titel_.set_xalign(0);
  titel_.set_single_line_mode(true);
  titel_.set_ellipsize(Pango::EllipsizeMode::END);
  titel_.add_css_class("profi-titel");
  zusammenfassung_.set_xalign(0);
  zusammenfassung_.set_wrap(true);
  zusammenfassung_.add_css_class("profi-callout");
  zusammenfassung_.add_css_class("dim-label");
  kopfTexte_.append(titel_);
  kopfTexte_.append(zusammenfassung_);
  kopfTexte_.set_hexpand(true);
  kopfTexte_.set_valign(Gtk::Align::CENTER);
  kopf_.append(kopfTexte_);

  zumEditor_.set_icon_name(icon("square.and.pencil"));
  zumEditor_.set_tooltip_text("Programm und Einstellungen in den Editor laden");
  ansicht_stil::beschriften(zumEditor_, "In den Editor");
  zumEditor_.set_valign(Gtk::Align::CENTER);
  zumEditor_.signal_clicked().connect([this] {
    if (const Lauf* lauf = m_.gewaehlt()) {
      // The pointer refers to the model's own run. The copy stays valid even if laden() changes
      // the runs or the selection.
      const Lauf kopie = *lauf;
      m_.laden(kopie);
    }
  });
  kopf_.append(zumEditor_);

  aktionen_ = Gio::SimpleActionGroup::create();
  // The menu's entries name their export by its place in kAusgaben.
  aktionen_->add_action_with_parameter("ausgeben", Glib::VARIANT_TYPE_INT32, [this](const Glib::VariantBase& wert) {
    const gint32 i = Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(wert).get();
    // The index arrives as a signed number, so both ends are checked before it is used; a value
    // outside the table does nothing.
    if (i >= 0 && static_cast<size_t>(i) < ergebnis::kAusgaben.size()) ausgeben(ergebnis::kAusgaben[static_cast<size_t>(i)].art);
  });
  // The prefix given here and the action's name together form "ergebnis.ausgeben", the name the
  // menu entries use. If one changes, the other must follow, or the entries find no action.
  insert_action_group("ergebnis", aktionen_);
  auto menue = Gio::Menu::create();
  for (size_t i = 0; i < ergebnis::kAusgaben.size(); ++i) {
    auto eintrag = Gio::MenuItem::create(std::string(ergebnis::kAusgaben[i].titel), "");
    // The target is the entry's index as a 32-bit integer, the parameter type the action was
    // declared with; the two types must agree for the entry to work.
    eintrag->set_action_and_target("ergebnis.ausgeben", Glib::Variant<gint32>::create(static_cast<gint32>(i)));
    menue->append_item(eintrag);
  }
  ausgabe_.set_menu_model(menue);
  auto* ausgabeInhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  ausgabeInhalt->append(*symbolBild("square.and.arrow.up"));
  ausgabeInhalt->append(*Gtk::make_managed<Gtk::Label>("Ausgeben"));
  ausgabe_.set_child(*ausgabeInhalt);
  ausgabe_.set_tooltip_text("Ergebnis als JSON, CSV oder NumPy-Datei sichern");
  ausgabe_.set_valign(Gtk::Align::CENTER);
  kopf_.append(ausgabe_);
  mitLauf_.append(kopf_);

  // 2. While a computation runs.
  laufReihe_.set_margin_start(14);
  laufReihe_.set_margin_end(14);
  laufReihe_.set_margin_bottom(8);
  laufReihe_.append(laufSpinner_);
  laufReihe_.append(*dimLabel("Rechnet …"));
  auto* laufBalken = Gtk::make_managed<FortschrittsBalken>();
  laufBalken->set_hexpand(true);
  laufReihe_.append(*laufBalken);
  mitLauf_.append(laufReihe_);

  // 3. The model's last failure.
  meldungReihe_.set_margin_start(14);
  meldungReihe_.set_margin_end(14);
  meldungReihe_.set_margin_bottom(8);
  meldungReihe_.add_css_class("profi-banner");
  meldungReihe_.add_css_class("fehler");
  auto* zeichen = symbolBild("exclamationmark.triangle.fill");
  zeichen->add_css_class("fehler");
  zeichen->set_valign(Gtk::Align::START);
  meldungReihe_.append(*zeichen);
  meldung_.set_xalign(0);
  meldung_.set_wrap(true);
  meldung_.set_selectable(true);
  meldung_.set_hexpand(true);
  meldungReihe_.append(meldung_);
  auto* schliessen = Gtk::make_managed<Gtk::Button>();
  schliessen->set_icon_name(icon("xmark"));
  schliessen->add_css_class("flat");
  schliessen->set_valign(Gtk::Align::START);
  ansicht_stil::beschriften(*schliessen, "Meldung schließen");
  // The message is cleared in the model instead of hiding the row, since auffrischen() derives the
  // row's visibility from the model and would show it again.
  schliessen->signal_clicked().connect([this] { m_.setzeErgebnisMeldung(std::nullopt); });
  meldungReihe_.append(*schliessen);
  mitLauf_.append(meldungReihe_);

  // 4. The page picker: linked toggle buttons when they fit, else a drop-down.
  knoepfe_.add_css_class("linked");
  std::vector<Glib::ustring> titel;
  for (size_t i = 0; i < ergebnis::kSeiten.size(); ++i) {
    Gtk::ToggleButton& k = seitenKnoepfe_[i];
    k.set_label(std::string(ergebnis::kSeiten[i].titel));
    // All later buttons join the group of the first, so activating one releases the one before.
    if (i > 0) k.set_group(seitenKnoepfe_[0]);
    k.signal_toggled().connect([this, i] {
      // toggled also fires for the button being released, which get_active() filters out.
      // setztWahl_ filters out the changes auswahlZeigen() makes, which would otherwise lead back
      // into setzeSeite().
      if (!setztWahl_ && seitenKnoepfe_[i].get_active()) setzeSeite(ergebnis::kSeiten[i].seite);
    });
    knoepfe_.append(k);
    titel.push_back(std::string(ergebnis::kSeiten[i].titel));
  }
  knoepfe_.set_halign(Gtk::Align::START);
  liste_.set_model(Gtk::StringList::create(titel));
  liste_.set_halign(Gtk::Align::START);
  liste_.property_selected().signal_changed().connect([this] {
    const guint i = liste_.get_selected();
    // The list uses the same positions as the buttons. No selection is reported as the largest
    // guint and fails the bound.
    if (!setztWahl_ && i < ergebnis::kSeiten.size()) setzeSeite(ergebnis::kSeiten[i].seite);
  });
  ansicht_stil::beschriften(knoepfe_, "Ansicht");
  ansicht_stil::beschriften(liste_, "Ansicht");
  wahl_.anfuegen(knoepfe_);
  wahl_.anfuegen(liste_);
  wahl_.set_margin_start(14);
  wahl_.set_margin_end(14);
  mitLauf_.append(wahl_);

  // 5. The divider, 6. the page.
  auto* linie = Gtk::make_managed<Gtk::Separator>();
  linie->set_margin_top(10);
  mitLauf_.append(*linie);
  seitenPlatz_.set_vexpand(true);
  seitenPlatz_.set_hexpand(true);
  // A page wider than the pane scrolls inside it: choosing a page never moves the pane's divider.
  seitenRollen_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
  // With NEVER in the vertical direction the page's height request passes through to the pane, so
  // scrolling up and down is left to the page itself.
  seitenRollen_.set_child(seitenPlatz_);
  seitenRollen_.set_vexpand(true);
  seitenRollen_.set_hexpand(true);
  mitLauf_.append(seitenRollen_);
  // The names "lauf", "rechnet" and "leer" are the ones auffrischen() passes to
  // set_visible_child(); they must change together.
  gesichter_.add(mitLauf_, "lauf");

  // No run while a computation runs.
  rechnet_.set_valign(Gtk::Align::CENTER);
  rechnet_.set_halign(Gtk::Align::CENTER);
  rechnetSpinner_.set_size_request(32, 32);
  ansicht_stil::beschriften(rechnetSpinner_, std::string(ergebnis::kRechnetOhneLauf));
  rechnet_.append(rechnetSpinner_);
  rechnet_.append(*Gtk::make_managed<Gtk::Label>(std::string(ergebnis::kRechnetOhneLauf)));
  auto* rechnetBalken = Gtk::make_managed<FortschrittsBalken>();
  rechnetBalken->set_size_request(240, -1);
  rechnetBalken->set_halign(Gtk::Align::CENTER);
  rechnet_.append(*rechnetBalken);
  gesichter_.add(rechnet_, "rechnet");

  // Nothing at all.
  leer_.set_valign(Gtk::Align::CENTER);
  leer_.set_halign(Gtk::Align::CENTER);
  leer_.set_margin(24);
  auto* bild = symbolBild("function");
  bild->set_pixel_size(48);
  bild->add_css_class("dim-label");
  leer_.append(*bild);
  auto* leerTitel = Gtk::make_managed<Gtk::Label>(std::string(ergebnis::kLeerTitel));
  leerTitel->add_css_class("profi-titel");
  leer_.append(*leerTitel);
  auto* leerText = dimLabel(std::string(ergebnis::kLeerText));
  leerText->set_wrap(true);
  leerText->set_justify(Gtk::Justification::CENTER);
  leerText->set_max_width_chars(40);
  leer_.append(*leerText);
  gesichter_.add(leer_, "leer");

  // Marks the initial page in both pickers, which have no link to seite_ of their own.
  auswahlZeigen();
}

// The page is stored first because both calls after it read seite_. Choosing the page already
// shown keeps its widget and merely hands it the run again.
void ErgebnisBereich::setzeSeite(ergebnis::Seite seite) {
  seite_ = seite;
  auswahlZeigen();
  auffrischen();
}

void ErgebnisBereich::auswahlZeigen() {
  const ergebnis::Seite art = seite_;
  // The setters below emit their signals before they return, so the flag has to cover just this
  // loop. Buttons and list are both set, as either may be the one on display.
  setztWahl_ = true;
  for (size_t i = 0; i < ergebnis::kSeiten.size(); ++i) {
    if (ergebnis::kSeiten[i].seite != art) continue;
    seitenKnoepfe_[i].set_active(true);
    liste_.set_selected(static_cast<guint>(i));
  }
  setztWahl_ = false;
}

void ErgebnisBereich::auffrischen() {
  const Lauf* lauf = m_.gewaehlt();
  const bool laeuft = m_.laeuft();
  gesicht_ = ergebnis::gesicht(lauf != nullptr, laeuft);
  // Each spinner turns only while its own part of the stack is shown. This one also needs a
  // running computation, because a selected run can be viewed when nothing is being computed.
  laufSpinner_.set_spinning(laeuft && gesicht_ == ergebnis::Gesicht::lauf);
  rechnetSpinner_.set_spinning(gesicht_ == ergebnis::Gesicht::rechnet);
  switch (gesicht_) {
    case ergebnis::Gesicht::lauf:
      gesichter_.set_visible_child("lauf");
      break;
    case ergebnis::Gesicht::rechnet:
      gesichter_.set_visible_child("rechnet");
      break;
    case ergebnis::Gesicht::leer:
      gesichter_.set_visible_child("leer");
      break;
  }
  const ergebnis::Seite art = seite_;
  // A page's own state ends with a change of page or a moment without a run.
  if (ansicht_ && (!lauf || art != ansichtArt_)) {
    // The page is a managed widget, so taking it out of its parent destroys it. The pointer must
    // be cleared straight away: it also decides below whether a new page is built.
    seitenPlatz_.remove(*ansicht_);
    ansicht_ = nullptr;
  }
  // Without a run the header keeps its old texts, which do no harm as the stack shows another
  // child by now.
  if (!lauf) return;

  titel_.set_text(lauf->titel);
  zusammenfassung_.set_text(ergebnis::zusammenfassung(*lauf, Zahlform::nutzer()));
  ausgabe_.set_sensitive(!laeuft);
  laufReihe_.set_visible(laeuft);
  meldungReihe_.set_visible(m_.ergebnisMeldung().has_value());
  meldung_.set_text(m_.ergebnisMeldung().value_or(""));

  // Reached with a null pointer on the first run, after a change of page or after a moment without
  // a run. Otherwise the existing page goes on to zeige() and keeps its own state.
  if (!ansicht_) {
    switch (art) {
      case ergebnis::Seite::haeufig:
        ansicht_ = Gtk::make_managed<HaeufigkeitsAnsicht>();
        break;
      case ergebnis::Seite::erwartung:
        ansicht_ = Gtk::make_managed<ErwartungsAnsicht>(m_);
        break;
      case ergebnis::Seite::zustand:
        ansicht_ = Gtk::make_managed<ZustandsAnsicht>(m_);
        break;
      case ergebnis::Seite::weg:
        ansicht_ = Gtk::make_managed<WegAnsicht>();
        break;
      case ergebnis::Seite::vergleich:
        ansicht_ = Gtk::make_managed<VergleichsAnsicht>(m_);
        break;
    }
    // Records which page ansicht_ is. The next refresh compares it with seite_ to tell a change of
    // page from mere new data, so it must be set whenever a page is created.
    ansichtArt_ = art;
    ansicht_->set_vexpand(true);
    seitenPlatz_.append(*ansicht_);
    ansicht_stil::knoepfeBeschriften(*ansicht_);
  }
  // The model's current copy: the page may hold on to it while the model changes its list.
  const Lauf kopie = *lauf;
  ansicht_->zeige(kopie);
}

void ErgebnisBereich::ausgeben(Ausgabeart art) {
  // auffrischen() disables the menu button during a computation, but the action itself stays
  // enabled, so the condition is tested here too. As with loading, the model receives a copy and
  // not its own run.
  if (const Lauf* lauf = m_.gewaehlt(); lauf && !m_.laeuft()) {
    const Lauf kopie = *lauf;
    m_.ausgeben(kopie, art);
  }
}

}  // namespace profi::ansicht
