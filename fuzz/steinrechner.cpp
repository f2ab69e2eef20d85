// Fuzzes the job-text reader of steinrechner: header check, comment cut, word split, argument
// schema and the argument checks (counts, indices, steps). Commands are read, not executed, so
// every input finishes quickly; errors must be the reader's own German exceptions.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "zuzazid/steinrechner/auftrag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream ein(std::string(reinterpret_cast<const char*>(data), size));
  steinrechner::Leser leser(ein);
  steinrechner::Befehl b;
  try {
    while (leser.naechster(b)) {
      if (b.name.empty() || b.zeile.empty()) __builtin_trap();
    }
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
