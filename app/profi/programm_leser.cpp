/*
 * Places prepared program lines in a circuit diagram. `lesen` has the text prepared and passes the
 * result to `ansicht`, which splits a line into words, looks up the shape of its instruction,
 * reads the operands and picks a column. The next free column of every wire and classical bit is
 * carried from line to line, so lines must be handled in program order. Lines that cannot be
 * understood are skipped, while a refused text gives the empty view.
 */
#include "profi/programm_leser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

#include "kern/gatter_tabelle.h"
#include "numtext/numtext.h"
#include "profi/profi_fehler.h"
#include "profi/vorbereiten.h"

namespace ProgrammLeser {

const Formtabelle& form() {
  // Never destroyed: readings run on pool threads, and one may still be reading when the process exits
  // and destroys its statics.
  static const Formtabelle& tabelle = *new Formtabelle([] {
    Formtabelle t;
    for (const Kern::GatterArt& a : Kern::gatterTabelle()) t.emplace(std::string(a.name), Form{a.qubits, a.parameter});
    return t;
  }());
  return tabelle;
}

// The words are views into `zeile`, which must outlive them. Only the blank separates; a tab stays
// inside its word and makes a number there unreadable.
std::vector<std::string_view> woerter(std::string_view zeile) {
  std::vector<std::string_view> aus;
  size_t i = 0;
  while (i < zeile.size()) {
    while (i < zeile.size() && zeile[i] == ' ') ++i;
    const size_t anfang = i;
    while (i < zeile.size() && zeile[i] != ' ') ++i;
    if (i > anfang) aus.push_back(zeile.substr(anfang, i - anfang));
  }
  return aus;
}

namespace {

// A leading "+" is allowed once; from_chars takes only "-".
std::string_view ohnePlus(std::string_view wort) {
  // "+-1" and "++1" keep their plus, so from_chars refuses them.
  if (wort.size() > 1 && wort[0] == '+' && wort[1] != '-' && wort[1] != '+') wort.remove_prefix(1);
  return wort;
}

}  // namespace

std::optional<long long> ganzeZahl(std::string_view wort) {
  wort = ohnePlus(wort);
  long long wert = 0;
  const char* ende = wort.data() + wort.size();
  const auto [p, ec] = std::from_chars(wort.data(), ende, wert);
  // Stopping before the end refuses "5.0", which from_chars would read as 5.
  if (ec != std::errc() || p != ende || wort.empty()) return std::nullopt;
  return wert;
}

std::optional<double> kommazahl(std::string_view wort) {
  wort = ohnePlus(wort);
  if (wort.empty()) return std::nullopt;
  double wert = 0;
  const char* ende = wort.data() + wort.size();
  const auto [p, ec] = std::from_chars(wort.data(), ende, wert, std::chars_format::general);
  if (p != ende) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large becomes infinite, too small zero, as strtod rounds them.
    const size_t e = wort.find_first_of("eE");
    // from_chars leaves `wert` unchanged when out of range, so the exponent's sign decides:
    // "1e-999" gives 0, "-1e999" minus infinity.
    const bool klein = e != std::string_view::npos && e + 1 < wort.size() && wort[e + 1] == '-';
    const double betrag = klein ? 0.0 : HUGE_VAL;
    return wort[0] == '-' ? -betrag : betrag;
  }
  if (ec != std::errc()) return std::nullopt;
  return wert;
}

