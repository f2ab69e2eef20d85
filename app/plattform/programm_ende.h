// The program's end that exit() never sees: a library that ends the process at once with _exit (GDK does
// when the display goes away: the X server ends, the session is logged out) is made to call endeAufraeumen
// first, so that this end leaves behind what every other end but SIGKILL leaves: nothing of the program's.
#pragma once

namespace plattform {

// The program ends now: every child goes with all it started (kinderBeenden), then every private working
// folder (eigeneOrdnerEntfernen), in the order exit() takes them. Any thread, not in a signal handler; the
// process must not go on to start children or use its folders afterwards.
void endeAufraeumen();

}  // namespace plattform
