#include "dienste/dienst_zaehlung.h"

#include <charconv>

#include "profi/histogramm.h"

namespace dienst {
namespace {

size_t stellen(int64_t zahl) {
  char puffer[24];
  return static_cast<size_t>(std::to_chars(puffer, puffer + sizeof puffer, zahl).ptr - puffer);
}

void zahlAnhaengen(std::string& aus, int64_t zahl) {
  char puffer[24];
  aus.append(puffer, std::to_chars(puffer, puffer + sizeof puffer, zahl).ptr);
}

// The tally's text with the members `danach` behind it, in one buffer of `texte` bytes of answer text for
// `anzahlen` (the counts). `jeder` calls its argument with each entry, ascending by text.
template <typename Eintraege>
std::string schreiben(const std::string& danach, size_t texte, const std::vector<int64_t>& anzahlen,
                      Eintraege&& jeder) {
  size_t groesse = std::string_view("{\"counts\":{}").size() + danach.size() + texte;
  for (int64_t zahl : anzahlen) groesse += 3 + stellen(zahl);
  if (anzahlen.size() > 1) groesse += anzahlen.size() - 1;
  std::string aus;
  aus.reserve(groesse);
  aus += "{\"counts\":{";
  bool erster = true;
  // The texts hold only 0, 1 and blanks: nothing to escape.
  jeder([&](std::string_view text, int64_t zahl) {
    if (!erster) aus += ',';
    erster = false;
    aus += '"';
    aus += text;
    aus += "\":";
    zahlAnhaengen(aus, zahl);
  });
  aus += '}';
  aus += danach;
  return aus;
}

}  // namespace

nlohmann::json zaehlen(const Vorbereitet& v, const std::vector<uint8_t>& feld, int64_t schuesse) {
  nlohmann::json counts = nlohmann::json::object();
  auto& objekt = counts.get_ref<nlohmann::json::object_t&>();
  // Ascending by text already: each entry goes in at the end.
  for (auto& [text, anzahl] : ProfiRechner::registerNamen(v).benennen(gemeinsam::feldZaehlen(feld, v.qubits, schuesse)))
    objekt.emplace_hint(objekt.end(), std::move(text), anzahl);
  return counts;
}

std::string mitZaehlung(const Vorbereitet& v, const std::vector<gemeinsam::Antwortzahl>& zahlen,
                        const nlohmann::json& rest) {
  std::string danach;
  try {
    danach = rest.dump();
  } catch (const nlohmann::json::exception&) {
    return "{}";
  }
  // "{…}" of the other keys: their members follow the tally's.
  if (danach.size() <= 2) danach = "}";
  else danach.front() = ',';
  const gemeinsam::Registernamen namen = ProfiRechner::registerNamen(v);
  std::vector<int64_t> anzahlen;
  if (namen.schluesselPasst()) {
    const std::vector<gemeinsam::Antwortzahl> schluessel = namen.nachSchluessel(zahlen);
    anzahlen.reserve(schluessel.size());
    for (const gemeinsam::Antwortzahl& z : schluessel) anzahlen.push_back(z.anzahl);
    const size_t breite = namen.textAusSchluessel(0).size();
    return schreiben(danach, breite * schluessel.size(), anzahlen, [&](auto&& mit) {
      for (const gemeinsam::Antwortzahl& z : schluessel) mit(namen.textAusSchluessel(z.wert), z.anzahl);
    });
  }
  const auto texte = namen.benennen(zahlen);
  size_t zeichen = 0;
  anzahlen.reserve(texte.size());
  for (const auto& [text, anzahl] : texte) {
    zeichen += text.size();
    anzahlen.push_back(anzahl);
  }
  return schreiben(danach, zeichen, anzahlen, [&](auto&& mit) {
    for (const auto& [text, anzahl] : texte) mit(text, anzahl);
  });
}

size_t antwortBreite(const Vorbereitet& v) { return ProfiRechner::registerNamen(v).text(0).size(); }

}  // namespace dienst
