// Fuzzes steinrechner's job texts: the reader (header check, comment cut, word split, argument schema
// and checks) on every input, and then the whole job on the machine when its counts and ranges are small
// enough to finish quickly. Failures must be the program's own exceptions with a message; a finished job
// must give one whole document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "zuzazid/steinrechner/auftrag.h"

namespace {

// Bounds under which a job runs in milliseconds: few samples and points, short readouts and sweeps.
bool small(const steinrechner::Befehl& b) {
  const auto& z = b.zahlen;
  if (b.name == "MITTEL") return z[1] <= 4;
  if (b.name == "KURVE") return z[2] <= 3;
  if (b.name == "LEUCHTKURVE") return z[1] <= 200;
  if (b.name == "LIES") return z[0] / z[1] <= 1000;
  if (b.name == "QUERRELAXATION") return z[0] / z[1] <= 1000;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool runnable = true;
  int commands = 0;
  {
    std::istringstream ein(text);
    steinrechner::Leser leser(ein);
    steinrechner::Befehl b;
    try {
      while (leser.naechster(b)) {
        if (b.name.empty() || b.zeile.empty()) __builtin_trap();
        runnable = runnable && small(b) && ++commands <= 32;
      }
    } catch (const std::invalid_argument&) {
      return 0;
    }
  }
  if (!runnable) return 0;
  std::istringstream ein(text);
  try {
    const std::string dokument = steinrechner::fuehre_aus(ein, 1);
    if (dokument.rfind("{\"implementation\":\"phasenhof-diamant-v1\",", 0) != 0 || dokument.back() != '\n')
      __builtin_trap();
  } catch (const std::exception& e) {
    if (e.what()[0] == '\0') __builtin_trap();
  }
  return 0;
}
