// The result view of one report: the header line with the buttons that save, share and mail the report,
// the replay, one tile per competitor (or the note that none was measured), all cases in a collapsed
// expander, and the report's hints. It only reads the report. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/menubutton.h>

#include "tempo/fenster/rennen_ansehen.h"
#include "tempo/tempo.h"

class TempoErgebnis : public Gtk::Box {
 public:
  TempoErgebnis(Tempo& t, TempoBericht b);

  RennenAnsehen& rennen() { return *rennen_; }

 private:
  void teilenZeigen();

  Tempo& t_;
  const TempoBericht b_;
  RennenAnsehen* rennen_ = nullptr;
  Gtk::MenuButton* teilen_ = nullptr;
};
