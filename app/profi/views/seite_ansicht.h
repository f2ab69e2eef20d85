// One page of the results pane: a widget that the pane keeps while its page stays chosen and a run stays
// selected, and that it hands the current copy of the shown run after every change of the model. A page
// keeps its own view state (sort order, field text, chosen other run) across such calls. Main thread.
#pragma once

#include <gtkmm/box.h>

#include "profi/lauf.h"

namespace profi::ansicht {

class SeitenAnsicht : public Gtk::Box {
 public:
  SeitenAnsicht() : Gtk::Box(Gtk::Orientation::VERTICAL) {}
  // Shows this copy of the run; called again whenever the model changed (the run, the history, whether
  // a computation runs).
  virtual void zeige(const Lauf& lauf) = 0;
};

}  // namespace profi::ansicht
