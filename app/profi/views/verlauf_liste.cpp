/*
 * Keeps a sidebar list of runs in step with the model and turns clicks, keys and menu choices into
 * calls on it. Changes of the history rebuild all rows through neu, and changes of the selection
 * arrive in auswahlZeigen. In the other direction the selection handler passes on only what the
 * user did. Two flags make that distinction: setzt_ marks changes made by this class, nutzer_
 * those that follow from a click or key being handled. Deleting only hands ids to m_.vormerken;
 * the note at the foot follows the model's own signal.
 */
#include "profi/views/verlauf_liste.h"

#include <giomm/menu.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>

#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"
#include "profi/views/verlauf_modell.h"
#include "profi/zahlform.h"

// The texts are fixed when the row is built; a changed run gets a new row through
// VerlaufListe::neu.
VerlaufZeile::VerlaufZeile(const plattform::Uuid& id, const std::string& titel, const std::string& zeile2,
                           const std::string& datum)
    : id_(id), titel_(titel), zeile2_(zeile2), datum_(datum) {
  for (Gtk::Label* l : {&titel_, &zeile2_, &datum_}) {
    l->set_xalign(0);
    l->set_halign(Gtk::Align::START);
    spalte_.append(*l);
  }
  // The title keeps one line (its whole text is the row's tooltip); the second line wraps rather than cut
  // the method.
  titel_.set_ellipsize(Pango::EllipsizeMode::END);
  titel_.set_single_line_mode(true);
  zeile2_.set_wrap(true);
  zeile2_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  zeile2_.set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);
  set_tooltip_text(titel + "\n" + zeile2 + "\n" + datum);
  zeile2_.add_css_class("dim-label");
  zeile2_.add_css_class("profi-klein");
  datum_.set_wrap(true);
  datum_.add_css_class("dim-label");
  datum_.add_css_class("profi-kleiner");
  spalte_.set_margin_top(4);
  spalte_.set_margin_bottom(4);
  set_child(spalte_);
  ansicht_stil::beschriften(*this, titel + ", " + zeile2 + ", " + datum);
}

// Returns the whole title even where the label shows it shortened.
std::string VerlaufZeile::texte() const {
  return titel_.get_text() + "\n" + zeile2_.get_text() + "\n" + datum_.get_text();
}

