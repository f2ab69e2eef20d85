/*
 * Turns a hangup signal into a main-loop callback.
 */
#include "plattform/aufgelegt.h"

#include <glib-unix.h>

#include <csignal>

namespace plattform {

bool beiAufgelegtemTerminal(GSourceFunc beenden, gpointer daten) {
  struct sigaction geerbt {};
  // Queried before g_unix_signal_add, whose own handler would replace an inherited SIG_IGN.
  if (sigaction(SIGHUP, nullptr, &geerbt) != 0 || geerbt.sa_handler == SIG_IGN) return false;
  g_unix_signal_add(SIGHUP, beenden, daten);
  return true;
}

}  // namespace plattform
