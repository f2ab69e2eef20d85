// The benchmark window's one view: header, the scope and the competitors found (or, while running, the
// run's description), the action row with the start or cancel button and the progress, the message line,
// and the live race while running, else the result of the last report. Everything is read from the model
// and rebuilt on its signals; every button calls a model operation. While running, the view scrolls (0.3 s)
// to the case being measured. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include "tempo/fenster/live_rennbahn.h"
#include "tempo/fenster/tempo_ergebnis.h"
#include "tempo/tempo.h"

class TempoAnsicht : public Gtk::ScrolledWindow {
 public:
  explicit TempoAnsicht(Tempo& t);
  ~TempoAnsicht() override;

  // The parts tests look at.
  Gtk::Button& startKnopf() { return start_; }
  LiveRennbahn* rennbahn() { return rennbahn_; }
  TempoErgebnis* ergebnis() { return ergebnis_; }

 private:
  void einstellungenAufbauen();
  void aktionAufbauen();
  void meldungAufbauen();
  void ergebnisAufbauen();
  void zumFallRollen();

  Tempo& t_;
  Gtk::Box inhalt_;
  Gtk::Box einstellungen_;
  Gtk::Box aktion_;
  Gtk::Box meldung_;
  Gtk::Label* meldungText_ = nullptr;  // in meldung_
  Gtk::Box unten_;
  Gtk::Button start_;
  Gtk::Button abbrechen_;
  Gtk::ProgressBar fortschritt_;
  Gtk::Label schritt_;
  LiveRennbahn* rennbahn_ = nullptr;
  TempoErgebnis* ergebnis_ = nullptr;
  std::optional<std::string> gerollt_;  // the case the view last scrolled to
  guint rollen_ = 0;
  std::vector<sigc::connection> verbindungen_;
};