VerlaufListe::VerlaufListe(Profi& m) : Gtk::Box(Gtk::Orientation::VERTICAL, 0), m_(m) {
  kopf_.set_xalign(0);
  kopf_.add_css_class("heading");
  kopf_.add_css_class("dim-label");
  kopf_.set_margin_start(12);
  kopf_.set_margin_top(8);
  kopf_.set_margin_bottom(4);
  append(kopf_);

  liste_.add_css_class("navigation-sidebar");
  liste_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  // With activation on a single click, merely selecting a run would load it into the editor.
  liste_.set_activate_on_single_click(false);
  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name("document-open-recent-symbolic");
  symbol->set_pixel_size(40);
  symbol->add_css_class("dim-label");
  auto* titel = Gtk::make_managed<Gtk::Label>("Noch keine Läufe");
  titel->add_css_class("title-3");
  auto* text = Gtk::make_managed<Gtk::Label>("Jeder Lauf erscheint hier und bleibt auf diesem Rechner gespeichert.");
  text->set_wrap(true);
  text->set_justify(Gtk::Justification::CENTER);
  text->add_css_class("dim-label");
  text->set_max_width_chars(22);
  platzhalter_.append(*symbol);
  platzhalter_.append(*titel);
  platzhalter_.append(*text);
  platzhalter_.set_valign(Gtk::Align::CENTER);
  platzhalter_.set_halign(Gtk::Align::CENTER);
  platzhalter_.set_margin(12);
  liste_.set_placeholder(platzhalter_);
  rollen_.set_child(liste_);
  rollen_.set_vexpand(true);
  // Without horizontal scrolling the rows have to fit the sidebar's width, so long texts wrap or
  // are shortened.
  rollen_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(rollen_);

  aktionen_ = Gio::SimpleActionGroup::create();
  // Both actions read menueIds_ when chosen, so it has to keep the ids the menu was opened for.
  aktionen_->add_action("laden", [this] { ladenFuer(menueIds_); });
  aktionen_->add_action("loeschen", [this] {
    auto ids = menueIds_;
    if (!ids.empty()) m_.vormerken(ids);
  });
  // The group name is the prefix in "verlauf.laden" and "verlauf.loeschen", which menueOeffnen
  // puts into the menu; the two must match.
  insert_action_group("verlauf", aktionen_);
  menue_.set_parent(liste_);
  menue_.set_has_arrow(false);

  liste_.signal_selected_rows_changed().connect([this] {
    // Set while neu or auswahlZeigen changes the list. Without this check, emptying the list for a
    // rebuild could be passed to the model as a new selection.
    if (setzt_) return;
    if (!nutzer_) {
      // GTK moved the selection by itself (the list took the focus): the model's selection stands.
      Glib::signal_idle().connect_once(sigc::track_obj([this] { auswahlZeigen(); }, *this));
      return;
    }
    auto* z = dynamic_cast<VerlaufZeile*>(liste_.get_selected_row());
    // Stays empty when the user has deselected the row; the model's selection is then cleared too.
    std::optional<plattform::Uuid> id;
    if (z) id = z->id();
    nutzerAuswahl_ = id;
    if (id != m_.auswahl()) m_.setzeAuswahl(id);
  });
  // What the user does to the list: a click (before the list handles it) and the keys that move the
  // selection.
  auto klick = Gtk::GestureClick::create();
  klick->set_button(GDK_BUTTON_PRIMARY);
  klick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  klick->signal_pressed().connect([this](int, double, double) { nutzerBis(); });
  // The flag set by the press falls as soon as the main loop is idle, which may be long before the
  // button is let go, so the release sets it again.
  klick->signal_released().connect([this](int, double, double) { nutzerBis(); });
  liste_.add_controller(klick);
  auto pfeile = Gtk::EventControllerKey::create();
  pfeile->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  pfeile->signal_key_pressed().connect(
      [this](guint taste, guint, Gdk::ModifierType) {
        switch (taste) {
          case GDK_KEY_Up: case GDK_KEY_Down: case GDK_KEY_KP_Up: case GDK_KEY_KP_Down: case GDK_KEY_Home:
          case GDK_KEY_End: case GDK_KEY_Page_Up: case GDK_KEY_Page_Down: case GDK_KEY_space:
            nutzerBis();
            break;
          default: break;
        }
        // The key is not consumed: the list still has to receive it and move the selection.
        return false;
      },
      false);
  liste_.add_controller(pfeile);
  liste_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    if (auto* z = dynamic_cast<VerlaufZeile*>(row)) ladenFuer({z->id()});
  });
  auto rechts = Gtk::GestureClick::create();
  rechts->set_button(GDK_BUTTON_SECONDARY);
  // A click below the last row leaves the set empty, and menueOeffnen then shows no menu.
  rechts->signal_pressed().connect([this](int, double x, double y) {
    std::set<plattform::Uuid> ids;
    if (auto* z = zeileBei(y)) ids.insert(z->id());
    menueOeffnen(ids, x, y);
  });
  liste_.add_controller(rechts);
  auto tasten = Gtk::EventControllerKey::create();
  tasten->signal_key_pressed().connect(
      [this](guint taste, guint, Gdk::ModifierType) {
        // Delete only, and only the run the user selected here; Backspace deletes nothing.
        if (taste != GDK_KEY_Delete && taste != GDK_KEY_KP_Delete) return false;
        // A run that the model selected from elsewhere is not deleted, even though its row is
        // highlighted. The key counts as handled either way.
        if (m_.auswahl() && nutzerAuswahl_ == m_.auswahl()) m_.vormerken({*m_.auswahl()});
        return true;
      },
      false);
  liste_.add_controller(tasten);

  widerrufText_.set_xalign(0);
  widerrufText_.set_hexpand(true);
  widerrufText_.set_wrap(true);
  widerrufText_.set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);
  widerrufReihe_.append(widerrufText_);
  widerrufReihe_.append(rueckgaengig_);
  widerrufReihe_.set_margin(8);
  widerrufReihe_.add_css_class("profi-widerruf");
  widerruf_.set_child(widerrufReihe_);
  widerruf_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  append(widerruf_);
  rueckgaengig_.signal_clicked().connect([this] { m_.rueckgaengig(); });
  // The model may outlive the list: the connection ends with it.
  m_.signal_vorgemerkt_changed().connect(sigc::track_obj(
      [this] {
        const size_t n = m_.vorgemerkt().size();
        widerrufText_.set_text(n == 1 ? "Lauf gelöscht"
                                      : ganzeZahlText(static_cast<long long>(n)) + " Läufe gelöscht");
        widerruf_.set_reveal_child(n > 0);
      },
      *this));

  // Connections made with mem_fun on a widget end with the widget, as track_obj arranges for the
  // lambdas.
  m_.signal_verlauf_changed().connect(sigc::mem_fun(*this, &VerlaufListe::neu));
  m_.signal_auswahl_changed().connect(sigc::mem_fun(*this, &VerlaufListe::auswahlZeigen));
  // Fills the list with the runs the model already has; the signals report only later changes.
  neu();
}

