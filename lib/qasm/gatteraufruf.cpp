// Gate calls: reading a call, spreading it over register elements and expanding it down to native gates.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/program.h"
#include "qasm/bibliothek.h"
#include "qasm/fehler.h"
#include "qasm/leser.h"

namespace ph::qasm::detail {

void Leser::gatteraufruf(const Bindungen& bindings, const Argumente* arguments, int cond_bit,
                         int cond_value) {
  const Token t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  const std::string_view name = t.text;
  const int line = t.line;
  weiter();
  if (depth == 0) anweisung_zeile = line;

  Parameter params;
  if (ist_sym("(")) {
    weiter();
    if (ist_sym(")")) {
      weiter();
    } else {
      for (;;) {
        params.push_back(ausdruck(bindings));
        if (ist_sym(",")) {
          weiter();
          if (ist_sym(")")) {
            weiter();
            break;
          }
        } else if (ist_sym(")")) {
          weiter();
          break;
        } else {
          fehler(line, "',' or ')' expected");
        }
      }
    }
  }

  // Operands are read to the end of the call, but only the first kMaxQubits + 1 are kept: with more, some
  // qubit is named twice in the first instance, which is refused, whatever the operands are.
  std::array<Bereich, kMaxQubits + 1> lists;
  std::size_t n_lists = 0;
  int count = 1;
  bool lang = false;
  bool ungleich = false;
  auto aufnehmen = [&](Bereich l) {
    if (l.anzahl >= 2) {
      if (lang && l.anzahl != count) ungleich = true;
      count = l.anzahl;
      lang = true;
    }
    if (n_lists < lists.size()) lists[n_lists++] = l;
  };
  if (ist_sym(";")) {
    weiter();
  } else {
    for (;;) {
      aufnehmen(operand(qreg_table, arguments, "quantum"));
      if (ist_sym(",")) {
        weiter();
        if (ist_sym(";")) {
          weiter();
          break;
        }
      } else if (ist_sym(";")) {
        weiter();
        break;
      } else {
        fehler(line, "',' or ';' expected");
      }
    }
  }
  if (ungleich) fehler(line, "registers of different size in one gate");

  std::array<int, kMaxQubits + 1> qubits;
  for (int i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < n_lists; ++k) qubits[k] = lists[k].anfang + (lists[k].anzahl < 2 ? 0 : i);
    anwenden(name, params.werte(), std::span<const int>(qubits.data(), n_lists), line, cond_bit, cond_value);
  }
}

void Leser::anwenden(std::string_view name, std::span<const double> params, std::span<const int> qubits, int line,
                     int cond_bit, int cond_value) {
  // Qubits are 0..59, so one bit per qubit finds a repeat in linear time.
  std::uint64_t gesehen = 0;
  for (int q : qubits) {
    const std::uint64_t bit = std::uint64_t{1} << q;
    if (gesehen & bit) fehler(line, "gate '" + std::string(name) + "' uses the same qubit twice");
    gesehen |= bit;
  }

  if (const auto u = user_defs.find(name); u != user_defs.end()) {
    const Def& def = u->second;
    einsetzen(name, def, params, qubits, line);
    expandieren(def, params, qubits, cond_bit, cond_value);
    return;
  }
  if (name == "id" || name == "i" || name == "I") {
    pruefe(name, params, qubits, 0, 1, line);
    return;
  }
  // Only after pruefe: at most three qubits and three parameters.
  auto gatter = [&](std::string_view native, std::span<const double> native_params) {
    Ereignis e;
    e.kind = ereignis::gate;
    e.name = native;
    e.n_qubits = static_cast<std::uint8_t>(qubits.size());
    for (std::size_t k = 0; k < qubits.size(); ++k) e.qubits[k] = static_cast<std::uint8_t>(qubits[k]);
    e.n_params = static_cast<std::uint8_t>(native_params.size());
    std::copy(native_params.begin(), native_params.end(), e.params.begin());
    e.cond_bit = cond_bit;
    e.cond_value = static_cast<std::uint8_t>(cond_value);
    e.line = line;
    ereignis_anfuegen(std::move(e));
  };
  if (name == "u2") {
    pruefe(name, params, qubits, 2, 1, line);
    const double u[3] = {1.5707963267948966, params[0], params[1]};
    gatter("U", u);
    return;
  }
  if (const auto n = nativ().find(name); n != nativ().end()) {
    pruefe(name, params, qubits, n->second.params, n->second.qubits, line);
    gatter(n->second.native_name, params);
    return;
  }
  // The library is built on its first use in the process, and looked up by a program only when a name is
  // neither defined nor native.
  if (library_defs == nullptr) library_defs = &bibliothek();
  if (const auto b = library_defs->find(name); b != library_defs->end()) {
    einsetzen(name, b->second, params, qubits, line);
    expandieren(b->second, params, qubits, cond_bit, cond_value);
    return;
  }
  fehler(line, "unknown gate '" + std::string(name) + "'");
}

