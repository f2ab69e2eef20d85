/*
 * Checks a page's request and builds a new, cleaned one from it, or refuses with a VersuchFehler.
 * Each kind takes its own way: two go to Teilchenlabor, circuits to kreisPruefen, and the table
 * presets and the search are checked in pruefen itself. The lock table is shared with the runs,
 * which take the candidate and round counts from the same rows that limit the target here.
 */
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "dienste/teilchenlabor.h"
#include "dienste/versuche.h"
#include "dienste/versuchsart.h"
#include "gemeinsam/json_ganzzahl.h"

using nlohmann::json;

namespace {

// Applies to the table presets and the search only; circuit requests, with keys such as "program",
// have branched off before this check.
const std::set<std::string_view> kErlaubteSchluessel = {"preset", "target", "backend", "phase", "a", "b",
                                                         "searchQubits", "purpose", "lockProtocol"};

[[noreturn]] void ablehnen(const char* text) { throw VersuchFehler{text}; }

std::optional<double> zahl(const json& wert) {
  if (!wert.is_number()) return std::nullopt;
  return wert.get<double>();
}

json kreisPruefen(const json& anfrage) {
  auto qubits = anfrage.contains("qubits") ? Versuche::ganzzahl(anfrage["qubits"]) : std::nullopt;
  if (!qubits || !anfrage.contains("program") || !anfrage["program"].is_string()) ablehnen("Ungültige Schaltung.");
  const std::string& programm = anfrage["program"].get_ref<const std::string&>();
  // The lines are thrown away: the call is there for its refusal of a bad circuit, and the run
  // translates the notation again.
  Versuche::spielwiese(*qubits, programm);
  json sauber = {{"preset", presetName(Versuchsart::circuit)}, {"backend", "cpu"}, {"phase", 0}, {"qubits", *qubits}, {"program", programm}};
  // A question that is not an object is left out, and the circuit is then sampled as usual.
  if (anfrage.contains("frage") && anfrage["frage"].is_object()) {
    sauber["frage"] = Versuche::frage(*qubits, anfrage["frage"]);
  }
  // The key's presence alone decides; its value is not looked at.
  if (anfrage.contains("reference")) sauber["reference"] = "aer";
  return sauber;
}

}  // namespace

const std::vector<Versuche::Schloss>& Versuche::schloesser() {
  // Built once and never changed, so the row pointers given out by schlossFuer stay valid while
  // the program runs.
  static const std::vector<Schloss> tafel = {
      {10, 999, 25}, {14, 9999, 100}, {20, 999999, 804}, {24, 9999999, 3216}, {27, 99999999, 9099},
  };
  return tafel;
}

const Versuche::Schloss* Versuche::schlossFuer(int64_t qubits) {
  for (const Schloss& s : schloesser()) {
    if (s.qubits == qubits) return &s;
  }
  return nullptr;
}

std::optional<int64_t> Versuche::ganzzahl(const json& wert) {
  return gemeinsam::ganzzahl(wert, gemeinsam::Ganzzahlregel::begrenzt);
}

json Versuche::pruefen(const json& anfrage) {
  if (!anfrage.is_object() || !anfrage.contains("preset") || !anfrage["preset"].is_string()) {
    ablehnen("Wähle einen der angebotenen Lernversuche.");
  }
  const std::optional<Versuchsart> art = versuchsartVon(anfrage);
  if (!art) ablehnen("Wähle einen der angebotenen Lernversuche.");
  if (art == Versuchsart::teilchenlabor || art == Versuchsart::wand) return Teilchenlabor::pruefen(anfrage);
  if (art == Versuchsart::circuit) return kreisPruefen(anfrage);
  for (const auto& [schluessel, wert] : anfrage.items()) {
    if (!kErlaubteSchluessel.count(schluessel)) ablehnen("Nur die angebotenen Lernversuche sind erlaubt.");
  }

  double winkel = anfrage.contains("phase") ? zahl(anfrage["phase"]).value_or(180) : 180;
  // The finiteness test is needed because NaN would pass both comparisons.
  if (!std::isfinite(winkel) || winkel < 0 || winkel > 360) ablehnen("Ungültiger Winkel.");

  // A missing value and one that is not an integer both give nothing, so the defaults below
  // replace either.
  auto wert = [&](const char* schluessel) {
    return anfrage.contains(schluessel) ? ganzzahl(anfrage[schluessel]) : std::nullopt;
  };
  const int64_t m = wert("searchQubits").value_or(6);
  const bool schlossModus = anfrage.contains("purpose") && anfrage["purpose"] == "lock";
  const Schloss* schloss = schlossModus ? schlossFuer(m) : nullptr;
  const bool suche = art == Versuchsart::suche;
  // Checked for every preset that gets here; without searchQubits the default 6 passes.
  bool anzahlErlaubt = m == 6 || m == 8 || m == 10 || m == 12 || schloss;
  // Lock mode accepts table sizes only, so 12 qubits are refused there although a free search
  // allows them. This also guarantees that schloss is not null when its highest code is read
  // below.
  if (suche && schlossModus && !schloss) anzahlErlaubt = false;
  if (!anzahlErlaubt) ablehnen("Die Suche bietet 6, 8, 10 oder 12 Such-Qubits.");

  // Two-qubit Grover has the targets 0 to 3. A free search with 6 qubits goes up to 63, a lock
  // with 10 qubits only to 999.
  int64_t hoechstes = 3;
  if (suche) hoechstes = schlossModus ? schloss->hoechster : (int64_t(1) << m) - 1;
  const int64_t ziel = wert("target").value_or(3);
  const int64_t a = wert("a").value_or(1);
  const int64_t b = wert("b").value_or(1);
  if (ziel < 0 || ziel > hoechstes || (a != 0 && a != 1) || (b != 0 && b != 1)) ablehnen("Ungültige Eingabe.");

  json sauber = {{"preset", presetName(*art)}};
  sauber["backend"] = anfrage.contains("backend") && anfrage["backend"].is_string() ? anfrage["backend"] : json("auto");
  sauber["phase"] = anfrage.contains("phase") ? anfrage["phase"] : json(180);
  if (anfrage.contains("lockProtocol")) sauber["lockProtocol"] = anfrage["lockProtocol"];
  if (schlossModus) sauber["purpose"] = "lock";
  if (art == Versuchsart::adder) {
    sauber["a"] = a;
    sauber["b"] = b;
  }
  if (art == Versuchsart::grover || suche) sauber["target"] = ziel;
  // Left out when the page sent none; ausfuehren then assumes the same 6.
  if (anfrage.contains("searchQubits")) sauber["searchQubits"] = m;
  return sauber;
}
