// FortschrittsBalken: a determinate progress bar that follows the shared progress of the running library
// call (Fortschritt), 0 to 1. Used by the settings bar and the results pane. Main thread.
#pragma once

#include <gtkmm/progressbar.h>

#include "profi/fortschritt.h"

class FortschrittsBalken : public Gtk::ProgressBar {
 public:
  FortschrittsBalken();
  explicit FortschrittsBalken(Fortschritt& f);

 private:
  void neu();
  Fortschritt& f_;
};