void Leser::einsetzen(std::string_view name, const Def& def, std::span<const double> params,
                      std::span<const int> qubits, int line) {
  pruefe(name, params, qubits, static_cast<int>(def.n_params), static_cast<int>(def.n_qubits), line);
  if (depth >= kMaxTiefe) fehler(line, "gate definitions nested too deeply");
  aufwand += def.laenge;
  // Limits of the whole expansion name the statement that set it off, not a line inside some definition.
  if (aufwand > kMaxAufwand) fehler(anweisung_zeile, "gate definitions expand too far");
}

void Leser::expandieren(const Def& def, std::span<const double> params, std::span<const int> qubits, int cond_bit,
                        int cond_value) {
  Bindungen bindings;
  Argumente arguments;
  binden(def, params, qubits, bindings, arguments);

  // The body is read in place of the text: a library body from its stored tokens, a user's body from its
  // bytes, a small window of tokens at a time, so that a body is never held as tokens in full. The reader's
  // place comes back however the body ends.
  std::optional<Strom> body;
  if (def.body.empty()) {
    body.emplace(def.quelle, def.zeile, def.ende_zeile, def.laenge);
  } else {
    body.emplace(def.body);
  }
  struct Zurueck {
    Leser& l;
    Strom* strom;
    int depth;
    ~Zurueck() {
      l.strom = strom;
      l.depth = depth;
    }
  } zurueck{*this, strom, depth};
  ++depth;
  strom = &*body;

  while (aktuell().kind != tok::end) {
    if (ist_id("barrier") || ist_id("gphase")) {
      const int anfang = aktuell().line;
      weiter();
      while (!ist_sym(";")) {
        if (aktuell().kind == tok::end) fehler(anfang, "missing ';'");
        weiter();
      }
      weiter();
      continue;
    }
    gatteraufruf(bindings, &arguments, cond_bit, cond_value);
  }
}

void Leser::pruefe(std::string_view name, std::span<const double> params, std::span<const int> qubits,
                   int wanted_params, int wanted_qubits, int line) {
  if (params.size() != static_cast<std::size_t>(wanted_params))
    fehler(line, "gate '" + std::string(name) + "' expects " + std::to_string(wanted_params) + " parameter(s)");
  if (qubits.size() != static_cast<std::size_t>(wanted_qubits))
    fehler(line, "gate '" + std::string(name) + "' expects " + std::to_string(wanted_qubits) + " qubit(s)");
  for (double p : params)
    if (!std::isfinite(p) || std::fabs(p) > 1e6) fehler(line, "invalid angle in gate '" + std::string(name) + "'");
}

void Leser::ereignis_anfuegen(Ereignis e) {
  // Gates and resets always become native lines. More than kMaxZeilen measurements cannot all write
  // distinct classical bits, so such a program is dynamic and every measurement becomes a line as well.
  e.anweisung = depth > 0 ? anweisung_zeile : e.line;
  if (e.cond_bit >= 0) {
    // Every native line of an if tests the condition bit when it runs, while the if tests it once, on
    // entering. The two agree only as long as the if has not measured into that bit; the native program has
    // no way to keep the old value, so a measurement into it must be the if's last operation.
    if (bedingung_gemessen > 0)
      fehler(bedingung_gemessen,
             "a measurement into the condition bit must be the last operation of its if statement");
    if (e.kind == ereignis::measure && e.clbit == e.cond_bit) bedingung_gemessen = e.anweisung;
  }
  std::size_t& zaehler = e.kind == ereignis::measure ? messungen : zeilen_sicher;
  if (++zaehler > kMaxZeilen) fehler(e.anweisung, "program needs more than 65536 native instructions");
  events.push_back(std::move(e));
}

}  // namespace ph::qasm::detail
