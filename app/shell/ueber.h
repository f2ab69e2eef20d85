// The About box: a modal alert with the edition, the computing core, the graphics device when there is
// one, the processor's threads, and a button that opens the product's web site. Main thread only.
#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

namespace ueber {

// Shows the box over `ueber` (or alone when nullptr) and answers it.
Gtk::MessageDialog* zeigen(Gtk::Window* ueber);

}  // namespace ueber
