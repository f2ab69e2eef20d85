// A closed terminal (SIGHUP) ends a program the way SIGTERM does, on its main loop; a program started to
// ignore SIGHUP (as nohup starts it) keeps ignoring it. Main thread, before the main loop runs.
#pragma once

#include <glib.h>

namespace plattform {

// Calls `beenden` with `daten` on the default main loop when SIGHUP arrives (g_unix_signal_add), unless
// SIGHUP was ignored when the process started. Answers whether it will.
bool beiAufgelegtemTerminal(GSourceFunc beenden, gpointer daten);

}  // namespace plattform
