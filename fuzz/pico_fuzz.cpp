// The simulated controller on arbitrary command lines, one controller for the whole run so settings pile
// up as they would in a station: every line gets exactly one "OK" or "FEHLER" reply line, nothing throws.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "labor/gedachter_pico.h"
#include "labor/zuzazidlabor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  // The shipped curves of the build tree, no sleeping.
  static GedachterPico pico(0, Zuzazidlabor::wurzel(), 1);
  std::string_view text(reinterpret_cast<const char*>(daten), groesse);
  while (true) {
    const std::size_t ende = text.find('\n');
    const std::string zeile(text.substr(0, ende));
    const std::string antwort = pico.befehl(zeile);
    if (antwort.rfind("OK", 0) != 0 && antwort.rfind("FEHLER", 0) != 0) std::abort();
    if (antwort.find('\n') != std::string::npos) std::abort();
    // A line may set a tempo; the next one must not sleep the simulated time.
    pico.befehl("GEDACHT TEMPO 0");
    if (ende == std::string_view::npos) break;
    text.remove_prefix(ende + 1);
  }
  return 0;
}
