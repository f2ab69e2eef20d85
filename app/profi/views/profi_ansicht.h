// ProfiAnsicht: the root view of the Pro window: the run history, the editor area and the results pane side
// by side in two nested splits the user drags. The history pane stays between 190 and 320 px wide; the
// other two share any extra width. Made without arguments on Profi::shared() and the global settings.
// Main thread.
#pragma once

#include <gtkmm/paned.h>

#include "profi/views/editor_bereich.h"
#include "profi/views/ergebnis_bereich.h"
#include "profi/views/verlauf_liste.h"

class Profi;

class ProfiAnsicht : public Gtk::Paned {
 public:
  ProfiAnsicht();
  ProfiAnsicht(Profi& m, plattform::Vorgaben& vorgaben);

  static constexpr int kVerlaufMin = 190, kVerlaufIdeal = 220, kVerlaufMax = 320;
  static constexpr int kEditorMin = 480, kEditorIdeal = 580;
  static constexpr int kErgebnisMin = 380, kErgebnisIdeal = 500;

  // Every real change of the program's title or file, for the window's title.
  EditorBereich::TitelSignal& signalTitel() { return editor_.signalTitel(); }

  VerlaufListe& verlauf() { return verlauf_; }
  EditorBereich& editor() { return editor_; }
  Gtk::Paned& rechts() { return rechts_; }
  profi::ansicht::ErgebnisBereich& ergebnis() { return *ergebnis_; }

 private:
  void begrenzen();
  VerlaufListe verlauf_;
  Gtk::Paned rechts_{Gtk::Orientation::HORIZONTAL};
  EditorBereich editor_;
  profi::ansicht::ErgebnisBereich* ergebnis_ = nullptr;  // managed, the right pane
};
