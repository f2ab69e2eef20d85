// The benchmark script's runner: one child process under a time limit, its standard output collected and
// handed over line by line as it arrives, its standard error discarded. A run past its limit gets SIGTERM
// and half a second later SIGKILL (with everything it started) and answers status -9 with no text; a
// signal that ends the script otherwise answers the signal's number. Blocks the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run of the script gave: its exit status and everything it wrote on standard output (invalid
// UTF-8 repaired).
struct SkriptAntwort {
  int32_t status = 0;
  std::string text;
};

// The output of one child: every byte so far and the unfinished last line. Thread-safe.
class Ausgabe {
 public:
  // Adds a chunk and answers the lines it completed, in order, without their line feeds (a carriage
  // return before one stays); invalid UTF-8 becomes U+FFFD.
  std::vector<std::string> anhaengen(std::string_view stueck);
  // Everything so far, invalid UTF-8 repaired.
  std::string text() const;

 private:
  mutable std::mutex sperre_;
  std::string alles_;
  std::string rest_;
};

// Runs `programm` with `argumente` in the temporary folder, with PYTHONDONTWRITEBYTECODE=1; `zeile` gets
// each completed line of standard output on the calling thread. Nothing when it could not be started.
std::optional<SkriptAntwort> skriptLaufen(const std::string& programm, const std::vector<std::string>& argumente,
                                          double grenze, const std::function<void(const std::string&)>& zeile);
