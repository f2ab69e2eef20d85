/*
 * Puts a question about a circuit's final state to the library's network method and shapes the
 * reply for the page. The question becomes the job's arguments: drawn answers, a block with open
 * qubits, or a single amplitude. Pages write the highest qubit first and the library the lowest,
 * so bit strings are reversed on the way in and again on the way out. Refusals leave as
 * VersuchFehler.
 */
#include <algorithm>
#include <chrono>

#include "dienste/versuche.h"

using nlohmann::json;

namespace {

[[noreturn]] void ablehnen(const std::string& text) { throw VersuchFehler{text}; }

}  // namespace

json Versuche::netz(int64_t n, const std::vector<std::string>& zeilen, const json& frage, Kern::Tor& kern) {
  const std::string art = frage.value("art", "");
  // "011" on the page is "110" for the library; applying it twice gives the original back.
  auto umgekehrt = [](std::string s) {
    std::reverse(s.begin(), s.end());
    return s;
  };
  Kern::Auftrag auftrag;
  auftrag.qubits = n;
  // Only a question for drawn answers replaces this with its own count.
  auftrag.schuesse = 1;
  auftrag.startwert = startwert;
  auftrag.ausgabe = Kern::Ausgabe::netz;
  auftrag.zeilen = zeilen;
  if (art == "antworten") {
    auftrag.schuesse = frage.value("anzahl", int64_t(1));
    auftrag.argumente = {"antworten"};
  } else if (art == "block") {
    // The open qubits travel as one comma-separated argument, [0, 2] as "0,2". They are qubit
    // numbers, not positions in a string, so they are not reversed.
    std::string offen;
    for (const json& q : frage["offen"]) {
      if (!offen.empty()) offen.push_back(',');
      offen.append(std::to_string(q.get<int64_t>()));
    }
    auftrag.argumente = {"block", offen, umgekehrt(frage.value("bits", ""))};
  } else {
    // Any kind other than the two above is asked as an amplitude, so the question should already
    // have been through frage.
    auftrag.argumente = {"amplitude", umgekehrt(frage.value("bits", ""))};
  }

  auto beginn = std::chrono::steady_clock::now();
  const Kern::Antwort a = kern.rechnen(auftrag);
  double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();

  // Every error, a cancel included, is the library's own text here; a declined question is the network's.
  if (!a.fertig() && !a.verfahren) ablehnen("Der Rechenkern lehnte ab: " + a.text);
  // Only declined questions with verfahren set get here; an empty text is replaced so the page
  // still has a reason to show.
  if (!a.fertig()) ablehnen("Das Netz lehnt diese Frage ab: " + (a.text.empty() ? std::string("zu tief") : a.text));
  const json& antwort = a.daten;

  json ergebnis = antwort.contains("ergebnis") && antwort["ergebnis"].is_object() ? antwort["ergebnis"] : json::object();
  if (art == "antworten") {
    json liste = json::array();
    const json* alte = ergebnis.contains("antworten") ? &ergebnis["antworten"] : nullptr;
    // One entry that is not a string leaves the whole list empty, so the page gets either all
    // answers or none.
    if (alte && alte->is_array() && std::all_of(alte->begin(), alte->end(), [](const json& a) { return a.is_string(); })) {
      for (const json& a : *alte) liste.push_back(umgekehrt(a.get<std::string>()));
    }
    // Assigned only after the loop, because alte points into the member replaced here.
    ergebnis["antworten"] = liste;
  } else {
    ergebnis["bits"] = ergebnis.contains("bits") && ergebnis["bits"].is_string()
                           ? umgekehrt(ergebnis["bits"].get<std::string>())
                           : std::string();
  }
  json kosten = antwort.contains("kosten") && antwort["kosten"].is_object() ? antwort["kosten"] : json::object();
  auto sekunden = [](const json& o, const char* k) { return o.contains(k) && o[k].is_number() ? o[k].get<double>() : 0.0; };
  // Falls back to the measured wall span when the library reports no total.
  double gesamt = antwort.contains("total_seconds") && antwort["total_seconds"].is_number()
                      ? antwort["total_seconds"].get<double>()
                      : wand;
  // Uses the same names for timing, device, method and precision as kernFelder, while output and
  // method say "netz".
  return {
      {"qubits", n},
      {"gates", zeilen.size()},
      {"implementation", implementierung},
      {"output", "netz"},
      {"precision", "double"},
      {"frage", frage},
      {"ergebnis", ergebnis},
      {"kosten", kosten},
      {"genauigkeit", antwort.contains("genauigkeit") ? antwort["genauigkeit"] : json("doppelt")},
      {"device", "CPU"},
      {"method", "netz"},
      {"timing",
       {{"core_compute", sekunden(kosten, "rechnung_s") + sekunden(kosten, "suche_s")},
        {"total_inprocess", gesamt},
        {"isolated_wall", wand}}},
  };
}
