// EditorBereich: the middle pane. The toolbar (title, format, examples, conversion, open, save), the editor
// above the program panel in a split, the message banner and the settings bar, all bound to the model. It
// reports every real change of the program's title or file through signalTitel (the window sets its title
// from it), never the first state. Main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/paned.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include "profi/views/code_editor.h"
#include "profi/views/einstellungs_leiste.h"
#include "profi/views/meldungs_banner.h"
#include "profi/views/programm_panel.h"

class Profi;

// The conversion button's tooltip for the current format.
std::string umschreibenHinweis(ProgrammFormat format);

class EditorBereich : public Gtk::Box {
 public:
  EditorBereich(Profi& m, plattform::Vorgaben& vorgaben);

  using TitelSignal = sigc::signal<void(const std::optional<std::filesystem::path>&, const std::string&)>;
  TitelSignal& signalTitel() { return titelSignal_; }

  Gtk::Entry& titel() { return titel_; }
  Gtk::ToggleButton& formatKnopf(ProgrammFormat f) { return f == ProgrammFormat::qasm ? qasm_ : eigen_; }
  Gtk::MenuButton& beispiele() { return beispiele_; }
  Gtk::Button& umschreiben() { return umschreiben_; }
  Gtk::Button& oeffnen() { return oeffnen_; }
  Gtk::Button& sichern() { return sichern_; }
  CodeEditor& editor() { return editor_; }
  ProgrammPanel& panel() { return panel_; }
  MeldungsBanner& banner() { return banner_; }
  EinstellungsLeiste& leiste() { return leiste_; }
  Gtk::Paned& teilung() { return teilung_; }
  // Loads the example at this position of the list, as its menu item does.
  void beispielLaden(size_t stelle);

 private:
  void formatZeigen();
  void titelZeigen();
  void titelMelden();

  Profi& m_;
  Gtk::Box leiste0_{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Entry titel_;
  Gtk::Box formate_{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::ToggleButton qasm_, eigen_;
  Gtk::Box luecke_;
  Gtk::MenuButton beispiele_;
  Gtk::Button umschreiben_, oeffnen_, sichern_;
  Gtk::Separator trenner1_, trenner2_;
  Gtk::Paned teilung_{Gtk::Orientation::VERTICAL};
  CodeEditor editor_;
  ProgrammPanel panel_;
  MeldungsBanner banner_;
  EinstellungsLeiste leiste_;
  Glib::RefPtr<Gio::SimpleActionGroup> aktionen_;
  TitelSignal titelSignal_;
  std::optional<std::filesystem::path> gemeldetDatei_;
  std::string gemeldetTitel_;
  bool setzt_ = false;
  bool teilungGesetzt_ = false;
};
