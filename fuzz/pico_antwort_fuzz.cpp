// The station's reader of controller replies on arbitrary text: an object of values or the lab's error,
// never anything else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "labor/messplatz.h"
#include "labor/zuzazid_fehler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  const std::string antwort(reinterpret_cast<const char*>(daten), groesse);
  try {
    const nlohmann::json werte = Messplatz::deuteAntwort(antwort);
    if (!werte.is_object()) std::abort();
  } catch (const ZuzazidFehler&) {
  }
  return 0;
}
