/*
 * Builds the middle pane and ties its widgets to the model in both directions. User input runs
 * from a widget signal to a setter of the model, and the model's change signals bring the new
 * state back to the widgets. Two things keep this circle from running on: handlers compare before
 * they write, and setzt_ is true while the title or the format buttons are set from the model.
 * Since signals tell later changes only, the constructor also shows the first state itself.
 */
#include "profi/views/editor_bereich.h"

#include <giomm/menu.h>
#include <sigc++/adaptors/track_obj.h>

#include "profi/beispiele.h"
#include "profi/profi.h"
#include "profi/views/ansicht_stil.h"

std::string umschreibenHinweis(ProgrammFormat format) {
  // The sentence names the target of the conversion, so it is the opposite of the format passed
  // in.
  return format == ProgrammFormat::qasm ? "In das Phasenhof-Format umschreiben" : "In OpenQASM umschreiben";
}

namespace {

void symbolKnopf(Gtk::Button& knopf, const char* symbol, const std::string& name) {
  knopf.set_icon_name(symbol);
  ansicht_stil::beschriften(knopf, name);
}

}  // namespace

// The reported file and title start as the model's current ones, so the first state counts as
// already reported and titelMelden stays silent until one of them differs.
EditorBereich::EditorBereich(Profi& m, plattform::Vorgaben& vorgaben)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      m_(m),
      panel_(m, vorgaben),
      banner_(m),
      leiste_(m),
      gemeldetDatei_(m.datei()),
      gemeldetTitel_(m.titel()) {
  // Toolbar.
  leiste0_.set_margin(10);
  leiste0_.set_valign(Gtk::Align::CENTER);
  titel_.set_placeholder_text("Titel");
  titel_.set_size_request(110, -1);
  // At least 110 px, at most about 240 px.
  titel_.set_width_chars(4);
  titel_.set_max_width_chars(26);
  ansicht_stil::beschriften(titel_, "Titel");
  formate_.add_css_class("linked");
  qasm_.add_css_class("profi-knapp");
  eigen_.add_css_class("profi-knapp");
  qasm_.set_label(std::string(programm_format::name(ProgrammFormat::qasm)));
  eigen_.set_label(std::string(programm_format::name(ProgrammFormat::eigen)));
  // The group makes the two buttons exclusive: pressing one releases the other, and both then emit
  // toggled.
  eigen_.set_group(qasm_);
  formate_.append(qasm_);
  formate_.append(eigen_);
  ansicht_stil::beschriften(formate_, "Format");
  luecke_.set_hexpand(true);
  beispiele_.set_icon_name("view-list-bullet-symbolic");
  beispiele_.set_tooltip_text("Beispiele");
  ansicht_stil::beschriften(beispiele_, "Beispiele");
  auto menue = Gio::Menu::create();
  aktionen_ = Gio::SimpleActionGroup::create();
  const auto& liste = Beispiele::liste();
  // Each example gets an action named after its position, so entry 0 is "beispiel0" and its menu
  // item calls "bereich.beispiel0".
  for (size_t i = 0; i < liste.size(); ++i) {
    std::string name = "beispiel" + std::to_string(i);
    aktionen_->add_action(name, [this, i] { beispielLaden(i); });
    menue->append(liste[i].titel, "bereich." + name);
  }
  // The prefix must equal the one in the menu's action names, or the items find no action.
  insert_action_group("bereich", aktionen_);
  beispiele_.set_menu_model(menue);
  symbolKnopf(umschreiben_, "object-flip-horizontal-symbolic", "Umschreiben");
  symbolKnopf(oeffnen_, "document-open-symbolic", "Öffnen …");
  oeffnen_.set_tooltip_text("Programm öffnen (Strg+O)");
  symbolKnopf(sichern_, "document-save-symbolic", "Sichern");
  sichern_.set_tooltip_text("Programm sichern (Strg+S), sichern unter (Umschalt+Strg+S)");
  // The order here is the order on screen; the expanding gap pushes everything after it to the
  // right edge.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&titel_, &formate_, &luecke_, &beispiele_, &umschreiben_,
                                                            &oeffnen_, &sichern_})
    leiste0_.append(*w);
  append(leiste0_);
  append(trenner1_);

  // Editor above the program panel.
  editor_.set_size_request(-1, 160);
  panel_.set_size_request(-1, 130);
  teilung_.set_start_child(editor_);
  teilung_.set_end_child(panel_);
  teilung_.set_shrink_start_child(false);
  teilung_.set_shrink_end_child(false);
  teilung_.set_resize_start_child(true);
  teilung_.set_resize_end_child(true);
  teilung_.set_vexpand(true);
  // The panel starts at its ideal 260 px once the split knows its height.
  teilung_.property_max_position().signal_changed().connect([this] {
    // The maximum position changes with every new height. The flag lets only the first real height
    // set the split, so a position the user has dragged is not overwritten later.
    if (teilungGesetzt_ || teilung_.get_height() <= 0) return;
    teilungGesetzt_ = true;
    // The position is the editor's height: a split of 700 px gives 440, leaving 260 for the panel,
    // while 400 px would give 140 and is raised to the editor's minimum of 160.
    teilung_.set_position(std::max(160, teilung_.get_height() - 260));
  });
  append(teilung_);
  append(banner_);
  append(trenner2_);
  append(leiste_);

  // Bindings.
  titel_.signal_changed().connect([this] {
    if (setzt_) return;
    std::string t = titel_.get_text();
    if (t != m_.titel()) m_.setzeTitel(t);
  });
  for (ProgrammFormat f : programm_format::alle) {
    formatKnopf(f).signal_toggled().connect([this, f] {
      // A format change toggles two buttons; the check for the active one drops the signal of the
      // button being released, so the model is set once.
      if (setzt_ || !formatKnopf(f).get_active() || m_.format() == f) return;
      m_.setzeFormat(f);
    });
  }
  umschreiben_.signal_clicked().connect([this] { m_.umschreiben(); });
  oeffnen_.signal_clicked().connect([this] { m_.oeffnen(); });
  sichern_.signal_clicked().connect([this] { m_.programmSichern(false); });
  editor_.beiAenderung = [this](const std::string& text) {
    if (text != m_.text()) m_.setzeText(text);
    // The error line belongs to the text before the edit, so a change by the user removes the
    // mark.
    if (m_.fehlerZeile()) m_.setzeFehlerZeile(std::nullopt);
  };
  editor_.beiDatei = [this](const std::string& pfad) { m_.oeffnen(std::filesystem::path(pfad)); };
  editor_.setzeText(m_.text());
  // The first text is no step the user could undo.
  gtk_text_buffer_set_enable_undo(GTK_TEXT_BUFFER(editor_.puffer()), FALSE);
  // Switching undo off empties the history, and switching it on starts a new one from the present
  // text.
  gtk_text_buffer_set_enable_undo(GTK_TEXT_BUFFER(editor_.puffer()), TRUE);
  editor_.setzeFehlerZeile(m_.fehlerZeile());

  m_.signal_text_changed().connect([this] { editor_.setzeText(m_.text()); });
  // After the deletion of the stored data nothing deleted comes back by undo or redo, in the text or the
  // title.
  m_.signal_vergessen().connect(sigc::track_obj(
      [this] {
        editor_.verlaufVergessen();
        // As in the editor, off and on again drops the entry's history and keeps its text.
        titel_.set_enable_undo(false);
        titel_.set_enable_undo(true);
      },
      *this));
  m_.signal_fehlerZeile_changed().connect([this] { editor_.setzeFehlerZeile(m_.fehlerZeile()); });
  m_.signal_format_changed().connect(sigc::mem_fun(*this, &EditorBereich::formatZeigen));
  m_.signal_titel_changed().connect(sigc::mem_fun(*this, &EditorBereich::titelZeigen));
  // Connected after titelZeigen, so the entry already shows the new title when the outside is
  // told.
  m_.signal_titel_changed().connect(sigc::mem_fun(*this, &EditorBereich::titelMelden));
  m_.signal_datei_changed().connect(sigc::mem_fun(*this, &EditorBereich::titelMelden));
  formatZeigen();
  titelZeigen();
}

