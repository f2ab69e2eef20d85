// The station's routes on arbitrary requests: the first line is the method, the second the path, the
// rest the body. Every request gets one reply with a JSON body or a page file; nothing throws.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "labor/messplatz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  static const std::shared_ptr<Messplatz> platz = [] {
    Messplatz::Aufbau aufbau;
    aufbau.tempo = 0;
    aufbau.saat = 1;
    return Messplatz::erzeuge(aufbau);
  }();
  const std::string text(reinterpret_cast<const char*>(daten), groesse);
  const std::size_t erste = text.find('\n');
  const std::size_t zweite = erste == std::string::npos ? std::string::npos : text.find('\n', erste + 1);
  const std::string methode = text.substr(0, erste);
  const std::string weg = erste == std::string::npos ? "/" : text.substr(erste + 1, zweite - erste - 1);
  std::optional<std::string> koerper;
  if (zweite != std::string::npos) koerper = text.substr(zweite + 1);
  const Lieferung l = platz->antwort(methode, weg, koerper);
  if (l.status != 200 && l.status != 400 && l.status != 404) std::abort();
  if (l.art.empty() || l.daten.empty()) std::abort();
  return 0;
}
