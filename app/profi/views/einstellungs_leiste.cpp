/*
 * Builds the settings bar and binds its controls to the model. A user's change takes the model's
 * Einstellungen, replaces one field and hands the whole back, so the other settings stay as
 * stored. In the other direction neu(), connected to the model's change signal, sets the controls
 * from the stored values. Setting a control fires the same signals as the user does, so setzt_ is
 * raised meanwhile and the handlers return early.
 */
#include "profi/views/einstellungs_leiste.h"

#include <gtkmm/image.h>
#include <gtkmm/stringlist.h>

#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/einstellungen_modell.h"

namespace em = einstellungen_modell;

SchuesseUndStart::SchuesseUndStart(Profi& m) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 18), m_(m) {
  set_valign(Gtk::Align::CENTER);
  auto schuesseBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  std::vector<Glib::ustring> texte;
  for (const auto& t : em::schuesseTexte(Zahlform::nutzer())) texte.push_back(t);
  schuesse_.set_model(Gtk::StringList::create(texte));
  ansicht_stil::beschriften(schuesse_, "Schüsse");
  schuesseBox->append(schuesseText_);
  schuesseBox->append(schuesse_);
  append(*schuesseBox);

  startwert_.set_width_chars(6);
  startwert_.set_max_width_chars(6);
  startwert_.set_size_request(72, -1);
  startwert_.set_tooltip_text("Gleicher Startwert, gleiche Antworten auf diesem Rechner");
  ansicht_stil::beschriften(startwert_, "Startwert");
  startGruppe_.set_valign(Gtk::Align::CENTER);
  startGruppe_.append(startText_);
  startGruppe_.append(startwert_);
  append(startGruppe_);

  schuesse_.property_selected().signal_changed().connect([this] {
    if (setzt_) return;
    guint i = schuesse_.get_selected();
    // With nothing selected the position is GTK_INVALID_LIST_POSITION, the largest guint, so this
    // bound catches that case too. neu() sets it when the stored count is none of the choices.
    if (i >= em::kSchuesse.size()) return;
    Einstellungen e = m_.einstellungen();
    if (e.schuesse == em::kSchuesse[i]) return;
    e.schuesse = em::kSchuesse[i];
    m_.setzeEinstellungen(e);
  });
  // Every change that reads as a whole number is written at once; anything else leaves the seed alone.
  startwert_.signal_changed().connect(sigc::mem_fun(*this, &SchuesseUndStart::startwertUebernehmen));
  // Widgets are sigc::trackable, so a mem_fun slot disconnects itself when this box is destroyed
  // and the model does not call a dead object. The model is held by reference and must outlive the
  // box.
  m_.signal_einstellungen_changed().connect(sigc::mem_fun(*this, &SchuesseUndStart::neu));
  neu();
}

void SchuesseUndStart::startwertUebernehmen() {
  if (setzt_) return;
  auto wert = em::startwertLesen(startwert_.get_text().raw());
  // Text that is unfinished or no number, such as "-" or an empty field, leaves the stored seed as
  // it was.
  if (!wert) return;
  Einstellungen e = m_.einstellungen();
  if (e.startwert == *wert) return;
  e.startwert = *wert;
  // If the model signals its change during this call, neu() of this object returns at once and the
  // entry is not touched while the user types. The field in the other arrangement has its own flag
  // and still follows.
  setzt_ = true;
  m_.setzeEinstellungen(e);
  setzt_ = false;
}

void SchuesseUndStart::neu() {
  if (setzt_) return;
  setzt_ = true;
  auto stelle = em::schuesseStelle(m_.einstellungen().schuesse);
  // A stored count outside the choices, say 5000, shows as no selection rather than as a wrong
  // one.
  schuesse_.set_selected(stelle ? static_cast<guint>(*stelle) : GTK_INVALID_LIST_POSITION);
  // The field keeps what the user typed while it still reads as the stored seed ("+5", " 5").
  auto getippt = em::startwertLesen(startwert_.get_text().raw());
  // An empty or unreadable field is overwritten as well. That fills the entry on construction, and
  // it means a half-typed "-" lasts only until the next change of the settings arrives.
  if (!getippt || *getippt != m_.einstellungen().startwert)
    startwert_.set_text(em::startwertText(m_.einstellungen().startwert));
  setzt_ = false;
}

