/*
 * Reads a program text statement by statement, collecting registers and turning resets,
 * measurements and gate calls into events. After the version header, lesen calls anweisung until
 * the end token; anweisung chooses a branch by the statement's first word, and wenn calls it again
 * with a condition for the statements it guards. Registers are numbered in order of declaration,
 * so operand can give absolute indices, and a register must be declared before it is used. Gate
 * definitions stay slices of the text, which binden and koerper tokenize again. The parsing
 * methods share one current token: they start on their first token and leave the stream just past
 * their last.
 */
#include "qasm/leser.h"

#include <cmath>
#include <set>

#include "core/program.h"
#include "qasm/bibliothek.h"
#include "qasm/fehler.h"

namespace ph::qasm::detail {

namespace {

// Words of OpenQASM 3 that this reader refuses outright rather than misreading them as gate calls.
const std::set<std::string, std::less<>>& nein() {
  static const std::set<std::string, std::less<>> words = {
      "opaque", "let",    "const",  "input",   "output",   "def",     "for",      "while",
      "box",    "delay",  "ctrl",   "negctrl", "inv",      "pow",     "defcal",   "cal",
      "extern", "switch", "return", "break",   "continue", "stretch", "duration", "array",
      "int",    "uint",   "float",  "angle",   "bool",     "complex"};
  return words;
}

// The total over all classical registers is compared after adding the new one, so 4096 bits pass,
// while 4000 and then 97 are refused.
constexpr int kMaxClbits = 4096;

}  // namespace

Leser::Leser(std::string_view text) : text(text) {}

void Leser::erwarte(const char* symbol) {
  if (!ist_sym(symbol)) fehler(aktuell().line, std::string("expected '") + symbol + "'");
  weiter();
}

std::string_view Leser::name() {
  // A copy, because weiter() moves the stream on while the token's text and line are still needed.
  const Token t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  weiter();
  return t.text;
}

int Leser::ganzzahl() {
  const Token t = aktuell();
  // The range is tested on the double before the cast to int: 1000000 passes, 1000001 and 2.5 do
  // not. The cap also lets neues_register add a size to its running total before checking the
  // limit, without overflowing an int.
  if (t.kind != tok::number || t.value < 0 || t.value > 1000000 || std::floor(t.value) != t.value)
    fehler(t.line, "non-negative integer expected");
  weiter();
  return static_cast<int>(t.value);
}

Ergebnis Leser::lesen() {
  try {
    if (!ist_id("OPENQASM")) fehler(aktuell().line, "file must start with OPENQASM 2.0; or OPENQASM 3;");
    weiter();
    if (aktuell().kind != tok::number) fehler(aktuell().line, "version expected");
    // The version is only recorded and never restricts the statements: 4 is stored as 3 and 1 as
    // 2, and qreg and qubit are accepted under either.
    ergebnis.version = aktuell().value >= 3.0 ? 3 : 2;
    weiter();
    erwarte(";");
    while (aktuell().kind != tok::end) anweisung(-1, 0);
  } catch (...) {
    // A byte the tokenizer cannot read anywhere in the text is the fault reported, wherever the reader
    // stopped before it.
    text.rest_pruefen();
    // Reached only if the rest of the text tokenizes; otherwise rest_pruefen has already thrown
    // its own error in place of this one.
    throw;
  }
  // Outside the try block because the stream has reached its end token here, so no unread text is
  // left to check. That token's line is the one passed on for faults that show only at the end.
  return abschluss(aktuell().line);
}

// cond_bit is an absolute classical bit, or -1 outside an if, and is handed on only to resets,
// measurements and gate calls. The order of the branches matters: statement keywords win over
// register names, assignments to a classical register come before the refused words, and whatever
// is left is taken as a gate call.
void Leser::anweisung(int cond_bit, int cond_value) {
  const Token t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "statement expected");
  const std::string_view wort = t.text;
  const int line = t.line;

