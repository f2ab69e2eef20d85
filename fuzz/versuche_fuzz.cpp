// The learning experiments' readers of page input on arbitrary bytes: the request check (with the
// playground reader and the question check behind it) and the playground notation on its own.
#include <cstdint>
#include <string>

#include "dienste/versuche.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  std::string text(reinterpret_cast<const char*>(daten), groesse);
  nlohmann::json anfrage = nlohmann::json::parse(text, nullptr, false);
  if (!anfrage.is_discarded()) {
    try {
      nlohmann::json sauber = Versuche::pruefen(anfrage);
      // A cleaned request passes the check again unchanged.
      if (Versuche::pruefen(sauber) != sauber) __builtin_trap();
    } catch (const VersuchFehler&) {
    }
  }
  if (groesse > 0) {
    try {
      Versuche::spielwiese(daten[0] % 64, text.substr(1));
    } catch (const VersuchFehler&) {
    }
  }
  return 0;
}