// A popover attached with set_parent must be detached by hand before its parent goes; liste_ is
// destroyed only after this body.
VerlaufListe::~VerlaufListe() { menue_.unparent(); }

// Called by handlers in the capture phase, so the flag is already up when the list itself reacts
// to the same event.
void VerlaufListe::nutzerBis() {
  // Until this event has been handled: selection changes meanwhile are the user's.
  nutzer_ = true;
  // High priority lowers the flag ahead of the next ordinary events, so a selection change that
  // GTK makes later by itself is not taken for the user's.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { nutzer_ = false; }, *this), Glib::PRIORITY_HIGH);
}

// The height is measured in the list's own coordinates; the result is null where no row lies.
VerlaufZeile* VerlaufListe::zeileBei(double y) { return dynamic_cast<VerlaufZeile*>(liste_.get_row_at_y(int(y))); }

// Does nothing unless there is exactly one id and its run still exists; it may have gone while the
// menu was open.
void VerlaufListe::ladenFuer(const std::set<plattform::Uuid>& ids) {
  if (const Lauf* l = verlauf_modell::zuLaden(ids, m_.verlauf())) {
    Lauf kopie = *l;  // the model may replace its history while it loads
    m_.laden(kopie);
  }
}

// The point is relative to liste_, the popover's parent. The ids are stored first, because the
// actions take no argument and find their runs through menueIds_.
void VerlaufListe::menueOeffnen(const std::set<plattform::Uuid>& ids, double x, double y) {
  menueIds_ = ids;
  auto punkte = verlauf_modell::menue(ids, m_.verlauf());
  if (punkte.empty()) return;
  auto modell = Gio::Menu::create();
  for (const auto& p : punkte)
    modell->append(p.text, p.art == verlauf_modell::Punkt::Art::laden ? "verlauf.laden" : "verlauf.loeschen");
  menue_.set_menu_model(modell);
  Gdk::Rectangle stelle(int(x), int(y), 1, 1);
  menue_.set_pointing_to(stelle);
  menue_.popup();
}

void VerlaufListe::neu() {
  // Removing the selected row changes the selection, and the handler must not treat that as a
  // choice.
  setzt_ = true;
  while (auto* kind = liste_.get_row_at_index(0)) liste_.remove(*kind);
  const Zahlform& zf = Zahlform::nutzer();
  for (const Lauf& l : m_.verlauf())
    liste_.append(*Gtk::make_managed<VerlaufZeile>(l.id, l.titel, verlauf_modell::zeile2(l, zf),
                                                   verlauf_modell::datum(l.datum)));
  setzt_ = false;
  // The row widgets are all new, so the model's selection has to be looked up and shown again.
  auswahlZeigen();
}

// Carries the selection from the model to the list only. A selected id without a row leaves
// nothing selected.
void VerlaufListe::auswahlZeigen() {
  setzt_ = true;
  Gtk::ListBoxRow* treffer = nullptr;
  if (m_.auswahl()) {
    for (int i = 0; auto* row = liste_.get_row_at_index(i); ++i) {
      auto* z = dynamic_cast<VerlaufZeile*>(row);
      if (z && z->id() == *m_.auswahl()) {
        treffer = row;
        break;
      }
    }
  }
  if (treffer)
    liste_.select_row(*treffer);
  else
    liste_.unselect_all();
  // Once the model's selection differs, the user's earlier choice no longer counts, and Delete
  // does nothing until a run is picked here again.
  if (nutzerAuswahl_ != m_.auswahl()) nutzerAuswahl_.reset();
  setzt_ = false;
}
