/*
 * Runs a cleaned request on the library and shapes the reply into the result JSON. The kind of
 * experiment decides the path: table presets get a fixed gate program, playground circuits are
 * translated first and then either sampled or handed on as a network question, and a search passes
 * its target and round count as arguments. Sampling and search runs are built by proben and go
 * through rechne, which turns a failed reply into a VersuchFehler. The common fields are then laid
 * down first and the experiment's own members put over them.
 */
#include <chrono>
#include <cmath>

#include "dienste/teilchenlabor.h"
#include "dienste/versuche.h"
#include "dienste/versuchsart.h"

using nlohmann::json;

namespace {

using Uhr = std::chrono::steady_clock;

double sekundenSeit(Uhr::time_point beginn) {
  return std::chrono::duration<double>(Uhr::now() - beginn).count();
}

// The fixed programs of the table presets: qubit count and instruction lines.
std::pair<int, std::vector<std::string>> festesProgramm(Versuchsart art, const json& anfrage) {
  if (art == Versuchsart::flip) return {1, {"X 0"}};
  if (art == Versuchsart::coin) return {1, {"H 0"}};
  if (art == Versuchsart::undo) return {1, {"H 0", "H 0"}};
  if (art == Versuchsart::bell) return {2, {"H 0", "CX 0 1"}};
  if (art == Versuchsart::adder) {
    std::vector<std::string> zeilen;
    // A missing input counts as 1, the same default that pruefen uses.
    if (anfrage.value("a", int64_t(1)) == 1) zeilen.push_back("X 0");
    if (anfrage.value("b", int64_t(1)) == 1) zeilen.push_back("X 1");
    // The carry must be computed before the sum, because CX overwrites qubit 1 with a XOR b. For a
    // = b = 1, CCX sets qubit 2, then CX clears qubit 1, leaving 101 with the highest qubit first:
    // carry 1, sum 0, and the untouched input a.
    zeilen.push_back("CCX 0 1 2");
    zeilen.push_back("CX 0 1");
    return {3, zeilen};
  }
  // Grover: mark the target by flipping its zero bits around CZ, then the diffusion step.
  const int64_t ziel = anfrage.value("target", int64_t(3));
  // CZ flips the sign of 11 only, so X on the target's zero bits maps the target onto 11 and the
  // same X gates afterwards map it back. Target 2 is binary 10: bit 0 is zero, so X 0 stands on
  // both sides of CZ.
  std::vector<std::string> markieren;
  if ((ziel & 1) == 0) markieren.push_back("X 0");
  if ((ziel & 2) == 0) markieren.push_back("X 1");
  std::vector<std::string> zeilen = {"H 0", "H 1"};
  zeilen.insert(zeilen.end(), markieren.begin(), markieren.end());
  zeilen.push_back("CZ 0 1");
  zeilen.insert(zeilen.end(), markieren.begin(), markieren.end());
  // With four candidates a single round already brings the whole amplitude onto the target, so no
  // repetition is needed.
  for (const char* z : {"H 0", "H 1", "X 0", "X 1", "CZ 0 1", "X 0", "X 1", "H 0", "H 1"}) zeilen.push_back(z);
  return {2, zeilen};
}

// A sampling job of the experiments: 2048 shots, seed 42.
Kern::Auftrag proben(int64_t qubits, std::vector<std::string> zeilen, std::vector<std::string> argumente = {}) {
  Kern::Auftrag a;
  a.qubits = qubits;
  a.schuesse = Versuche::schuesse;
  a.startwert = Versuche::startwert;
  a.ausgabe = Kern::Ausgabe::proben;
  a.argumente = std::move(argumente);
  a.zeilen = std::move(zeilen);
  return a;
}

// The reply's answer counts, summed per key (cut to `stellen` characters when given); empty when the
// counts are missing or not an object of integers.
json zaehlen(const json& antwort, size_t stellen = std::string::npos) {
  json summe = json::object();
  if (!antwort.contains("counts") || !antwort["counts"].is_object()) return summe;
  // Checked in a pass of its own, so that one bad count gives an empty result instead of a partial
  // sum.
  for (const auto& [schluessel, wert] : antwort["counts"].items()) {
    if (!Versuche::ganzzahl(wert)) return json::object();
  }
  for (const auto& [schluessel, wert] : antwort["counts"].items()) {
    std::string kurz = schluessel.substr(0, stellen);
    // Cut keys can coincide, so counts are added rather than assigned: with a length of 2, "100"
    // and "101" both go to "10".
    summe[kurz] = summe.value(kurz, int64_t(0)) + *Versuche::ganzzahl(wert);
  }
  return summe;
}

// The experiment's own members over the core fields.
json zusammen(json kern, const json& eigene) {
  // A member present in both is taken from eigene.
  for (const auto& [schluessel, wert] : eigene.items()) kern[schluessel] = wert;
  return kern;
}

// A classical search for the target: candidates tried one after another until it is found. The span of
// this scan is what the search results compare the quantum search with.
double klassischeSuche(int64_t kandidaten, int64_t ziel) {
  // Read anew through volatile in each step, so the compiler cannot work out the hit in advance
  // and drop the scan being timed.
  volatile int64_t gesucht = ziel;
  auto beginn = Uhr::now();
  int64_t gefunden = -1;
  for (int64_t k = 0; k < kandidaten; ++k) {
    if (k == gesucht) {
      gefunden = k;
      break;
    }
  }
  double spanne = sekundenSeit(beginn);
  // The volatile write counts as a use of the scan's result.
  volatile int64_t senke = gefunden;
  (void)senke;
  return spanne;
}

}  // namespace

