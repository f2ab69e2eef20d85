// When the X display goes away (the X server ends, the session is logged out), GDK ends the program at once
// with _exit, past exit() and its cleanup: from verbinden on, that end first does what the program's other
// ends do (the Pro window's working copy is saved, then plattform/programm_ende.h), then leaves as GDK would. Main thread, once GTK has opened its display.
#pragma once

namespace anzeige_verloren {

// Takes over the X connection's I/O error handler of this process (once; later calls do nothing). Nothing on
// a display that is no X display.
void verbinden();

}  // namespace anzeige_verloren