GenauUndGeraet::GenauUndGeraet(Profi& m) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 18), m_(m) {
  set_valign(Gtk::Align::CENTER);
  auto genauBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  genauGruppe_.add_css_class("linked");
  // Grouping makes the two buttons exclusive: activating one releases the other.
  einfach_.set_group(exakt_);
  genauGruppe_.append(exakt_);
  genauGruppe_.append(einfach_);
  ansicht_stil::beschriften(genauGruppe_, "Genauigkeit");
  genauBox->append(genauText_);
  genauBox->append(genauGruppe_);
  append(*genauBox);

  auto geraetBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  std::vector<Glib::ustring> texte;
  for (const auto& w : em::kGeraet) texte.push_back(w.text);
  geraet_.set_model(Gtk::StringList::create(texte));
  ansicht_stil::beschriften(geraet_, "Gerät");
  geraetBox->append(geraetText_);
  geraetBox->append(geraet_);
  append(*geraetBox);

  for (size_t i = 0; i < em::kGenau.size(); ++i) {
    genau(i).signal_toggled().connect([this, i] {
      // A switch fires toggled on both buttons, the released one and the pressed one; only the one
      // now active may write.
      if (setzt_ || !genau(i).get_active()) return;
      Einstellungen e = m_.einstellungen();
      if (e.genau == em::kGenau[i].wert) return;
      e.genau = em::kGenau[i].wert;
      m_.setzeEinstellungen(e);
    });
  }
  geraet_.property_selected().signal_changed().connect([this] {
    if (setzt_) return;
    guint i = geraet_.get_selected();
    if (i >= em::kGeraet.size()) return;
    Einstellungen e = m_.einstellungen();
    if (e.geraet == em::kGeraet[i].wert) return;
    e.geraet = em::kGeraet[i].wert;
    m_.setzeEinstellungen(e);
  });
  m_.signal_einstellungen_changed().connect(sigc::mem_fun(*this, &GenauUndGeraet::neu));
  neu();
}

void GenauUndGeraet::neu() {
  setzt_ = true;
  auto g = em::stelle(em::kGenau, m_.einstellungen().genau);
  // The positions 0 and 1 are those of kGenau and must agree with genau(i), which gives exakt_ for
  // 0 and einfach_ otherwise.
  exakt_.set_active(g && *g == 0);
  einfach_.set_active(g && *g == 1);
  auto d = em::stelle(em::kGeraet, m_.einstellungen().geraet);
  geraet_.set_selected(d ? static_cast<guint>(*d) : GTK_INVALID_LIST_POSITION);
  setzt_ = false;
}

EinstellungsLeiste::EinstellungsLeiste(Profi& m) : Gtk::Box(Gtk::Orientation::VERTICAL, 10), m_(m) {
  set_margin(12);
  // One row: shots, seed, precision, device; two rows: shots and seed above precision and device.
  auto einzeilig = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 18);
  einzeilig->set_valign(Gtk::Align::CENTER);
  einzeilig->append(*Gtk::make_managed<SchuesseUndStart>(m));
  einzeilig->append(*Gtk::make_managed<GenauUndGeraet>(m));
  auto zweizeilig = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  zweizeilig->set_halign(Gtk::Align::START);
  // A widget can have only one parent, so the second arrangement needs its own instances. The two
  // sets stay in step through the model, not through each other.
  auto oben = Gtk::make_managed<SchuesseUndStart>(m);
  auto unten = Gtk::make_managed<GenauUndGeraet>(m);
  oben->set_halign(Gtk::Align::START);
  unten->set_halign(Gtk::Align::START);
  zweizeilig->append(*oben);
  zweizeilig->append(*unten);
  einzeilig->set_halign(Gtk::Align::START);
  reihe_.anfuegen(*einzeilig);
  reihe_.anfuegen(*zweizeilig);
  append(reihe_);

  status_.set_valign(Gtk::Align::CENTER);
  balken_.set_size_request(260, -1);
  abbrechen_.set_tooltip_text("Abbrechen (Strg+.)");
  abbrechen_.signal_clicked().connect([this] { m_.abbrechen(); });
  hinweis_.add_css_class("dim-label");
  hinweis_.add_css_class("profi-klein");
  hinweis_.set_wrap(true);
  hinweis_.set_xalign(0);
  hinweis_.set_hexpand(false);
  // The empty box takes the spare width and so keeps "Rechnen" at the far end, whether the hint or
  // the progress bar stands before it.
  luecke_.set_hexpand(true);
  auto rechnenInhalt = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* abspielen = Gtk::make_managed<Gtk::Image>();
  abspielen->set_from_icon_name("media-playback-start-symbolic");
  rechnenInhalt->append(*abspielen);
  rechnenInhalt->append(*Gtk::make_managed<Gtk::Label>("Rechnen"));
  rechnen_.set_child(*rechnenInhalt);
  rechnen_.add_css_class("suggested-action");
  rechnen_.set_tooltip_text("Auf diesem Rechner rechnen (Strg+R)");
  ansicht_stil::beschriften(rechnen_, "Programm rechnen");
  rechnen_.signal_clicked().connect([this] { m_.rechnen(); });
  status_.append(balken_);
  status_.append(abbrechen_);
  status_.append(hinweis_);
  status_.append(luecke_);
  status_.append(rechnen_);
  append(status_);
  m_.signal_laeuft_changed().connect(sigc::mem_fun(*this, &EinstellungsLeiste::neu));
  neu();
}

// Progress bar and cancel button take turns with the hint, so the row shows either the running
// computation or the note. Only starting another run is blocked; the setting controls are not
// touched here.
void EinstellungsLeiste::neu() {
  bool laeuft = m_.laeuft();
  balken_.set_visible(laeuft);
  abbrechen_.set_visible(laeuft);
  hinweis_.set_visible(!laeuft);
  rechnen_.set_sensitive(!laeuft);
}
