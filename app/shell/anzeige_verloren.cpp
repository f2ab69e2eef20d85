#include "shell/anzeige_verloren.h"

#include <unistd.h>

#include <gdk/gdk.h>
#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>

#include "plattform/programm_ende.h"
#include "profi/profi.h"

namespace anzeige_verloren {
namespace {

// GDK's handler, which ends the process.
XIOErrorHandler gdks = nullptr;

// The connection to the X server is lost; Xlib lets nobody return from here.
int verloren(Display* anzeige) {
  // Within the pause before its save, what was typed last would be lost at this end alone. (The model is
  // glibmm only: no call here reaches the display.)
  Profi::amEndeSichern();
  plattform::endeAufraeumen();
  if (gdks != nullptr) gdks(anzeige);
  ::_exit(1);
}

}  // namespace

void verbinden() {
  static bool verbunden = false;
  GdkDisplay* anzeige = gdk_display_get_default();
  if (verbunden || anzeige == nullptr || !GDK_IS_X11_DISPLAY(anzeige)) return;
  verbunden = true;
  gdks = XSetIOErrorHandler(verloren);
}

}  // namespace anzeige_verloren