void EditorBereich::beispielLaden(size_t stelle) {
  const auto& liste = Beispiele::liste();
  // The menu gives valid positions only, but the method is public; a position past the end is
  // ignored.
  if (stelle >= liste.size()) return;
  Beispiel b = liste[stelle];
  m_.setzen(b.text, b.format, b.titel, std::nullopt);
}

void EditorBereich::formatZeigen() {
  // set_active emits toggled at once, so the flag must enclose both calls for the handlers to take
  // them as no user input.
  setzt_ = true;
  qasm_.set_active(m_.format() == ProgrammFormat::qasm);
  eigen_.set_active(m_.format() == ProgrammFormat::eigen);
  setzt_ = false;
  std::string hinweis = umschreibenHinweis(m_.format());
  umschreiben_.set_tooltip_text(hinweis);
  ansicht_stil::beschriften(umschreiben_, hinweis);
}

void EditorBereich::titelZeigen() {
  // While the user types, the model's signal comes back here with the text the entry already has.
  // Setting it again would disturb the cursor.
  if (titel_.get_text().raw() == m_.titel()) return;
  setzt_ = true;
  titel_.set_text(m_.titel());
  setzt_ = false;
}

void EditorBereich::titelMelden() {
  // Title and file signals both lead here. If one step changed both before the signals came, the
  // first call reports the pair and the second finds nothing new.
  if (m_.datei() == gemeldetDatei_ && m_.titel() == gemeldetTitel_) return;
  // The pair is stored before the signal goes out, so a receiver that causes another call here
  // does not get the same state twice.
  gemeldetDatei_ = m_.datei();
  gemeldetTitel_ = m_.titel();
  titelSignal_.emit(gemeldetDatei_, gemeldetTitel_);
}