  if (wort == "include") {
    weiter();
    const Token datei = aktuell();
    if (datei.kind != tok::string) fehler(datei.line, "file name expected");
    // Only the name is checked; no file is opened here.
    if (datei.text != "qelib1.inc" && datei.text != "stdgates.inc")
      fehler(datei.line, "only qelib1.inc and stdgates.inc can be included");
    weiter();
    erwarte(";");
  } else if (wort == "qreg" || wort == "creg") {
    const bool quantum = wort == "qreg";
    weiter();
    const std::string_view n = name();
    erwarte("[");
    const int size = ganzzahl();
    erwarte("]");
    erwarte(";");
    neues_register(quantum, n, size, line);
  } else if (wort == "qubit" || wort == "bit") {
    const bool quantum = wort == "qubit";
    weiter();
    int size = 1;
    if (ist_sym("[")) {
      weiter();
      size = ganzzahl();
      erwarte("]");
    }
    const std::string_view n = name();
    if (ist_sym("=")) fehler(line, "initialised bit declarations are not supported");
    erwarte(";");
    neues_register(quantum, n, size, line);
  } else if (wort == "gate") {
    weiter();
    Def def;
    const std::string_view n = lies_def(*strom, def);
    // The lookup comes before the limit, so a text that already holds 65536 names can still
    // redefine one of them.
    if (const auto alt = user_defs.find(n); alt != user_defs.end()) {
      alt->second = std::move(def);
    } else {
      if (user_defs.size() >= kMaxDefinitionen) fehler(line, "more than 65536 gate definitions");
      user_defs.emplace(n, std::move(def));
    }
  } else if (wort == "barrier" || wort == "gphase") {
    weiter();
    while (!ist_sym(";")) {
      if (aktuell().kind == tok::end) fehler(line, "missing ';'");
      weiter();
    }
    weiter();
  } else if (wort == "reset") {
    weiter();
    const Bereich qubits = operand(qreg_table, nullptr, "quantum");
    erwarte(";");
    // A whole register becomes one event per qubit: with q of size 2, "reset q" gives events for
    // qubits 0 and 1. The narrowing to 8 bits loses nothing because neues_register refuses more
    // than 60 qubits.
    for (int q = qubits.anfang; q < qubits.anfang + qubits.anzahl; ++q) {
      Ereignis e;
      e.kind = ereignis::reset;
      e.n_qubits = 1;
      e.qubits[0] = static_cast<std::uint8_t>(q);
      e.cond_bit = cond_bit;
      e.cond_value = static_cast<std::uint8_t>(cond_value);
      e.line = line;
      ereignis_anfuegen(std::move(e));
    }
  } else if (wort == "measure") {
    weiter();
    const Bereich qubits = operand(qreg_table, nullptr, "quantum");
    erwarte("->");
    const Bereich clbits = operand(creg_table, nullptr, "classical");
    erwarte(";");
    messen(qubits, clbits, cond_bit, cond_value, line);
  } else if (wort == "if") {
    wenn(cond_bit);
  } else if (creg_table.find(wort) != creg_table.end() && strom->danach().kind == tok::symbol &&
             (strom->danach().text == "=" || strom->danach().text == "[")) {
    const Bereich clbits = operand(creg_table, nullptr, "classical");
    erwarte("=");
    if (!ist_id("measure")) fehler(line, "only 'c = measure q' assignments are supported");
    weiter();
    const Bereich qubits = operand(qreg_table, nullptr, "quantum");
    erwarte(";");
    messen(qubits, clbits, cond_bit, cond_value, line);
  } else if (nein().find(wort) != nein().end()) {
    fehler(line, "'" + std::string(wort) + "' is not supported by the Phasenhof OpenQASM reader");
  } else {
    // The null arguments make operand resolve names in the register table rather than among a
    // gate's qubit arguments.
    gatteraufruf(Bindungen{}, nullptr, cond_bit, cond_value);
  }
}