int64_t Versuche::runden(double kandidaten) {
  // For 64 candidates this is 8 * 0.7854 - 0.5 = 5.78, rounded to 6. Very small counts would round
  // to 0, so the result is held at 1 or more.
  double r = std::sqrt(kandidaten) * 0.7853981633974483 - 0.5;
  return std::max<int64_t>(1, std::llround(r));
}

std::pair<json, double> Versuche::rechne(const Kern::Auftrag& auftrag, Kern::Tor& kern) {
  auto beginn = Uhr::now();
  // The clock runs around the whole blocking call, so the wall span can be well above the
  // library's own compute time.
  Kern::Antwort antwort = kern.rechnen(auftrag);
  double wand = sekundenSeit(beginn);
  // Must come before the general check, or a cancel would be reported as a refusal by the library.
  if (antwort.art == Kern::Antwort::Art::abgebrochen) throw VersuchFehler{antwort.deutsch};
  if (!antwort.fertig()) throw VersuchFehler{"Der Rechenkern lehnte ab: " + antwort.text};
  return {std::move(antwort.daten), wand};
}

json Versuche::kernFelder(const json& antwort, double wand) {
  // A missing or non-numeric time becomes 0 and does not fail the run. The same number fills both
  // core_compute and total_inprocess; only isolated_wall is measured on this side.
  double t = antwort.contains("compute_seconds") && antwort["compute_seconds"].is_number()
                 ? antwort["compute_seconds"].get<double>()
                 : 0.0;
  json felder = {
      {"timing", {{"core_compute", t}, {"total_inprocess", t}, {"isolated_wall", wand}}},
      {"device", antwort.contains("device") ? antwort["device"] : json("CPU")},
      {"method", antwort.contains("method") ? antwort["method"] : json("statevector")},
      {"precision", antwort.contains("precision") ? antwort["precision"] : json("double")},
      {"output", "samples"},
      {"implementation", implementierung},
  };
  // Copied only when the library sent them, so the result gets no invented defaults for these.
  for (const char* k : {"representation", "groups", "largest_group"}) {
    if (antwort.contains(k)) felder[k] = antwort[k];
  }
  return felder;
}

