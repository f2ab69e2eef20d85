#include "profi/vorbereiten.h"

#include <charconv>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "kern/kern.h"
#include "profi/meldungen.h"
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

// The words of an instruction (after its name) that name qubits.
Woerter qubitWoerter(const std::string& name, Woerter args) {
  const size_t n = args.size();
  if (name == "M") return args.first(std::min<size_t>(n, 1));
  if (name == "RX" || name == "RY" || name == "RZ" || name == "P" || name == "CP" || name == "BITFLIP" ||
      name == "PHASEFLIP" || name == "DAMP")
    return args.first(n >= 1 ? n - 1 : 0);
  if (name == "U") return args.first(n >= 3 ? n - 3 : 0);
  if (name == "XXZ") return args.first(std::min<size_t>(n, 2));
  if (name == "MARK" || name == "DIFFUSE") return {};
  if (name == "IF") {
    // IF <bit> <value> <instruction...>: the qubits of the inner instruction.
    if (n < 3) return {};
    return qubitWoerter(gross(args[2]), args.subspan(3));
  }
  return args;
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

std::string_view gestutzt(std::string_view zeile) {
  const auto leer = [](char c) { return c == ' ' || c == '\t'; };
  while (!zeile.empty() && leer(zeile.front())) zeile.remove_prefix(1);
  while (!zeile.empty() && leer(zeile.back())) zeile.remove_suffix(1);
  return zeile;
}

Vorbereitet eigenesFormat(std::string_view text) {
  Vorbereitet ergebnis;
  std::optional<int64_t> erklaert;
  int64_t groesster = -1;
  int64_t k = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t ende = std::min(text.find('\n', pos), text.size());
    std::string_view zeile = text.substr(pos, ende - pos);
    pos = ende + 1;
    ++k;
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);  // a Windows line end
    zeile = gestutzt(zeile.substr(0, zeile.find('#')));
    if (zeile.empty()) continue;

    const std::vector<std::string> w = woerter(zeile);
    const std::string name = gross(w[0]);
    if (name == "QUBITS") {
      const std::optional<int64_t> anzahl = w.size() == 2 ? ganzzahl(w[1]) : std::nullopt;
      if (!anzahl || *anzahl <= 0)
        throw ProfiFehler("Zeile " + std::to_string(k) + ": „QUBITS“ braucht eine Zahl.", k);
      erklaert = anzahl;
      continue;
    }
    if (name == "PHASENHOF_CORE_V1")
      throw ProfiFehler("Zeile " + std::to_string(k) +
                            ": Die Kopfzeile setzt die App selbst. Schreib nur „QUBITS n“ und die Gatter.",
                        k);
    if (name == "M" || name == "RESET" || name == "IF") ergebnis.dynamisch = true;
    const Woerter args = Woerter(w).subspan(1);
    for (const std::string& wort : qubitWoerter(name, args)) {
      if (const auto index = ganzzahl(wort); index && *index > groesster) groesster = *index;
    }
    std::string weiter = name;
    for (const std::string& wort : args) weiter += " " + wort;
    ergebnis.zeilen.push_back(std::move(weiter));
  }

  // Without a QUBITS line the count is the largest index + 1; at the top of the range it stays there, and
  // the index then lies outside.
  const int64_t anzahl = erklaert ? *erklaert
                         : groesster == std::numeric_limits<int64_t>::max() ? groesster
                                                                            : groesster + 1;
  if (anzahl < 1)
    throw ProfiFehler("Das Programm ist leer. Schreib zum Beispiel „QUBITS 2“, „H 0“ und „CX 0 1“.");
  if (groesster >= anzahl)
    throw ProfiFehler("Qubit " + std::to_string(groesster) + " liegt außerhalb von QUBITS " +
                      std::to_string(anzahl) + ".");
  ergebnis.qubits = anzahl;
  return ergebnis;
}

// An integer of a reply: a JSON integer that fits 64 bits.
std::optional<int64_t> ganzzahl(const nlohmann::json& wert) {
  if (wert.is_number_unsigned()) {
    const uint64_t u = wert.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (wert.is_number_integer()) return wert.get<int64_t>();
  return std::nullopt;
}

Vorbereitet openQasm(std::string_view text) {
  const nlohmann::json antwort = Kern::qasm(text);
  if (const auto e = antwort.find("error"); e != antwort.end() && e->is_string()) {
    const std::string fehler = e->get<std::string>();
    throw ProfiFehler(qasmDeutsch(fehler), zeileAus(fehler));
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
  size_t pos = 0;
  while (pos <= programm.size()) {
    const size_t ende = std::min(programm.find('\n', pos), programm.size());
    if (ende > pos) ergebnis.zeilen.push_back(programm.substr(pos, ende - pos));
    pos = ende + 1;
  }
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

Vorbereitet vorbereiten(std::string_view text, ProgrammFormat format) {
  return format == ProgrammFormat::eigen ? eigenesFormat(text) : openQasm(text);
}

}  // namespace ProfiRechner