void Leser::wenn(int cond_bit) {
  weiter();  // "if"
  erwarte("(");
  bool negiert = false;
  if (ist_sym("!")) {
    negiert = true;
    weiter();
  }
  const int line = aktuell().line;
  const std::string_view n = name();
  const auto reg = creg_table.find(n);
  if (reg == creg_table.end()) fehler(line, "unknown classical register '" + std::string(n) + "'");
  const auto [offset, size] = reg->second;
  int bit = offset;
  if (ist_sym("[")) {
    weiter();
    // The index is relative to the register, the stored bit absolute: after creg a[2] and creg
    // c[2], c[1] is bit 3.
    const int index = ganzzahl();
    if (index >= size) fehler(line, "index out of range");
    erwarte("]");
    bit = offset + index;
  } else if (size != 1) {
    fehler(line, "conditions on registers with more than one bit are not supported; use a single bit");
  }
  // A condition without a comparison means "is 1", so "if (c[1])" and "if (c[1] == 1)" read the
  // same.
  int value = 1;
  if (ist_sym("==")) {
    weiter();
    if (ist_id("true")) {
      weiter();
    } else if (ist_id("false")) {
      value = 0;
      weiter();
    } else {
      value = ganzzahl();
    }
  }
  erwarte(")");
  // Negation is folded into the compared value, so "!b" tests for 0 and "!b == 0" tests for 1. The
  // range check comes afterwards and still catches other numbers, since 2 turns into -1.
  if (negiert) value = 1 - value;
  if (value != 0 && value != 1) fehler(line, "a single-bit condition must compare with 0 or 1");
  // An event has room for a single condition bit, so an inner condition could not be combined with
  // the outer one.
  if (cond_bit >= 0) fehler(line, "nested conditions are not supported");

  // Cleared before the body is read, so that a measurement in an earlier if does not count against
  // this one; each if tests its bit anew.
  bedingung_gemessen = 0;
  if (ist_sym("{")) {
    weiter();
    while (!ist_sym("}")) {
      if (aktuell().kind == tok::end) fehler(aktuell().line, "missing '}'");
      anweisung(bit, value);
    }
    weiter();
    if (ist_id("else")) fehler(aktuell().line, "'else' is not supported");
  } else {
    anweisung(bit, value);
  }
}

void Leser::neues_register(bool quantum, std::string_view name, int size, int line) {
  if (size < 1) fehler(line, "register size must be at least 1");
  // Quantum and classical registers share one set of names, so "qreg q[2]; creg q[1];" is refused.
  if (qreg_table.find(name) != qreg_table.end() || creg_table.find(name) != creg_table.end())
    fehler(line, "register '" + std::string(name) + "' declared twice");
  // A reference to the running total, which is the new register's offset until the size is added.
  // Two registers of 30 qubits get offsets 0 and 30 and fill the limit of 60 exactly.
  int& count = quantum ? ergebnis.qubits : ergebnis.clbits;
  (quantum ? qreg_table : creg_table).emplace(std::string(name), std::pair<int, int>{count, size});
  count += size;
  (quantum ? ergebnis.qregs : ergebnis.cregs).emplace_back(std::string(name), size);
  if (quantum && count > kMaxQubits) fehler(line, "more than 60 qubits");
  if (!quantum && count > kMaxClbits) fehler(line, "too many classical bits");
}

Bereich Leser::operand(const Registertabelle& registers, const Argumente* arguments, const char* kind) {
  const Token t = aktuell();
  if (t.kind != tok::identifier) fehler(t.line, "name expected");
  const std::string_view n = t.text;
  const int line = t.line;
  weiter();
  // Inside a gate body only the argument names count and no index is read: for "a[0]" the "["
  // stays the current token and the caller has to deal with it.
  if (arguments != nullptr) {
    const auto a = arguments->find(n);
    if (a == arguments->end()) fehler(line, "unknown qubit argument '" + std::string(n) + "'");
    return {a->second, 1};
  }
  const auto reg = registers.find(n);
  if (reg == registers.end()) fehler(line, std::string("unknown ") + kind + " register '" + std::string(n) + "'");
  const auto [offset, size] = reg->second;
  if (ist_sym("[")) {
    weiter();
    // Taken before ganzzahl moves on, so an index on a line of its own is reported there and not
    // at the register name.
    const int index_line = aktuell().line;
    const int index = ganzzahl();
    if (index >= size) fehler(index_line, "index out of range for '" + std::string(n) + "'");
    erwarte("]");
    return {offset + index, 1};
  }
  return {offset, size};
}

void Leser::messen(Bereich qubits, Bereich clbits, int cond_bit, int cond_value, int line) {
  // Bits are paired by position, so equal sizes are what keeps the classical index inside its
  // operand. For two 2-element registers at offset 0 the events are 0 into 0 and 1 into 1.
  if (qubits.anzahl != clbits.anzahl) fehler(line, "measure: quantum and classical operands differ in size");
  for (int i = 0; i < qubits.anzahl; ++i) {
    Ereignis e;
    e.kind = ereignis::measure;
    e.n_qubits = 1;
    e.qubits[0] = static_cast<std::uint8_t>(qubits.anfang + i);
    e.clbit = clbits.anfang + i;
    e.cond_bit = cond_bit;
    e.cond_value = static_cast<std::uint8_t>(cond_value);
    e.line = line;
    ereignis_anfuegen(std::move(e));
  }
  ergebnis.measured = true;
}

