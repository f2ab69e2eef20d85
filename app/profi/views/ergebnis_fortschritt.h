// The progress bar of the results pane: a determinate bar named "Fortschritt" that follows
// Fortschritt::shared() for as long as it lives. Main thread.
#pragma once

#include <gtkmm/progressbar.h>

namespace profi::ansicht {

// A new managed bar (its parent frees it).
Gtk::ProgressBar* neuerFortschrittsBalken();

}  // namespace profi::ansicht