json Versuche::ausfuehren(const json& anfrage, Kern::Tor& kern) {
  const std::optional<Versuchsart> art = versuchsartVon(anfrage);
  if (!art) throw VersuchFehler{"Unbekannter Versuch."};
  switch (*art) {
    case Versuchsart::teilchenlabor:
    case Versuchsart::wand:
      return Teilchenlabor::ausfuehren(anfrage, kern);
    case Versuchsart::circuit: {
      const int64_t qubits = anfrage.value("qubits", int64_t(0));
      std::vector<std::string> zeilen = spielwiese(qubits, anfrage.value("program", ""));
      // A network question replaces the sampling run, and netz builds the complete result itself,
      // without kernFelder.
      if (anfrage.contains("frage") && anfrage["frage"].is_object()) return netz(qubits, zeilen, anfrage["frage"], kern);
      // The reply then lists only the most frequent answers; the shots of the others are counted
      // in "rest", so the listed counts and the rest add up to all shots.
      auto [antwort, wand] = rechne(proben(qubits, zeilen, {"top", std::to_string(oben)}), kern);
      return zusammen(kernFelder(antwort, wand),
                      {{"qubits", qubits},
                       {"gates", zeilen.size()},
                       {"value", antwort.contains("counts") ? antwort["counts"] : json::object()},
                       {"rest", antwort.contains("rest") ? antwort["rest"] : json(0)},
                       {"distinct", antwort.contains("distinct") ? antwort["distinct"] : json(0)},
                       {"shots", schuesse}});
    }
    case Versuchsart::flip:
    case Versuchsart::coin:
    case Versuchsart::undo:
    case Versuchsart::bell:
    case Versuchsart::adder:
    case Versuchsart::grover: {
      auto [qubits, zeilen] = festesProgramm(*art, anfrage);
      auto [antwort, wand] = rechne(proben(qubits, zeilen), kern);
      return zusammen(kernFelder(antwort, wand),
                      {{"qubits", qubits},
                       {"value", zaehlen(antwort, art == Versuchsart::adder ? 2 : std::string::npos)},
                       {"shots", schuesse},
                       {"gates", zeilen.size()}});
    }
    case Versuchsart::suche: {
      const int64_t m = anfrage.value("searchQubits", int64_t(6));
      const int64_t ziel = anfrage.value("target", int64_t(3));
      const Schloss* schloss = anfrage.value("purpose", "") == "lock" ? schlossFuer(m) : nullptr;
      // Has to stand before the shifts below: 1 << 62 still fits into int64_t, one more would not.
      // A lock of a size missing from the table is refused and not searched as an ordinary one.
      if (m < 1 || m > 62 || (anfrage.value("purpose", "") == "lock" && !schloss)) throw VersuchFehler{"Unbekannter Versuch."};
      // Lock codes start at 0, so a highest code of 999 means 1000 candidates, fewer than the 1024
      // states of its 10 qubits.
      const int64_t kandidaten = schloss ? schloss->hoechster + 1 : int64_t(1) << m;
      const int64_t runden = schloss ? schloss->runden : Versuche::runden(double(int64_t(1) << m));
      // The job has no instruction lines; target and rounds tell the library what to do. proben
      // sets the sampling output, so the Grover output must be set after it.
      Kern::Auftrag suche = proben(m, {}, {std::to_string(ziel), std::to_string(runden)});
      suche.ausgabe = Kern::Ausgabe::grover;
      auto [antwort, wand] = rechne(suche, kern);
      json ergebnis = zusammen(kernFelder(antwort, wand), {{"qubits", m}, {"value", zaehlen(antwort)}, {"shots", schuesse}});
      // Limits the time spent on the classical scan. The 20-qubit lock with exactly 1000000 codes
      // is still scanned, the 24-qubit lock with ten million is not, and its timing then lacks
      // this member.
      if (kandidaten <= 1000000) ergebnis["timing"]["classical_search_wall"] = klassischeSuche(kandidaten, ziel);
      return ergebnis;
    }
  }

  // Each case above returns or throws, so this is reached only by a kind that has no case.
  throw VersuchFehler{"Unbekannter Versuch."};
}
