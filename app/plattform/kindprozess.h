// One child program run to its end under a time limit: standard input from /dev/null, standard output (and
// standard error, when asked) read into one text, the child in a process group of its own so that a run
// past its limit is killed with everything it started. Blocks the calling thread; callable from any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace plattform {

struct KindLauf {
  bool gestartet = false;     // false: the program could not be started (ausgabe holds the system's reason)
  bool zeitUeberschritten = false;  // killed at its limit (status -9); ausgabe holds what it wrote so far
  int status = -1;            // exit status; -signal when a signal ended it
  std::string ausgabe;        // decoded as UTF-8, invalid sequences replaced

  bool erfolgreich() const { return gestartet && !zeitUeberschritten && status == 0; }
};

enum class Fehlerausgabe { verwerfen, mitlesen };

// Runs `programm` (a path, not looked up on the search path) with `argumente` (without the program's own
// name) in the working folder `ordner` (empty: this process's). The environment is the process's own.
KindLauf kindAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                        std::chrono::milliseconds grenze, Fehlerausgabe fehler = Fehlerausgabe::verwerfen,
                        const std::string& ordner = {});

}  // namespace plattform
