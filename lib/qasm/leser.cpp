#include "qasm/leser.h"

#include <cmath>
#include <set>

#include "core/program.h"
#include "qasm/bibliothek.h"
#include "qasm/fehler.h"

namespace ph::qasm::detail {

namespace {

// Words of OpenQASM 3 that this reader refuses outright rather than misreading them as gate calls.
const std::set<std::string>& nein() {
  static const std::set<std::string> words = {
      "opaque", "let",    "const",  "input",   "output",   "def",     "for",      "while",
      "box",    "delay",  "ctrl",   "negctrl", "inv",      "pow",     "defcal",   "cal",
      "extern", "switch", "return", "break",   "continue", "stretch", "duration", "array",
      "int",    "uint",   "float",  "angle",   "bool",     "complex"};
  return words;
}

constexpr int kMaxClbits = 4096;

}  // namespace

Leser::Leser(const std::string& text)
    : text_tokens(zerlegen(text)), tokens(&text_tokens), library_defs(bibliothek()) {}

bool Leser::ist_id(const char* word) const {
  const Token& t = aktuell();
  return t.kind == tok::identifier && t.text == word;
}

bool Leser::ist_sym(const char* symbol) const {
  const Token& t = aktuell();
  return t.kind == tok::symbol && t.text == symbol;
}

void Leser::erwarte(const char* symbol) {
  if (!ist_sym(symbol)) fehler(aktuell().line, std::string("expected '") + symbol + "'");
  ++pos;
}

std::string Leser::name() {
  const Token& t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  ++pos;
  return t.text;
}

int Leser::ganzzahl() {
  const Token& t = aktuell();
  if (t.kind != tok::number || t.value < 0 || t.value > 1000000 || std::floor(t.value) != t.value)
    fehler(t.line, "non-negative integer expected");
  ++pos;
  return static_cast<int>(t.value);
}

Ergebnis Leser::lesen() {
  if (!ist_id("OPENQASM")) fehler(aktuell().line, "file must start with OPENQASM 2.0; or OPENQASM 3;");
  ++pos;
  if (aktuell().kind != tok::number) fehler(aktuell().line, "version expected");
  ergebnis.version = aktuell().value >= 3.0 ? 3 : 2;
  ++pos;
  erwarte(";");
  while (aktuell().kind != tok::end) anweisung(-1, 0);
  return abschluss();
}

void Leser::anweisung(int cond_bit, int cond_value) {
  const Token& t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "statement expected");
  const std::string& wort = t.text;
  const int line = t.line;

  if (wort == "include") {
    ++pos;
    const Token& datei = aktuell();
    if (datei.kind != tok::string) fehler(datei.line, "file name expected");
    if (datei.text != "qelib1.inc" && datei.text != "stdgates.inc")
      fehler(datei.line, "only qelib1.inc and stdgates.inc can be included");
    ++pos;
    erwarte(";");
  } else if (wort == "qreg" || wort == "creg") {
    const bool quantum = wort == "qreg";
    ++pos;
    const std::string n = name();
    erwarte("[");
    const int size = ganzzahl();
    erwarte("]");
    erwarte(";");
    neues_register(quantum, n, size, line);
  } else if (wort == "qubit" || wort == "bit") {
    const bool quantum = wort == "qubit";
    ++pos;
    int size = 1;
    if (ist_sym("[")) {
      ++pos;
      size = ganzzahl();
      erwarte("]");
    }
    const std::string n = name();
    if (ist_sym("=")) fehler(line, "initialised bit declarations are not supported");
    erwarte(";");
    neues_register(quantum, n, size, line);
  } else if (wort == "gate") {
    ++pos;
    Def def;
    std::string n = lies_def(*tokens, pos, def);
    user_defs[std::move(n)] = std::move(def);
  } else if (wort == "barrier" || wort == "gphase") {
    ++pos;
    while (!ist_sym(";")) {
      if (aktuell().kind == tok::end) fehler(line, "missing ';'");
      ++pos;
    }
    ++pos;
  } else if (wort == "reset") {
    ++pos;
    const std::vector<int> qubits = operand(qreg_table, nullptr, "quantum");
    erwarte(";");
    for (int q : qubits) {
      Ereignis e;
      e.kind = ereignis::reset;
      e.qubits = {q};
      e.cond_bit = cond_bit;
      e.cond_value = cond_value;
      e.line = line;
      ereignis_anfuegen(std::move(e));
    }
  } else if (wort == "measure") {
    ++pos;
    const std::vector<int> qubits = operand(qreg_table, nullptr, "quantum");
    erwarte("->");
    const std::vector<int> clbits = operand(creg_table, nullptr, "classical");
    erwarte(";");
    messen(qubits, clbits, cond_bit, cond_value, line);
  } else if (wort == "if") {
    wenn(cond_bit);
  } else if (creg_table.count(wort) != 0 && (*tokens)[pos + 1].kind == tok::symbol &&
             ((*tokens)[pos + 1].text == "=" || (*tokens)[pos + 1].text == "[")) {
    const std::vector<int> clbits = operand(creg_table, nullptr, "classical");
    erwarte("=");
    if (!ist_id("measure")) fehler(line, "only 'c = measure q' assignments are supported");
    ++pos;
    const std::vector<int> qubits = operand(qreg_table, nullptr, "quantum");
    erwarte(";");
    messen(qubits, clbits, cond_bit, cond_value, line);
  } else if (nein().count(wort) != 0) {
    fehler(line, "'" + wort + "' is not supported by the Phasenhof OpenQASM reader");
  } else {
    gatteraufruf(Bindungen{}, nullptr, cond_bit, cond_value);
  }
}

