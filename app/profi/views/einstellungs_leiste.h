// EinstellungsLeiste: the foot of the editor area. The settings of the next run (shots, seed, precision,
// device) in one row when the width allows, else in two; below, the hint or the progress bar with
// "Abbrechen" while a computation runs, and "Rechnen". Every control writes the model's einstellungen at
// once and follows its changes; the bar holds no state of its own. Main thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include "profi/views/erste_passende.h"
#include "profi/views/fortschritts_balken.h"

class Profi;

// Shots picker and seed group, bound to the model (the bar makes one for each arrangement).
class SchuesseUndStart : public Gtk::Box {
 public:
  explicit SchuesseUndStart(Profi& m);
  Gtk::DropDown& schuesse() { return schuesse_; }
  Gtk::Entry& startwert() { return startwert_; }

 private:
  void neu();
  void startwertUebernehmen();
  Profi& m_;
  Gtk::Label schuesseText_{"Schüsse"};
  Gtk::DropDown schuesse_;
  Gtk::Box startGruppe_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label startText_{"Startwert"};
  Gtk::Entry startwert_;
  bool setzt_ = false;
};

// Precision (two linked toggle buttons) and device picker, bound to the model.
class GenauUndGeraet : public Gtk::Box {
 public:
  explicit GenauUndGeraet(Profi& m);
  Gtk::ToggleButton& genau(size_t i) { return i == 0 ? exakt_ : einfach_; }
  Gtk::DropDown& geraet() { return geraet_; }

 private:
  void neu();
  Profi& m_;
  Gtk::Label genauText_{"Genauigkeit"};
  Gtk::Box genauGruppe_{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::ToggleButton exakt_{"exakt"}, einfach_{"einfach"};
  Gtk::Label geraetText_{"Gerät"};
  Gtk::DropDown geraet_;
  bool setzt_ = false;
};

class EinstellungsLeiste : public Gtk::Box {
 public:
  explicit EinstellungsLeiste(Profi& m);

  ErstePassende& einstellungen() { return reihe_; }
  Gtk::Button& rechnen() { return rechnen_; }
  Gtk::Button& abbrechen() { return abbrechen_; }
  FortschrittsBalken& balken() { return balken_; }
  Gtk::Label& hinweis() { return hinweis_; }

 private:
  void neu();
  Profi& m_;
  ErstePassende reihe_;
  Gtk::Box status_{Gtk::Orientation::HORIZONTAL, 6};
  FortschrittsBalken balken_;
  Gtk::Button abbrechen_{"Abbrechen"};
  Gtk::Label hinweis_{"Läufe bleiben im Verlauf, Antworten zum Sichern bis zum Beenden."};
  Gtk::Box luecke_;
  Gtk::Button rechnen_;
};
