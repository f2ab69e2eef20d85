// The replay of one case of a finished report: "Rennen ansehen", the case picker "Schaltung" and the
// "Start" / "Noch einmal" button; all lanes start together and grow in their measured times, in real time
// or sped up to eight seconds, redrawn at most 60 times a second while playing; the line under it says
// which. It starts playing the last case when it is made and anew on every other case. Main thread only.
#pragma once

#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>

#include "tempo/fenster/bahn_zeile.h"
#include "tempo/rennbahn.h"

class RennenAnsehen : public Gtk::Box {
 public:
  explicit RennenAnsehen(TempoBericht b);
  ~RennenAnsehen() override;

  const std::string& fall() const { return fall_; }
  // Chooses a case (as the picker does) and starts its replay.
  void waehlen(const std::string& fall);
  // Starts the replay anew (the button).
  void starten();

 private:
  void aufbauen();
  void auffrischen();

  const TempoBericht b_;
  std::string fall_;
  std::optional<gint64> start_;  // monotonic microseconds
  rennbahn::Rennen rennen_;
  Gtk::DropDown* auswahl_ = nullptr;
  Gtk::Button knopf_;
  Gtk::Box bahnen_;
  Gtk::Label text_;
  std::vector<BahnZeileAnsicht*> zeilen_;
  guint uhr_ = 0;
  gint64 zuletzt_ = 0;
};