void Leser::wenn(int cond_bit) {
  ++pos;  // "if"
  erwarte("(");
  bool negiert = false;
  if (ist_sym("!")) {
    negiert = true;
    ++pos;
  }
  const int line = aktuell().line;
  const std::string n = name();
  const auto reg = creg_table.find(n);
  if (reg == creg_table.end()) fehler(line, "unknown classical register '" + n + "'");
  const auto [offset, size] = reg->second;
  int bit = offset;
  if (ist_sym("[")) {
    ++pos;
    const int index = ganzzahl();
    if (index >= size) fehler(line, "index out of range");
    erwarte("]");
    bit = offset + index;
  } else if (size != 1) {
    fehler(line, "conditions on registers with more than one bit are not supported; use a single bit");
  }
  int value = 1;
  if (ist_sym("==")) {
    ++pos;
    if (ist_id("true")) {
      ++pos;
    } else if (ist_id("false")) {
      value = 0;
      ++pos;
    } else {
      value = ganzzahl();
    }
  }
  erwarte(")");
  if (negiert) value = 1 - value;
  if (value != 0 && value != 1) fehler(line, "a single-bit condition must compare with 0 or 1");
  if (cond_bit >= 0) fehler(line, "nested conditions are not supported");

  if (ist_sym("{")) {
    ++pos;
    while (!ist_sym("}")) {
      if (aktuell().kind == tok::end) fehler(aktuell().line, "missing '}'");
      anweisung(bit, value);
    }
    ++pos;
    if (ist_id("else")) fehler(aktuell().line, "'else' is not supported");
  } else {
    anweisung(bit, value);
  }
}

void Leser::neues_register(bool quantum, const std::string& name, int size, int line) {
  if (size < 1) fehler(line, "register size must be at least 1");
  if (qreg_table.count(name) != 0 || creg_table.count(name) != 0)
    fehler(line, "register '" + name + "' declared twice");
  int& count = quantum ? ergebnis.qubits : ergebnis.clbits;
  (quantum ? qreg_table : creg_table)[name] = {count, size};
  count += size;
  (quantum ? ergebnis.qregs : ergebnis.cregs).emplace_back(name, size);
  if (quantum && count > kMaxQubits) fehler(line, "more than 60 qubits");
  if (!quantum && count > kMaxClbits) fehler(line, "too many classical bits");
}

std::vector<int> Leser::operand(const Registertabelle& registers, const Argumente* arguments,
                                const char* kind) {
  const Token& t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  const std::string& n = t.text;
  const int line = t.line;
  ++pos;
  if (arguments != nullptr) {
    const auto a = arguments->find(n);
    if (a == arguments->end()) fehler(line, "unknown qubit argument '" + n + "'");
    return {a->second};
  }
  const auto reg = registers.find(n);
  if (reg == registers.end()) fehler(line, std::string("unknown ") + kind + " register '" + n + "'");
  const auto [offset, size] = reg->second;
  if (ist_sym("[")) {
    ++pos;
    const int index_line = aktuell().line;
    const int index = ganzzahl();
    if (index >= size) fehler(index_line, "index out of range for '" + n + "'");
    erwarte("]");
    return {offset + index};
  }
  std::vector<int> all(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) all[static_cast<std::size_t>(i)] = offset + i;
  return all;
}

void Leser::messen(const std::vector<int>& qubits, const std::vector<int>& clbits, int cond_bit,
                   int cond_value, int line) {
  if (qubits.size() != clbits.size()) fehler(line, "measure: quantum and classical operands differ in size");
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    Ereignis e;
    e.kind = ereignis::measure;
    e.qubits = {qubits[i]};
    e.clbit = clbits[i];
    e.cond_bit = cond_bit;
    e.cond_value = cond_value;
    e.line = line;
    ereignis_anfuegen(std::move(e));
  }
  ergebnis.measured = true;
}

std::string Leser::lies_def(const std::vector<Token>& tokens, std::size_t& position, Def& def) {
  auto sym = [&](const char* s) {
    return tokens[position].kind == tok::symbol && tokens[position].text == s;
  };
  if (tokens[position].kind != tok::identifier) fehler(tokens[position].line, "gate name expected");
  std::string name = tokens[position++].text;
  if (sym("(")) {
    ++position;
    while (!sym(")")) {
      if (tokens[position].kind != tok::identifier) fehler(tokens[position].line, "parameter name expected");
      def.params.push_back(tokens[position++].text);
      if (sym(",")) ++position;
    }
    ++position;
  }
  while (tokens[position].kind == tok::identifier) {
    def.qubits.push_back(tokens[position++].text);
    if (sym(",")) ++position;
  }
  if (!sym("{")) fehler(tokens[position].line, "qubit argument expected");
  ++position;
  int offen = 1;
  for (;;) {
    const Token& t = tokens[position];
    if (t.kind == tok::end) fehler(t.line, "missing '}'");
    if (t.kind == tok::symbol && t.text == "{") ++offen;
    if (t.kind == tok::symbol && t.text == "}" && --offen == 0) break;
    def.body.push_back(t);
    ++position;
  }
  ++position;
  Token ende;
  ende.kind = tok::end;
  ende.line = def.body.empty() ? 0 : def.body.back().line;
  def.body.push_back(std::move(ende));
  return name;
}

}  // namespace ph::qasm::detail