Programmansicht ansicht(const Vorbereitet& programm) {
  // Must come before the narrowing to int and the allocation of one entry per wire.
  if (programm.qubits > kHoechstensQubits) {
    Programmansicht leer = Programmansicht::leer();
    leer.fehler = kZuVieleQubits;
    return leer;
  }
  const int n = static_cast<int>(programm.qubits);
  Programmansicht v;
  // At least one entry, so that the maxima below have something to read with 0 qubits.
  v.qubits = n;
  // frei[w]: the first column in which wire w is still free.
  std::vector<int> frei(static_cast<size_t>(std::max(n, 1)), 0);
  std::map<long long, int> bitFrei;  // the same for classical bits
  bool dyn = false;
  const auto& formen = form();

  for (size_t k = 0; k < programm.zeilen.size(); ++k) {
    std::vector<std::string_view> w = woerter(programm.zeilen[k]);
    if (w.empty()) continue;

    std::optional<Bedingung> bedingung;
    if (w[0] == "IF" && w.size() >= 4) {
      const auto bit = ganzeZahl(w[1]);
      const auto wert = ganzeZahl(w[2]);
      if (bit && wert) {
        bedingung = Bedingung{*bit, *wert};
        dyn = true;
        // Drops "IF", bit and value, so "IF 0 1 X 1" goes on as "X 1".
        w.erase(w.begin(), w.begin() + 3);
      }
    }
    const auto gefunden = formen.find(w[0]);
    if (gefunden == formen.end()) continue;
    const Form f = gefunden->second;
    if (w.size() < static_cast<size_t>(1 + f.qubits + f.parameter)) continue;

    Gatter g;
    // Skipped lines count too, so ids may have gaps.
    g.id = static_cast<int>(k);
    g.name = gefunden->first;
    g.bedingung = bedingung;
    std::vector<long long> qubits;
    for (int i = 1; i <= f.qubits; ++i)
      if (const auto q = ganzeZahl(w[i])) qubits.push_back(*q);
    for (int i = 1 + f.qubits; i <= f.qubits + f.parameter; ++i)
      if (const auto p = kommazahl(w[i])) g.winkel.push_back(*p);

    if (g.name == "M") {
      dyn = true;
      // "M 0 5" reads as two operands: 5 becomes the bit and only qubit 0 remains, so the wire
      // check below does not apply to the bit.
      if (qubits.size() == 2) g.bit = qubits[1];
      qubits.resize(std::min<size_t>(qubits.size(), 1));
    } else if (g.name == "RESET" || g.name == "BITFLIP" || g.name == "PHASEFLIP" || g.name == "DAMP") {
      dyn = true;
    } else if (g.name == "MARK" || g.name == "DIFFUSE") {
      qubits.clear();
      for (int q = 0; q < n; ++q) qubits.push_back(q);
    }
    // Checked while still long long; narrowing first could turn a huge number into a valid wire.
    if (std::any_of(qubits.begin(), qubits.end(), [n](long long q) { return q < 0 || q >= n; })) continue;

    g.qubits.assign(qubits.begin(), qubits.end());
    // A gate left without operands, as from "H a", sits on wire 0.
    int lo = 0, hi = 0;
    if (!g.qubits.empty()) {
      const auto [kleinst, groesst] = std::minmax_element(g.qubits.begin(), g.qubits.end());
      lo = *kleinst;
      hi = *groesst;
    }
    // A conditioned gate keeps the wire above it free in its column: its condition label stands there.
    const int von = g.bedingung && lo > 0 ? lo - 1 : lo;
    // Wires between the operands count as well: after "H 0", "CX 0 2" takes column 1 and blocks
    // wire 1, so "X 1" lands in column 2.
    g.spalte = *std::max_element(frei.begin() + von, frei.begin() + hi + 1);
    // Classical bits are wires too: a measurement into bit b and a gate conditioned on b come after every
    // earlier instruction that writes or reads b.
    std::optional<long long> bit = g.name == "M" ? g.bit : std::nullopt;
    // An unused bit starts at column 0. After "M 2 0" in column 0, "IF 0 1 X 0" finds its wire
    // free at 0 but is moved to 1 by bit 0.
    for (const std::optional<long long>& b : {bit, g.bedingung ? std::optional(g.bedingung->bit) : std::nullopt})
      if (b) g.spalte = std::max(g.spalte, bitFrei[*b]);
    // Has to follow the bit adjustment, or the wires would be released too early.
    std::fill(frei.begin() + von, frei.begin() + hi + 1, g.spalte + 1);
    for (const std::optional<long long>& b : {bit, g.bedingung ? std::optional(g.bedingung->bit) : std::nullopt})
      if (b) bitFrei[*b] = g.spalte + 1;
    v.gatter.push_back(std::move(g));
  }
  // Entries are one past the last used column, so their maximum is the column count.
  v.spalten = *std::max_element(frei.begin(), frei.end());
  v.dynamisch = dyn || programm.dynamisch;
  return v;
}

Programmansicht lesen(std::string_view text, ProgrammFormat format) {
  try {
    return ansicht(ProfiRechner::vorbereiten(text, format));
  } catch (const ProfiFehler& f) {
    Programmansicht leer = Programmansicht::leer();
    leer.fehler = f.text;
    return leer;
  } catch (...) {
    // Any other exception gives the empty view with `fehler` unset.
    return Programmansicht::leer();
  }
}

std::string grad(double winkel, const Zahlform& zahlform) {
  // A huge finite angle such as 1e308 overflows in the multiplication and prints as "?°".
  return zahlform.dezimal(winkel * 180.0 / std::numbers::pi, 1) + "°";
}

std::string grad(double winkel) { return grad(winkel, Zahlform::nutzer()); }

// 17 significant digits let a finite double be read back unchanged.
std::string zahl(double wert) { return ph::g17(wert); }

}  // namespace ProgrammLeser
