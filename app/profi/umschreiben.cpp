/*
 * Rewrites programs between OpenQASM and the native format, preparing the text first in both
 * directions. Going to the native format, the prepared lines are already the program and only need
 * a header. Going to OpenQASM, each prepared line is matched with its parsed gate, rebuilt as an
 * instruction and refused if the gate does not account for the whole line. The classical bits in
 * use are collected along the way, so the register declarations are put together last although
 * they stand above the instructions.
 */
#include "profi/umschreiben.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <unordered_map>

#include "gemeinsam/zeilen.h"
#include "gemeinsam/zitat.h"
#include "kern/gatter_tabelle.h"
#include "profi/profi_fehler.h"
#include "profi/programm_leser.h"
#include "profi/vorbereiten.h"

namespace ProgrammLeser {

namespace {

// Ends every line with a newline, the last one included; the reserved length counts these.
std::string verbunden(const std::vector<std::string>& zeilen) {
  size_t laenge = 0;
  for (const auto& z : zeilen) laenge += z.size() + 1;
  std::string aus;
  aus.reserve(laenge);
  for (const auto& z : zeilen) {
    aus += z;
    aus += '\n';
  }
  return aus;
}

// One instruction line of a native editor text as the user wrote it: its 1-based editor line and its
// text without comment and outer blanks.
struct Quellzeile {
  int nummer = 0;
  std::string_view text;
};

// The editor lines behind the prepared lines, in the same order: the lines that are neither empty nor
// comments nor "QUBITS" lines.
std::vector<Quellzeile> quellzeilen(std::string_view text) {
  std::vector<Quellzeile> aus;
  gemeinsam::Zeilen zeilen(text);
  while (const std::optional<std::string_view> roh = zeilen.naechste()) {
    const int nummer = static_cast<int>(zeilen.nummer());
    std::string_view zeile = gemeinsam::ohneWagenruecklauf(*roh);
    // Without a '#' find returns npos, and substr then keeps the whole line.
    zeile = zeile.substr(0, zeile.find('#'));
    const size_t a = zeile.find_first_not_of(" \t");
    if (a == std::string_view::npos) continue;
    zeile = zeile.substr(a, zeile.find_last_not_of(" \t") - a + 1);
    std::string name(zeile.substr(0, zeile.find(' ')));
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name == "QUBITS") continue;
    // The number counts all editor lines, skipped ones included: "QUBITS 2", "# x", "H 0" gives
    // the single entry 3, "H 0".
    aus.push_back({nummer, zeile});
  }
  return aus;
}

std::string operanden(const Gatter& g) {
  std::string aus;
  for (size_t i = 0; i < g.qubits.size(); ++i) {
    if (i > 0) aus += ", ";
    aus += "q[" + ganzeZahlText(g.qubits[i]) + "]";
  }
  return aus;
}

std::string parameter(const std::vector<double>& werte) {
  std::string aus;
  for (size_t i = 0; i < werte.size(); ++i) {
    if (i > 0) aus += ", ";
    aus += zahl(werte[i]);
  }
  return aus;
}

// True when the gate carries every operand and parameter of its line and nothing more, and its
// classical bits have OpenQASM names.
bool vollstaendig(const Gatter& g, std::string_view zeile) {
  const Form f = form().find(g.name)->second;
  // M keeps its classical bit in g.bit and not among the qubits, so exactly one qubit is expected
  // there.
  const bool mitBit = g.name == "M";
  if (g.qubits.size() != static_cast<size_t>(mitBit ? 1 : f.qubits)) return false;
  if (mitBit && (!g.bit || *g.bit < 0)) return false;
  if (g.winkel.size() != static_cast<size_t>(f.parameter)) return false;
  if (g.bedingung && g.bedingung->bit < 0) return false;
  // A condition adds three words (IF, bit, value) to the name, operands and parameters: "IF 0 1 X
  // 0" must have 3 + 1 + 1 + 0 = 5. A surplus word changes the count and gets the line refused.
  return woerter(zeile).size() == static_cast<size_t>((g.bedingung ? 3 : 0) + 1 + f.qubits + f.parameter);
}

}  // namespace

std::string nachPhasenhof(std::string_view qasm) {
  const Vorbereitet v = ProfiRechner::vorbereiten(qasm, ProgrammFormat::qasm);
  std::vector<std::string> zeilen;
  zeilen.reserve(v.zeilen.size() + 3);
  zeilen.push_back("# Umgeschrieben aus OpenQASM");
  // True when there is one register as wide as the qubits and qubit i is measured into bit i.
  // Answers per qubit then read like those of the register, and no note is needed; a swapped pair
  // such as mess = {1, 0} makes it false.
  bool schlicht =
      v.cregs.size() == 1 && v.clbits == v.qubits && v.mess.size() == static_cast<size_t>(v.qubits);
  for (size_t i = 0; schlicht && i < v.mess.size(); ++i) schlicht = v.mess[i] == static_cast<long long>(i);
  if (!v.dynamisch && !v.cregs.empty() && !schlicht)
    zeilen.push_back(
        "# Die Ergebnisse stehen hier je Qubit, höchstes zuerst; die Namen der klassischen Register gibt es "
        "im Phasenhof-Format nicht.");
  // Written out even if the gates would imply a count, because a declared qubit that no gate
  // touches would otherwise be lost.
  zeilen.push_back("QUBITS " + ganzeZahlText(v.qubits));
  zeilen.insert(zeilen.end(), v.zeilen.begin(), v.zeilen.end());
  return verbunden(zeilen);
}

