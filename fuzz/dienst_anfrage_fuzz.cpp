// The local service's request reader on arbitrary bytes, with the application's refusals by the announced
// length, and the reading of request bodies as JSON. The first byte chooses how the rest is cut into reads;
// the outcome must not depend on the cuts (the same request, refusal or closing as in one read), nothing may
// crash, no head may be held beyond the largest head, and no request may carry more than the largest buffer
// or its announced body, nor a body beyond its route's limit. A body read as JSON is copied and written again (both recursive):
// its depth must have been bounded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dienste/dienst_anfrage.h"
#include "dienste/dienst_wege.h"
#include "gemeinsam/anfrage_json.h"

namespace {

using Stand = dienst::AnfrageLeser::Stand;

const dienst::Vorab kVorab = &dienst::vorab;

struct Ausgang {
  Stand stand;
  std::string text;
};

void koerperLesen(std::string_view koerper) {
  const nlohmann::json objekt = anfrage_json::objekt(koerper);
  if (!objekt.is_object()) std::abort();
  const nlohmann::json kopie = objekt;
  if (kopie.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) !=
      objekt.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) {
    std::abort();
  }
}

Ausgang lesen(std::string_view daten, size_t schritt, bool ende) {
  dienst::AnfrageLeser leser(&kVorab);
  Stand stand = Stand::mehr;
  for (size_t i = 0; i < daten.size() && stand == Stand::mehr; i += schritt) {
    stand = leser.hinzu(daten.substr(i, schritt), 7746);
    if (leser.gepuffert() > dienst::kGroessterPuffer + schritt) std::abort();
    // No more of a head than the largest head is ever kept, whatever the reads.
    if (!leser.kopfFertig() && leser.gepuffert() > dienst::kGroessterKopf) std::abort();
  }
  if (ende) stand = leser.ende();
  if (stand != leser.stand()) std::abort();
  Ausgang a{stand, {}};
  if (stand == Stand::absage) a.text = std::to_string(leser.absage().status) + leser.absage().daten;
  if (stand == Stand::fertig) {
    const dienst::Anfrage& f = leser.anfrage();
    if (f.koerper.size() > daten.size()) std::abort();
    if (dienst::vorab(f.methode, f.pfad, f.koerper.size())) std::abort();
    a.text = f.methode + '\n' + f.pfad + '\n' + f.koerper;
    koerperLesen(f.koerper);
    dienst::sofort(f.methode, f.pfad);
    dienst::ohneKern(f.methode, f.pfad);
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  if (groesse == 0) return 0;
  const size_t schritt = 1 + daten[0] % 17;
  const bool ende = daten[0] & 0x80;
  const std::string_view text(reinterpret_cast<const char*>(daten) + 1, groesse - 1);
  koerperLesen(text);
  const Ausgang ganz = lesen(text, text.size() + 1, ende);
  const Ausgang stueckweise = lesen(text, schritt, ende);
  if (ganz.stand != stueckweise.stand || ganz.text != stueckweise.text) std::abort();
  // A reply can always be written.
  if (ganz.stand == Stand::absage) {
    dienst::AnfrageLeser leser(&kVorab);
    leser.hinzu(text, 7746);
    if (dienst::antwortText(leser.absage()).rfind("HTTP/1.1 ", 0) != 0) std::abort();
  }
  return 0;
}