// Expects a fresh Def, because the counts are incremented from their initial values. The returned
// name and the stored slices are views, so the text behind the stream must outlive them.
std::string_view Leser::lies_def(Strom& strom, Def& def) {
  auto sym = [&](std::string_view s) { return strom.aktuell().kind == tok::symbol && strom.aktuell().text == s; };
  if (strom.aktuell().kind != tok::identifier) fehler(strom.aktuell().line, "gate name expected");
  const std::string_view name = strom.aktuell().text;
  // The names are only counted here; they are read again from these bytes when the gate is expanded.
  const char* kopf = name.data() + name.size();
  def.kopf_zeile = strom.aktuell().line;
  strom.weiter();
  if (sym("(")) {
    strom.weiter();
    while (!sym(")")) {
      if (strom.aktuell().kind != tok::identifier) fehler(strom.aktuell().line, "parameter name expected");
      ++def.n_params;
      strom.weiter();
      // Commas are optional between names and may trail; binden skips them in the same way.
      if (sym(",")) strom.weiter();
    }
    strom.weiter();
  }
  while (strom.aktuell().kind == tok::identifier) {
    ++def.n_qubits;
    strom.weiter();
    if (sym(",")) strom.weiter();
  }
  if (!sym("{")) fehler(strom.aktuell().line, "qubit argument expected");
  // The body is only walked here, to find its closing brace; its bytes are read again when it is used.
  const Token auf = strom.aktuell();
  // The pointer difference is valid only because the name and the brace are views into the same
  // text. For "r2(a, b) x {" the head is "(a, b) x ".
  def.kopf = std::string_view(kopf, static_cast<std::size_t>(auf.text.data() - kopf));
  strom.weiter();
  def.zeile = auf.line;
  const char* anfang = auf.text.data() + auf.text.size();
  int offen = 1;
  for (;;) {
    const Token& t = strom.aktuell();
    if (t.kind == tok::end) fehler(t.line, "missing '}'");
    if (t.kind == tok::symbol && t.text == "{") ++offen;
    // Only symbol tokens count, so braces in comments or strings leave the depth alone. An inner
    // pair takes it from 1 to 2 and back, and the brace that reaches 0 ends the body without being
    // counted in laenge: "x a;" has three tokens and gives 4 with the end token.
    if (t.kind == tok::symbol && t.text == "}" && --offen == 0) {
      def.quelle = std::string_view(anfang, static_cast<std::size_t>(t.text.data() - anfang));
      break;
    }
    def.ende_zeile = t.line;
    ++def.laenge;
    strom.weiter();
  }
  strom.weiter();
  return name;
}

// The spans must hold at least def.n_params and def.n_qubits values, since the indices are not
// checked here. The map keys are views into the head's bytes.
void Leser::binden(const Def& def, std::span<const double> params, std::span<const int> qubits,
                   Bindungen& bindings, Argumente& arguments) {
  // The head's bytes tokenize as they did in the whole text: they start after the name and end before "{",
  // and lies_def has checked their form: "(" parameter names ")" and qubit argument names, with commas.
  Zerleger z(def.kopf, def.kopf_zeile);
  Token t = z.naechstes();
  std::size_t i = 0;
  if (t.kind == tok::symbol && t.text == "(") {
    for (t = z.naechstes(); !(t.kind == tok::symbol && t.text == ")"); t = z.naechstes()) {
      // A repeated name keeps its last value: "gate d(a, a) x" called with (1, 2) binds a to 2.
      if (t.kind == tok::identifier) bindings[t.text] = params[i++];
    }
    t = z.naechstes();
  }
  for (i = 0; t.kind != tok::end; t = z.naechstes()) {
    if (t.kind == tok::identifier) arguments[t.text] = qubits[i++];
  }
}

std::vector<Token> koerper(const Def& def) {
  // The bytes between the braces tokenize as they did inside the whole text: they start and end between
  // tokens, and no token reads past its own last byte except to look at the brace.
  std::vector<Token> body = zerlegen(def.quelle, def.zeile);
  // A fault at the end of a body is thus reported on the line of its last token and not on that of
  // the closing brace, which may stand several lines below.
  body.back().line = def.ende_zeile;
  return body;
}

}  // namespace ph::qasm::detail
