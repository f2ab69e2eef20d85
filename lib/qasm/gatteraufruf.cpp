// Gate calls: reading a call, spreading it over register elements and expanding it down to native gates.
#include <cmath>
#include <cstdint>

#include "qasm/bibliothek.h"
#include "qasm/fehler.h"
#include "qasm/leser.h"

namespace ph::qasm::detail {

void Leser::gatteraufruf(const Bindungen& bindings, const Argumente* arguments, int cond_bit,
                         int cond_value) {
  const Token& t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  const std::string name = t.text;
  const int line = t.line;
  ++pos;
  if (depth == 0) anweisung_zeile = line;

  std::vector<double> params;
  if (ist_sym("(")) {
    ++pos;
    if (ist_sym(")")) {
      ++pos;
    } else {
      for (;;) {
        params.push_back(ausdruck(bindings));
        if (ist_sym(",")) {
          ++pos;
          if (ist_sym(")")) {
            ++pos;
            break;
          }
        } else if (ist_sym(")")) {
          ++pos;
          break;
        } else {
          fehler(line, "',' or ')' expected");
        }
      }
    }
  }

  std::vector<std::vector<int>> lists;
  if (ist_sym(";")) {
    ++pos;
  } else {
    for (;;) {
      lists.push_back(operand(qreg_table, arguments, "quantum"));
      if (ist_sym(",")) {
        ++pos;
        if (ist_sym(";")) {
          ++pos;
          break;
        }
      } else if (ist_sym(";")) {
        ++pos;
        break;
      } else {
        fehler(line, "',' or ';' expected");
      }
    }
  }

  std::size_t count = 1;
  bool lang = false;
  for (const auto& l : lists) {
    if (l.size() < 2) continue;
    if (lang && l.size() != count) fehler(line, "registers of different size in one gate");
    count = l.size();
    lang = true;
  }
  std::vector<int> qubits(lists.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < lists.size(); ++k) qubits[k] = lists[k].size() < 2 ? lists[k][0] : lists[k][i];
    anwenden(name, params, qubits, line, cond_bit, cond_value);
  }
}

void Leser::anwenden(const std::string& name, const std::vector<double>& params, const std::vector<int>& qubits,
                     int line, int cond_bit, int cond_value) {
  // Qubits are 0..59, so one bit per qubit finds a repeat in linear time.
  std::uint64_t gesehen = 0;
  for (int q : qubits) {
    const std::uint64_t bit = std::uint64_t{1} << q;
    if (gesehen & bit) fehler(line, "gate '" + name + "' uses the same qubit twice");
    gesehen |= bit;
  }

  if (const auto u = user_defs.find(name); u != user_defs.end()) {
    expandieren(name, u->second, params, qubits, line, cond_bit, cond_value);
    return;
  }
  if (name == "id" || name == "i" || name == "I") {
    pruefe(name, params, qubits, 0, 1, line);
    return;
  }
  auto gatter = [&](const std::string& native, std::vector<double> native_params) {
    Ereignis e;
    e.kind = ereignis::gate;
    e.name = native;
    e.qubits = qubits;
    e.params = std::move(native_params);
    e.cond_bit = cond_bit;
    e.cond_value = cond_value;
    e.line = line;
    ereignis_anfuegen(std::move(e));
  };
  if (name == "u2") {
    pruefe(name, params, qubits, 2, 1, line);
    static const std::string u = "U";
    gatter(u, {1.5707963267948966, params[0], params[1]});
    return;
  }
  if (const auto n = nativ().find(name); n != nativ().end()) {
    pruefe(name, params, qubits, n->second.params, n->second.qubits, line);
    gatter(n->second.native_name, params);
    return;
  }
  if (const auto b = library_defs.find(name); b != library_defs.end()) {
    expandieren(name, b->second, params, qubits, line, cond_bit, cond_value);
    return;
  }
  fehler(line, "unknown gate '" + name + "'");
}

void Leser::expandieren(const std::string& name, const Def& def, const std::vector<double>& params,
                        const std::vector<int>& qubits, int line, int cond_bit, int cond_value) {
  pruefe(name, params, qubits, static_cast<int>(def.params.size()), static_cast<int>(def.qubits.size()), line);
  if (depth >= kMaxTiefe) fehler(line, "gate definitions nested too deeply");
  aufwand += def.body.size();
  // Limits of the whole expansion name the statement that set it off, not a line inside some definition.
  if (aufwand > kMaxAufwand) fehler(anweisung_zeile, "gate definitions expand too far");

  Bindungen bindings;
  for (std::size_t i = 0; i < def.params.size(); ++i) bindings[def.params[i]] = params[i];
  Argumente arguments;
  for (std::size_t i = 0; i < def.qubits.size(); ++i) arguments[def.qubits[i]] = qubits[i];

  // The body is read in place of the text; the reader's position comes back however the body ends.
  struct Zurueck {
    Leser& l;
    const std::vector<Token>* tokens;
    std::size_t pos;
    int depth;
    ~Zurueck() {
      l.tokens = tokens;
      l.pos = pos;
      l.depth = depth;
    }
  } zurueck{*this, tokens, pos, depth};
  ++depth;
  tokens = &def.body;
  pos = 0;

  while (aktuell().kind != tok::end) {
    if (ist_id("barrier") || ist_id("gphase")) {
      const int anfang = aktuell().line;
      ++pos;
      while (!ist_sym(";")) {
        if (aktuell().kind == tok::end) fehler(anfang, "missing ';'");
        ++pos;
      }
      ++pos;
      continue;
    }
    gatteraufruf(bindings, &arguments, cond_bit, cond_value);
  }
}

void Leser::pruefe(const std::string& name, const std::vector<double>& params, const std::vector<int>& qubits,
                   int wanted_params, int wanted_qubits, int line) {
  if (params.size() != static_cast<std::size_t>(wanted_params))
    fehler(line, "gate '" + name + "' expects " + std::to_string(wanted_params) + " parameter(s)");
  if (qubits.size() != static_cast<std::size_t>(wanted_qubits))
    fehler(line, "gate '" + name + "' expects " + std::to_string(wanted_qubits) + " qubit(s)");
  for (double p : params)
    if (!std::isfinite(p) || std::fabs(p) > 1e6) fehler(line, "invalid angle in gate '" + name + "'");
}

void Leser::ereignis_anfuegen(Ereignis e) {
  // Gates and resets always become native lines. More than kMaxZeilen measurements cannot all write
  // distinct classical bits, so such a program is dynamic and every measurement becomes a line as well.
  e.anweisung = depth > 0 ? anweisung_zeile : e.line;
  std::size_t& zaehler = e.kind == ereignis::measure ? messungen : zeilen_sicher;
  if (++zaehler > kMaxZeilen) fehler(e.anweisung, "program needs more than 65536 native instructions");
  events.push_back(std::move(e));
}

}  // namespace ph::qasm::detail
