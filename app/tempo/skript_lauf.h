// The benchmark script's runner: one child process under a time limit, its standard output collected and
// handed over line by line as it arrives, its standard error discarded. A run past its limit gets SIGTERM
// and half a second later SIGKILL (with everything it started) and answers status -9 with no text; a
// signal that ends the script otherwise answers the signal's number. The caller's halt (plattform/kind_halt.h)
// stops it the same way, and it answers `angehalten`. The script and what it starts never outlive the
// program (plattform/kindprozess.h). Blocks the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run of the script gave: its exit status and what it wrote on standard output (invalid UTF-8
// repaired): all of it up to Ausgabe::kGanz bytes; of a longer output its last non-empty line and the
// unfinished one after it, which is all that the benchmark reads.
struct SkriptAntwort {
  int32_t status = 0;
  std::string text;
  // The program is ending: the script was stopped for that (or not started), so status and text tell
  // nothing about it.
  bool beendet = false;
  // Its caller's halt stopped it (or it was not started, plattform/kind_halt.h): status and text tell
  // nothing about it either.
  bool angehalten = false;
};

// The output of one child, kept within a bound whatever its length: the whole output while it is short,
// the last non-empty line and the unfinished line (each up to kZeile bytes). Thread-safe.
class Ausgabe {
 public:
  // Output up to this many bytes is kept whole.
  static constexpr size_t kGanz = 64 << 10;
  // A line longer than this is cut here and ends in "…": no answer of the script is that long.
  static constexpr size_t kZeile = 64 << 10;

  // Adds a chunk and answers the lines it completed, in order, without their line feeds (a carriage
  // return before one stays); invalid UTF-8 becomes U+FFFD. Only the chunk's own bytes are searched.
  std::vector<std::string> anhaengen(std::string_view stueck);
  // Everything so far while it is at most kGanz bytes; beyond, the last non-empty line, a line feed and the
  // unfinished line. Invalid UTF-8 repaired.
  std::string text() const;

 private:
  // Adds bytes of the unfinished line, up to kZeile of them.
  void weiter(std::string_view teil);
  // The unfinished line as a finished one: repaired, and marked when it was cut.
  std::string zeile() const;

  mutable std::mutex sperre_;
  std::string alles_;      // the whole output while ganz_
  bool ganz_ = true;
  std::string letzte_;     // the last non-empty line, finished
  std::string rest_;       // the unfinished line's first bytes
  bool restGekappt_ = false;
};

// Runs `programm` with `argumente` in a working folder of its own, removed afterwards
// (plattform/eigener_ordner.h), with PYTHONDONTWRITEBYTECODE=1 and every relative path of the environment
// made full against this process's working folder (a relative `programm` lies there too,
// plattform/kindprozess.h; paths among `argumente` must be full); `zeile` gets each completed line of
// standard output on the calling thread. Nothing when it could not be started, or its folder not be made.
std::optional<SkriptAntwort> skriptLaufen(const std::string& programm, const std::vector<std::string>& argumente,
                                          double grenze, const std::function<void(const std::string&)>& zeile);
