/*
 * Builds a progress bar from the shared progress: its value is read once at creation, then again
 * on each change signal.
 */
#include "profi/views/ergebnis_fortschritt.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "profi/fortschritt.h"
#include "profi/views/ergebnis_stil.h"

namespace profi::ansicht {

Gtk::ProgressBar* neuerFortschrittsBalken() {
  auto* balken = Gtk::make_managed<Gtk::ProgressBar>();
  zugaenglichBenennen(*balken, "Fortschritt");
  balken->set_valign(Gtk::Align::CENTER);
  balken->set_fraction(Fortschritt::shared().wert());
  // track_obj ends the connection when the bar is destroyed; otherwise the lambda would use a
  // dangling pointer at the next change.
  Fortschritt::shared().signal_wert_changed().connect(sigc::track_obj(
      [balken] { balken->set_fraction(std::clamp(Fortschritt::shared().wert(), 0.0, 1.0)); }, *balken));
  return balken;
}

}  // namespace profi::ansicht
