/*
 * Sorts a reply by tests in a fixed order: no object, a text under "error", the status "refused",
 * and otherwise the defaults, which mean completed.
 */
#include "kern/antwort.h"

namespace Kern {
namespace {

// Null when the key is absent or its value is no string; otherwise a pointer into `objekt`, valid
// only while that value stays there.
const std::string* textUnter(const nlohmann::json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  return it != objekt.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

Antwort Antwort::aus(nlohmann::json antwort) {
  Antwort a;
  if (!antwort.is_object()) {
    a.art = Art::abgelehnt;
    a.text = "Unerwartete Antwort des Rechenkerns";
    a.deutsch = Kern::deutsch(a.text);
    return a;
  }
  // Moved before the lookups, so that their pointers refer to the reply `a` now owns.
  a.daten = std::move(antwort);
  if (const std::string* fehler = textUnter(a.daten, "error")) {
    a.text = *fehler;
    a.grund = Kern::grund(a.text);
    a.art = a.grund == Grund::abgebrochen ? Art::abgebrochen : Art::abgelehnt;
    a.deutsch = Kern::deutsch(a.text);
    return a;
  }
  if (const std::string* status = textUnter(a.daten, "status"); status && *status == "refused") {
    a.art = Art::abgelehnt;
    a.verfahren = true;
    if (const std::string* code = textUnter(a.daten, "code")) a.code = *code;
    if (const std::string* text = textUnter(a.daten, "text")) a.text = *text;
    // No table lookup here; without a "text" both stay empty.
    a.deutsch = a.text;
  }
  return a;
}

}  // namespace Kern