std::string nachOpenQASM(std::string_view eigen) {
  const Vorbereitet v = ProfiRechner::vorbereiten(eigen, ProgrammFormat::eigen);
  const Programmansicht p = ansicht(v);
  if (p.fehler) throw ProfiFehler(*p.fehler);

  // The id of a gate is the index of its prepared line. A line without a gate stays null and is
  // refused below. The pointers lead into p.gatter, which must not change while they are in use.
  std::vector<const Gatter*> nachZeile(v.zeilen.size(), nullptr);
  for (const Gatter& g : p.gatter) nachZeile[static_cast<size_t>(g.id)] = &g;
  const std::vector<Quellzeile> quellen = quellzeilen(eigen);
  const auto nichtUmschreibbar = [&](size_t k) {
    // An editor line is named only when both lists have the same length; otherwise index k could
    // point to the wrong line, and the prepared text is quoted alone.
    if (quellen.size() == v.zeilen.size())
      return ProfiFehler("Zeile " + ganzeZahlText(quellen[k].nummer) + ": „" + gemeinsam::zitat(quellen[k].text) +
                             "“ lässt sich nicht umschreiben.",
                         quellen[k].nummer);
    return ProfiFehler("„" + gemeinsam::zitat(v.zeilen[k]) + "“ lässt sich nicht umschreiben.");
  };

  // The set holds each bit once and in ascending order, which becomes the order of the registers.
  std::set<long long> bits;
  std::vector<std::string> anweisungen;
  anweisungen.reserve(v.zeilen.size());
  for (size_t k = 0; k < v.zeilen.size(); ++k) {
    const Gatter* g = nachZeile[k];
    if (g == nullptr) throw nichtUmschreibbar(k);
    std::string a;
    const Kern::GatterArt* art = Kern::gatterArt(g->name);
    if (g->name == "M") {
      // The fallbacks only avoid reading missing values; vollstaendig refuses an M without its
      // qubit or bit before the text is kept.
      const int q = g->qubits.empty() ? 0 : g->qubits[0];
      const long long b = g->bit.value_or(q);
      a = "measure q[" + ganzeZahlText(q) + "] -> b" + ganzeZahlText(b) + "[0];";
    } else if (art && !art->qasm.empty() && art->parameter == 0) {
      a = std::string(art->qasm) + " " + operanden(*g) + ";";
    } else if (art && !art->qasm.empty()) {
      a = std::string(art->qasm) + "(" + parameter(g->winkel) + ") " + operanden(*g) + ";";
    } else if (g->name == "XXZ") {
      // One XXZ becomes three gates, and the second parameter scales only the last: 0.5 and 2 give
      // rxx(0.5), ryy(0.5) and rzz(1).
      if (g->winkel.size() == 2) {
        const std::string ops = operanden(*g), theta = zahl(g->winkel[0]);
        a = "rxx(" + theta + ") " + ops + "; ryy(" + theta + ") " + ops + "; rzz(" +
            zahl(g->winkel[0] * g->winkel[1]) + ") " + ops + ";";
      }
    } else {
      throw ProfiFehler(
          "„" + gemeinsam::zitat(g->name) +
          "“ gibt es in OpenQASM nicht. Rauschen, MARK und DIFFUSE bleiben im Phasenhof-Format.");
    }
    // Comes after the choice by name, so gates OpenQASM lacks have already left with their own
    // message, and before the text is stored.
    if (!vollstaendig(*g, v.zeilen[k])) throw nichtUmschreibbar(k);
    if (g->bedingung) {
      // An OpenQASM 2 condition covers one operation only, so the second and third of the three
      // gates would run regardless.
      if (g->name == "XXZ") throw ProfiFehler("Eine Bedingung vor XXZ geht in OpenQASM 2 nicht.");
      a = "if (b" + ganzeZahlText(g->bedingung->bit) + " == " + ganzeZahlText(g->bedingung->wert) + ") " + a;
      bits.insert(g->bedingung->bit);
    }
    if (g->bit) bits.insert(*g->bit);
    anweisungen.push_back(std::move(a));
  }

  std::vector<std::string> zeilen = {
      "OPENQASM 2.0;",
      "include \"qelib1.inc\";",
      "// Umgeschrieben aus dem Phasenhof-Format",
      "qreg q[" + ganzeZahlText(p.qubits) + "];",
  };
  if (p.dynamisch) {
    // OpenQASM 2 conditions compare a whole register, not a single bit, so each bit gets a
    // register of its own: "IF 1 1 X 0" becomes "if (b1 == 1) x q[0];".
    for (long long b : bits) zeilen.push_back("creg b" + ganzeZahlText(b) + "[1];");
  } else {
    zeilen.push_back("creg c[" + ganzeZahlText(p.qubits) + "];");
  }
  zeilen.insert(zeilen.end(), std::make_move_iterator(anweisungen.begin()),
                std::make_move_iterator(anweisungen.end()));
  if (!p.dynamisch) zeilen.push_back("measure q -> c;");
  return verbunden(zeilen);
}

}  // namespace ProgrammLeser
