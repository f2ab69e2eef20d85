// The one benchmark window "Phasenhof Tempo-Messung": made on the first `zeigen()`, hidden (never destroyed)
// when closed, brought to the front by every later call. It belongs to the running application, so it
// carries the application's menu bar. Main thread only.
#pragma once

#include <gtkmm/window.h>

struct TempoFenster {
  // Shows the window, making it on first use.
  static void zeigen();
  // The window once made, else nullptr.
  static Gtk::Window* fenster();
};
