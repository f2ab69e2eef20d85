// The guard of one child program: a process of its own between this program and the child, the child's
// subreaper, so that whatever the child starts stays below it, however it leaves the child's process group
// or session (a session or group of its own, a daemon's double fork). Asked to, or when this program ends
// in any way (SIGKILL included: the kernel tells it), the guard ends every process below it and reaps
// them. Internal to plattform/kindprozess; runs in a copy of this program made by fork without exec, so
// it makes no call that is unsafe there (no allocation, no lock).
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace plattform::kindwaechter {

// Everything the child needs, prepared before the fork.
struct Start {
  static constexpr int kNichts = -1;   // /dev/null
  static constexpr int kGeerbt = -2;   // this process's own descriptor
  const char* programm = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* ordner = nullptr;        // nullptr: this process's
  int ein = kNichts, aus = kNichts, fehler = kNichts;
};

// Signals to the guard. kSanft: every process below it gets SIGTERM (the guard goes on). kHart: every
// process below it is killed, the guard reports and ends. Any other way the guard hears of the end of the
// program that started it comes as kHart too.
constexpr int kSanft = SIGTERM;
constexpr int kHart = SIGUSR1;

// What the guard writes on its report pipe, each message in one write.
struct Meldung {
  enum Art : int { gestartet, startFehler, kindEnde };
  Art art;
  int wert;  // gestartet: the child's pid; startFehler: the errno; kindEnde: the child's raw wait status
};

// In the new process, with every signal blocked (as fork left them): becomes the guard of a child started
// from `s`, tied to the life of the thread of `eltern` that forked it, and reports on `bericht` (first
// gestartet or startFehler, then kindEnde once the child has ended). Never returns.
[[noreturn]] void waechterLaufen(const Start& s, pid_t eltern, int bericht);

}  // namespace plattform::kindwaechter
