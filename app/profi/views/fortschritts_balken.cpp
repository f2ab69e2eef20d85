/*
 * Shows a Fortschritt as a bar, clamped to 0 to 1, refreshed by neu on each change signal.
 */
#include "profi/views/fortschritts_balken.h"

#include <algorithm>

#include "profi/views/ansicht_stil.h"

FortschrittsBalken::FortschrittsBalken() : FortschrittsBalken(Fortschritt::shared()) {}

FortschrittsBalken::FortschrittsBalken(Fortschritt& f) : f_(f) {
  ansicht_stil::beschriften(*this, "Fortschritt");
  set_valign(Gtk::Align::CENTER);
  f_.signal_wert_changed().connect(sigc::mem_fun(*this, &FortschrittsBalken::neu));
  // The signal only reports later changes, so the present value is fetched here.
  neu();
}

void FortschrittsBalken::neu() { set_fraction(std::clamp(f_.wert(), 0.0, 1.0)); }
