#include "profi/vorbereiten.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gemeinsam/json_ganzzahl.h"
#include "gemeinsam/zeilen.h"
#include "gemeinsam/zitat.h"
#include "kern/kern.h"
#include "kern/gatter_tabelle.h"
#include "kern/meldungen.h"
#include "profi/programm_leser.h"
#include "profi/profi_fehler.h"

namespace ProfiRechner {
namespace {

using Woerter = std::span<const std::string>;

std::string gross(std::string_view wort) {
  std::string text(wort);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A decimal integer with an optional sign, the whole word; a number too large for 64 bits is none.
std::optional<int64_t> ganzzahl(std::string_view wort) {
  if (!wort.empty() && wort.front() == '+') {
    wort.remove_prefix(1);
    if (!wort.empty() && wort.front() == '-') return std::nullopt;
  }
  int64_t wert = 0;
  const auto [p, ec] = std::from_chars(wort.data(), wort.data() + wort.size(), wert);
  if (wort.empty() || ec != std::errc() || p != wort.data() + wort.size()) return std::nullopt;
  return wert;
}

// The words of an instruction (after its name) that name qubits: by its shape in the gate table; all of
// them for a name outside it.
Woerter qubitWoerter(const std::string& name, Woerter args) {
  const size_t n = args.size();
  if (name == "IF") {
    // IF <bit> <value> <instruction...>: the qubits of the inner instruction.
    if (n < 3) return {};
    return qubitWoerter(gross(args[2]), args.subspan(3));
  }
  const Kern::GatterArt* art = Kern::gatterArt(name);
  if (!art) return args;
  if (name == "M") return args.first(std::min<size_t>(n, 1));  // then the classical bit
  if (name == "XXZ") return args.first(std::min<size_t>(n, 2));
  if (art->qubits == 0) return {};
  const size_t p = static_cast<size_t>(art->parameter);
  return args.first(n >= p ? n - p : 0);  // the parameters stand last
}

std::vector<std::string> woerter(std::string_view zeile) {
  std::vector<std::string> ergebnis;
  size_t pos = 0;
  while (pos < zeile.size()) {
    const size_t ende = std::min(zeile.find(' ', pos), zeile.size());
    if (ende > pos) ergebnis.emplace_back(zeile.substr(pos, ende - pos));
    pos = ende + 1;
  }
  return ergebnis;
}

// The words of a line (split at blanks) as views, one at a time.
class Woerterweise {
 public:
  explicit Woerterweise(std::string_view zeile) : rest_(zeile) {}
  std::optional<std::string_view> naechstes() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    if (rest_.empty()) return std::nullopt;
    const std::string_view wort = rest_.substr(0, rest_.find(' '));
    rest_.remove_prefix(wort.size());
    return wort;
  }

 private:
  std::string_view rest_;
};

bool gleichOhneFall(std::string_view wort, std::string_view gross) {
  if (wort.size() != gross.size()) return false;
  for (size_t i = 0; i < wort.size(); ++i) {
    const char c = wort[i] >= 'a' && wort[i] <= 'z' ? static_cast<char>(wort[i] - 'a' + 'A') : wort[i];
    if (c != gross[i]) return false;
  }
  return true;
}

// How long the line passed on for `zeile` would be (its words joined by single blanks), counted no
// further than one character beyond the library's longest line.
size_t weitergegebeneLaenge(std::string_view zeile) {
  size_t laenge = 0;
  Woerterweise w(zeile);
  while (laenge <= Kern::kLaengsteAnweisung) {
    const std::optional<std::string_view> wort = w.naechstes();
    if (!wort) break;
    laenge += (laenge > 0 ? 1 : 0) + wort->size();
  }
  return laenge;
}

std::string_view gestutzt(std::string_view zeile) {
  const auto leer = [](char c) { return c == ' ' || c == '\t'; };
  while (!zeile.empty() && leer(zeile.front())) zeile.remove_prefix(1);
  while (!zeile.empty() && leer(zeile.back())) zeile.remove_suffix(1);
  return zeile;
}

// What the library would refuse in one passed-on line, in German, checked here because only here the
// editor line is known: an unknown name, missing, unreadable or extra operands, a qubit outside the count,
// a repeated qubit, an unusable angle or probability, a condition the library does not take.
std::optional<std::string> zeilenFehler(const std::string& zeile, int64_t qubits) {
  // The library separates words at any white space.
  std::string getrennt = zeile;
  for (char& c : getrennt)
    if (c == '\t' || c == '\v' || c == '\f' || c == '\r') c = ' ';
  const std::vector<std::string> w = woerter(getrennt);
  Woerter rest = Woerter(w).subspan(1);
  std::string name = w[0];
  if (name == "IF") {
    const std::optional<int64_t> bit = rest.size() >= 1 ? ganzzahl(rest[0]) : std::nullopt;
    const std::optional<int64_t> wert = rest.size() >= 2 ? ganzzahl(rest[1]) : std::nullopt;
    if (!bit || !wert || rest.size() < 3 || *bit < 0 || *bit >= qubits || (*wert != 0 && *wert != 1))
      return Kern::deutsch("Invalid condition");
    name = rest[2];
    rest = rest.subspan(3);
  }
  const Kern::GatterArt* art = Kern::gatterArt(name);
  if (!art) return "Unbekanntes Gatter „" + gemeinsam::zitat(name) + "“. Erlaubt sind " + Kern::erlaubteGatter() + ".";
  if (name == "MARK") {
    const std::optional<int64_t> zustand = rest.empty() ? std::nullopt : ganzzahl(rest[0]);
    if (!zustand || *zustand < 0) return Kern::deutsch("Invalid marked state");
    if (qubits < 63 && *zustand >= (int64_t{1} << qubits)) return Kern::deutsch("Marked state out of range");
    rest = rest.subspan(1);
  }
  const size_t noetig = static_cast<size_t>(art->qubits + art->parameter);
  if (rest.size() < noetig) return Kern::deutsch("Missing or invalid instruction argument");
  if (rest.size() > noetig) return Kern::deutsch("Extra instruction argument");
  std::vector<int64_t> draehte;
  for (int i = 0; i < art->qubits; ++i) {
    const std::optional<int64_t> q = ganzzahl(rest[static_cast<size_t>(i)]);
    if (!q) return Kern::deutsch("Missing or invalid instruction argument");
    draehte.push_back(*q);
  }
  // M names a qubit and a classical bit; the bit is checked like a qubit, as the library does.
  for (int64_t q : draehte)
    if (q < 0 || q >= qubits)
      return "Qubit " + std::to_string(q) + " liegt außerhalb von QUBITS " + std::to_string(qubits) + ".";
  if (name != "M")
    for (size_t i = 0; i < draehte.size(); ++i)
      for (size_t j = i + 1; j < draehte.size(); ++j)
        if (draehte[i] == draehte[j]) return Kern::deutsch("Repeated wire");
  for (int i = art->qubits; i < art->qubits + art->parameter; ++i) {
    const std::optional<double> p = ProgrammLeser::kommazahl(rest[static_cast<size_t>(i)]);
    if (!p) return Kern::deutsch("Missing or invalid instruction argument");
    if (!std::isfinite(*p) || std::fabs(*p) > 1e6) return Kern::deutsch("Invalid angle");
    const bool rauschen = name == "BITFLIP" || name == "PHASEFLIP" || name == "DAMP";
    if (rauschen && !(*p >= 0.0 && *p <= 1.0))
      return Kern::deutsch("Noise probability must be 0..1");
  }
  return std::nullopt;
}

Vorbereitet eigenesFormat(std::string_view text, bool jedeZeile) {
  Vorbereitet ergebnis;
  std::vector<int64_t> quellen;  // the editor line of each passed-on line
  std::optional<int64_t> erklaert;
  int64_t groesster = -1, groessterZeile = 0;  // the largest qubit index and its first line
  gemeinsam::Zeilen zeilen(text);
  while (const std::optional<std::string_view> roh = zeilen.naechste()) {
    const int64_t k = zeilen.nummer();
    std::string_view zeile = gemeinsam::ohneWagenruecklauf(*roh);
    zeile = gestutzt(zeile.substr(0, zeile.find('#')));
    if (zeile.empty()) continue;

    // The first word says what the line is. An instruction line is split into words only once it is
    // known to be one the library takes (no more lines than it reads, none longer), so that no text costs
    // more than a few times its size and a refusal comes at the line that goes too far.
    Woerterweise woerterweise(zeile);
    const std::string_view erstes = *woerterweise.naechstes();
    if (gleichOhneFall(erstes, "QUBITS")) {
      const std::optional<std::string_view> zahl = woerterweise.naechstes();
      const std::optional<int64_t> anzahl = zahl && !woerterweise.naechstes() ? ganzzahl(*zahl) : std::nullopt;
      if (!anzahl || *anzahl <= 0)
        throw ProfiFehler("Zeile " + std::to_string(k) + ": „QUBITS“ braucht eine Zahl.", k);
      erklaert = anzahl;
      continue;
    }
    if (gleichOhneFall(erstes, "PHASENHOF_CORE_V1"))
      throw ProfiFehler("Zeile " + std::to_string(k) +
                            ": Die Kopfzeile setzt die App selbst. Schreib nur „QUBITS n“ und die Gatter.",
                        k);
    if (ergebnis.zeilen.size() == Kern::kHoechstensAnweisungen)
      throw ProfiFehler("Zeile " + std::to_string(k) + ": " + Kern::deutsch("Too many instructions"), k);
    if (weitergegebeneLaenge(zeile) > Kern::kLaengsteAnweisung)
      throw ProfiFehler("Zeile " + std::to_string(k) + ": " + Kern::deutsch("Instruction too long"), k);

    const std::vector<std::string> w = woerter(zeile);
    const std::string name = gross(w[0]);
    if (name == "M" || name == "RESET" || name == "IF") ergebnis.dynamisch = true;
    const Woerter args = Woerter(w).subspan(1);
    for (const std::string& wort : qubitWoerter(name, args)) {
      if (const auto index = ganzzahl(wort); index && *index > groesster) {
        groesster = *index;
        groessterZeile = k;
      }
    }
    if (name == "OPENQASM")
      throw ProfiFehler("Zeile " + std::to_string(k) +
                            ": Das ist ein OpenQASM-Programm. Stell das Format oben auf „OpenQASM“.",
                        k);
    std::string weiter = name;
    for (const std::string& wort : args) weiter += " " + wort;
    ergebnis.zeilen.push_back(std::move(weiter));
    quellen.push_back(k);
  }

  // Without a QUBITS line the count is the largest index + 1; at the top of the range it stays there, and
  // the index then lies outside.
  const int64_t anzahl = erklaert ? *erklaert
                         : groesster == std::numeric_limits<int64_t>::max() ? groesster
                                                                            : groesster + 1;
  if (anzahl < 1)
    throw ProfiFehler("Das Programm ist leer. Schreib zum Beispiel „QUBITS 2“, „H 0“ und „CX 0 1“.");
  if (groesster >= anzahl)
    throw ProfiFehler("Zeile " + std::to_string(groessterZeile) + ": Qubit " + std::to_string(groesster) +
                          " liegt außerhalb von QUBITS " + std::to_string(anzahl) + ".",
                      groessterZeile);
  for (size_t i = 0; jedeZeile && i < ergebnis.zeilen.size(); ++i) {
    if (std::optional<std::string> fehler = zeilenFehler(ergebnis.zeilen[i], anzahl))
      throw ProfiFehler("Zeile " + std::to_string(quellen[i]) + ": " + *fehler, quellen[i]);
  }
  ergebnis.qubits = anzahl;
  return ergebnis;
}

// An integer of a reply: a JSON integer that fits 64 bits.
std::optional<int64_t> ganzzahl(const nlohmann::json& wert) { return gemeinsam::ganzzahl(wert); }

// The last line before line `zeile` that holds code (outside // comments), when it does not end a
// statement or block itself; otherwise `zeile`.
int64_t statementEnde(std::string_view text, int64_t zeile) {
  int64_t letzte = 0;
  char zeichen = ';';
  gemeinsam::Zeilen zeilen(text);
  for (std::optional<std::string_view> roh; (roh = zeilen.naechste()) && zeilen.nummer() < zeile;) {
    const int64_t k = zeilen.nummer();
    std::string_view z = *roh;
    z = gestutzt(z.substr(0, z.find("//")));
    while (!z.empty() && z.back() == '\r') z = gestutzt(z.substr(0, z.size() - 1));
    if (z.empty()) continue;
    letzte = k;
    zeichen = z.back();
  }
  if (zeilen.nummer() < zeile || letzte == 0 || zeichen == ';' || zeichen == '{' || zeichen == '}') return zeile;
  return letzte;
}

Vorbereitet openQasm(std::string_view text) {
  const nlohmann::json antwort = Kern::qasm(text);
  if (const auto e = antwort.find("error"); e != antwort.end() && e->is_string()) {
    const std::string fehler = e->get<std::string>();
    std::optional<int64_t> zeile = Kern::zeileAus(fehler);
    std::string meldung = Kern::qasmDeutsch(fehler);
    if (zeile && fehler.ends_with("expected ';'")) {
      // The reader stands at the next statement's first word; the statement without its ";" ended on the
      // last line before it that holds code.
      const int64_t ende = statementEnde(text, *zeile);
      if (ende != *zeile) {
        meldung.replace(0, meldung.find(':'), "Zeile " + std::to_string(ende));
        zeile = ende;
      }
    }
    throw ProfiFehler(std::move(meldung), zeile);
  }
  const auto q = antwort.find("qubits");
  const auto p = antwort.find("program");
  const std::optional<int64_t> qubits = q != antwort.end() ? ganzzahl(*q) : std::nullopt;
  if (!qubits || p == antwort.end() || !p->is_string())
    throw ProfiFehler("Der OpenQASM-Leser lieferte nichts Brauchbares.");
  if (*qubits <= 0) throw ProfiFehler("Das Programm hat keine Qubits.");

  Vorbereitet ergebnis;
  ergebnis.qubits = *qubits;
  if (const auto c = antwort.find("cregs"); c != antwort.end() && c->is_array()) {
    for (const nlohmann::json& reg : *c) {
      if (!reg.is_array() || reg.size() != 2 || !reg[0].is_string()) continue;
      const std::optional<int64_t> groesse = ganzzahl(reg[1]);
      if (groesse) ergebnis.cregs.emplace_back(reg[0].get<std::string>(), *groesse);
    }
  }
  const std::string programm = p->get<std::string>();
  gemeinsam::Zeilen zeilen(programm);
  while (const std::optional<std::string_view> zeile = zeilen.naechste())
    if (!zeile->empty()) ergebnis.zeilen.emplace_back(*zeile);
  if (const auto c = antwort.find("clbits"); c != antwort.end()) ergebnis.clbits = ganzzahl(*c).value_or(0);
  if (const auto m = antwort.find("measure"); m != antwort.end() && m->is_array()) {
    std::vector<int64_t> mess;
    for (const nlohmann::json& bit : *m) {
      const std::optional<int64_t> qubit = ganzzahl(bit);
      if (!qubit) {
        mess.clear();  // one unreadable entry makes the whole list unreadable
        break;
      }
      mess.push_back(*qubit);
    }
    ergebnis.mess = std::move(mess);
  }
  if (const auto d = antwort.find("dynamic"); d != antwort.end() && d->is_boolean())
    ergebnis.dynamisch = d->get<bool>();
  return ergebnis;
}

}  // namespace

Vorbereitet vorbereiten(std::string_view text, ProgrammFormat format, bool jedeZeile) {
  return format == ProgrammFormat::eigen ? eigenesFormat(text, jedeZeile) : openQasm(text);
}

}  // namespace ProfiRechner
