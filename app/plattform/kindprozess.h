// Child programs run to their end under a time limit, or until their caller's halt (plattform/kind_halt.h). The child runs in a process group (and session) of
// its own, below a guard process of its own (plattform/kindwaechter.h) that is the subreaper of everything
// the child starts: when the call returns, nothing the child started is left running, wherever it went (a
// group or session of its own, a daemon's double fork), and all of it is reaped. Pipes are close-on-exec,
// so a child started concurrently never holds another's pipe ends. SIGPIPE is ignored in this process from
// the first call on (a child that exits before reading its input must not end the app). Blocks the calling
// thread; callable from several threads at once.
//
// Neither a child nor anything it started outlives this process, however it ends: on its orderly ends
// (exit(), and kinderBeenden from a quit or a signal) the guards end their trees before it goes; when it
// ends otherwise (a crash, SIGKILL) the kernel tells each guard, tied to the thread that started it, and
// the guard ends its tree then.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plattform {

// Where the child's standard error goes.
enum class Fehlerausgabe {
  verwerfen,  // /dev/null
  mitlesen,   // into the standard-output pipe, read together with it
  getrennt,   // a pipe of its own, read concurrently into KindErgebnis::fehlerausgabe
};

struct KindAuftrag {
  // A path, not looked up on the search path; a relative one from this process's working folder, also
  // when the child works in another (it is then made full, and the child is given that as its name). While
  // that folder is gone a relative one names nothing, and the child is not started (startFehler).
  std::string programm;
  std::vector<std::string> argumente;   // without the program's own name; handed over as they are
  std::string ordner;                   // working folder; empty: this process's
  // Set (or replace) in the child's environment, which is otherwise this process's own. A child that works
  // in another folder gets every relative path of this process's environment made full against this
  // process's working folder (plattform/umgebung_voll.h; what is set here stays as it is): each names for the
  // child what it names here. When one cannot be made full (this process's working folder is gone), the
  // child is not started (startFehler); kindUmgebungFehler says which.
  std::vector<std::pair<std::string, std::string>> umgebung;
  // Standard input: these bytes, written while the output is read; absent: /dev/null (or this process's
  // own standard input when `eingabeGeerbt`).
  std::optional<std::string> eingabe;
  bool eingabeGeerbt = false;
  Fehlerausgabe fehler = Fehlerausgabe::getrennt;
  // Everything (input, output, exit) must be done within `grenze` from the start. Past it, or when the
  // caller's halt is called, the child and everything it started get SIGTERM, `nachfrist` later SIGKILL.
  std::chrono::milliseconds grenze{30000};
  std::chrono::milliseconds nachfrist{1000};
  // True: done when both output pipes are closed and the child has exited (a grandchild that holds a pipe
  // keeps the run going until the limit). False: done once the child has exited; what is in the pipes then
  // is read, the rest is not waited for.
  bool bisAusgabeZu = true;
  // Called on the calling thread with every piece of standard output as it is read.
  std::function<void(std::string_view)> beiAusgabe;
  // False: standard output only reaches beiAusgabe and KindErgebnis::ausgabe stays empty (a caller that
  // keeps what it needs of a long output itself).
  bool ausgabeSammeln = true;
};

struct KindErgebnis {
  bool gestartet = false;           // false: the program could not be started (see startFehler)
  int startFehler = 0;              // errno of the failed start (ENOENT, EACCES ...)
  bool zeitUeberschritten = false;  // stopped at its limit
  // The program is ending (kinderBeenden): the child was stopped for it, or never started.
  bool beendet = false;
  // Its caller's halt was called (plattform/kind_halt.h): the child was stopped for it, or never started.
  bool angehalten = false;
  int status = -1;                  // exit status; -signal when a signal ended it
  std::string ausgabe;              // standard output, raw bytes
  std::string fehlerausgabe;        // standard error with Fehlerausgabe::getrennt, raw bytes
};

KindErgebnis kindLaufen(const KindAuftrag& auftrag);

// Why no child can work in another folder now: a variable of this process's environment with an element
// that cannot be made full, as "Ein Eintrag in <variable> ist ein relativer Pfad und lässt sich nicht zum
// vollen Pfad machen (der aktuelle Ordner ist gelöscht)." ("Der leere Eintrag in <variable> lässt sich …",
// "<variable> ist ein relativer Pfad und lässt sich …" where the whole value is one path). The value itself is
// never said. Nothing when each can. Said before such children are started, so that the person learns why
// nothing runs.
std::optional<std::string> kindUmgebungFehler();
// Why a relative path cannot be made full now, for the errno `nummer` of asking for this process's working
// folder: "der aktuelle Ordner ist gelöscht" (ENOENT), else "der aktuelle Ordner lässt sich nicht bestimmen: …".
std::string ohneAktuellenOrdner(int nummer);

// The program is ending: every child running now goes, with everything it started (SIGTERM, then SIGKILL
// for what is left after half a second at most; the call returns once they are gone, or after 2 s more),
// and no child is started from now on (kindLaufen answers `beendet`). Called by exit() as well, once a
// child has been started. Any thread; safe in a signal handler.
void kinderBeenden();

// The short form: standard input from /dev/null, output (and standard error when asked) read into one
// text, the child killed at once at its limit.
struct KindLauf {
  bool gestartet = false;     // false: the program could not be started (ausgabe holds the system's reason)
  bool zeitUeberschritten = false;  // killed at its limit (status -9); ausgabe holds what it wrote so far
  int status = -1;            // exit status; -signal when a signal ended it
  std::string ausgabe;        // decoded as UTF-8, invalid sequences replaced

  bool erfolgreich() const { return gestartet && !zeitUeberschritten && status == 0; }
};

// Runs `programm` with `argumente` in the working folder `ordner` (empty: this process's); stops reading
// once the child has ended.
KindLauf kindAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                        std::chrono::milliseconds grenze, Fehlerausgabe fehler = Fehlerausgabe::verwerfen,
                        const std::string& ordner = {});

}  // namespace plattform
