// libFuzzer targets of steinaufbau's readers, one per build of this file:
// - STEINAUFBAU_KATALOG undefined: the JSON reader. Any input parses or fails with a runtime error, and
//   every text it yields is written back as a JSON string that reads back and writes again unchanged.
// - STEINAUFBAU_KATALOG set to the shipped parts catalogue: the input is a setup file; it fails with a
//   runtime error or gives a document start that reads back as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "zuzazid/steinaufbau/dokument.h"
#include "zuzazid/steinaufbau/json.h"
#include "zuzazid/steinaufbau/katalog.h"
#include "zuzazid/steinaufbau/uebersetzer.h"

#ifndef STEINAUFBAU_KATALOG

namespace {

void pruefe_texte(const zuzazid::J& j) {
  if (j.art == zuzazid::J::Text) {
    const std::string geschrieben = zuzazid::json_text(j.text);
    zuzazid::JsonLeser l(geschrieben);
    const zuzazid::J zurueck = l.wert();
    l.ende();
    if (zurueck.art != zuzazid::J::Text) std::abort();
    // Written again, the read-back text must give the same literal (U+FFFD replacements are stable).
    if (zuzazid::json_text(zurueck.text) != geschrieben) std::abort();
  }
  for (const auto& e : j.liste) pruefe_texte(e);
  for (const auto& [k, v] : j.glieder) {
    pruefe_texte(v);
    zuzazid::J schluessel;
    schluessel.art = zuzazid::J::Text;
    schluessel.text = k;
    pruefe_texte(schluessel);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string text(reinterpret_cast<const char*>(daten), groesse);
  try {
    zuzazid::JsonLeser l(text);
    const zuzazid::J j = l.wert();
    l.ende();
    pruefe_texte(j);
  } catch (const std::runtime_error&) {
  }
  return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  static const zuzazid::Katalog katalog(STEINAUFBAU_KATALOG);
  const std::string text(reinterpret_cast<const char*>(daten), groesse);
  std::string dokument;
  try {
    zuzazid::JsonLeser l(text);
    const zuzazid::J aufbau = l.wert();
    l.ende();
    const zuzazid::Rechenwerte r = zuzazid::Uebersetzer(katalog, aufbau, {}).rechne();
    dokument = zuzazid::dokument_anfang(r, katalog.groesse()) + "}";
  } catch (const std::runtime_error&) {
    return 0;
  }
  try {
    zuzazid::JsonLeser l(dokument);
    l.wert();
    l.ende();
  } catch (const std::runtime_error&) {
    std::abort();
  }
  return 0;
}

#endif
