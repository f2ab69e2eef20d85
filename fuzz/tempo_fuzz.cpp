// What the benchmark reads from outside: a stored report ("letzter.json"), the script's output (probe
// reply, result line, run lines, cut into lines as it arrives) and a case of the case list. Nothing may
// crash; a report that reads back writes again and reads back to the same values; every line is valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plattform/utf8.h"
#include "tempo/kern_messen.h"
#include "tempo/skript_lauf.h"
#include "tempo/skript_zeilen.h"
#include "tempo/tempo_bericht.h"
#include "tempo/tempo_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  const std::string_view roh(reinterpret_cast<const char*>(daten), groesse);

  if (std::optional<TempoBericht> b = tempo_json::lesenText(roh)) {
    const std::optional<std::string> text = tempo_json::text(*b);
    if (!text) std::abort();
    const std::optional<TempoBericht> wieder = tempo_json::lesenText(*text);
    if (!wieder) std::abort();
    // NaN never reads from JSON, so equality holds.
    if (!(*wieder == *b)) std::abort();
    (void)tempo_bericht::html(*b);
    (void)tempo_bericht::kacheln(*b);
  }

  Ausgabe ausgabe;
  std::string zusammen;
  for (size_t i = 0; i < roh.size(); i += 7) {
    for (const std::string& zeile : ausgabe.anhaengen(roh.substr(i, 7))) {
      if (plattform::gueltigesUtf8(zeile) != zeile || zeile.find('\n') != std::string::npos) std::abort();
      (void)skript_zeilen::lauf(zeile);
      zusammen += zeile + "\n";
    }
  }
  (void)skript_zeilen::probe(ausgabe.text());
  (void)skript_zeilen::outer(ausgabe.text());
  (void)skript_zeilen::gefunden({{"/p", ausgabe.text()}});

  const nlohmann::json fall = nlohmann::json::parse(roh, nullptr, false);
  if (std::optional<std::string> g = kern_messen::gatter(fall)) {
    if (plattform::gueltigesUtf8(*g) != *g) std::abort();
  }
  return 0;
}
