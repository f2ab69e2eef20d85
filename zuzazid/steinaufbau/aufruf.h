// steinaufbau's command line: catalogue folder, setup file, and the options --setze, --messung and
// --threads, or "--help" alone. Parsing only; nothing is read from disk here. Errors are German std::runtime_error.
#pragma once

#include <map>
#include <string>

namespace zuzazid {

struct Aufruf {
  std::string katalog;
  std::string aufbau;
  std::map<std::string, double> setze;  // platz.wert -> number, a later key replaces an earlier one
  std::string messung = "alles";
  int threads = 1;
};

extern const char* const kAufrufText;

// True when an argument asks for the usage ("--help" or "-h").
bool hilfe_verlangt(int argc, const char* const* argv);

// argv[0] is the program name. `standard_threads` is used when --threads is absent.
Aufruf lies_aufruf(int argc, const char* const* argv, int standard_threads);

}  // namespace zuzazid
