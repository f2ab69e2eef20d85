// Parameter expressions: a recursive-descent evaluator computing doubles while it reads.
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "qasm/fehler.h"
#include "qasm/leser.h"

namespace ph::qasm::detail {

namespace {

using Funktion = double (*)(double);

// Built once, on the first call. std::less<> lets find take a string_view without building a
// string, and the lambdas pick the double overload of each function. "log" is the natural
// logarithm, the same as "ln".
const std::map<std::string, Funktion, std::less<>>& fn() {
  static const std::map<std::string, Funktion, std::less<>> table = {
      {"sin", [](double x) { return std::sin(x); }},     {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},     {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},   {"atan", [](double x) { return std::atan(x); }},
      {"arcsin", [](double x) { return std::asin(x); }}, {"arccos", [](double x) { return std::acos(x); }},
      {"arctan", [](double x) { return std::atan(x); }}, {"exp", [](double x) { return std::exp(x); }},
      {"ln", [](double x) { return std::log(x); }},      {"log", [](double x) { return std::log(x); }},
      {"sqrt", [](double x) { return std::sqrt(x); }},
  };
  return table;
}

// Writes `value` only when the name matches.
bool konstante(std::string_view name, double& value) {
  if (name == "pi" || name == "\xCF\x80") {
    value = 3.141592653589793;
  } else if (name == "tau" || name == "\xCF\x84") {
    value = 6.283185307179586;
  } else if (name == "euler" || name == "\xE2\x84\x87") {
    value = 2.718281828459045;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Counts the nesting of the recursive levels, so that deep parentheses or long runs of signs end with an
// error instead of exhausting the stack.
struct Leser::Tiefe {
  // Held as a local in potenz and einheit, the levels that call themselves, so each open
  // parenthesis costs two counts and each sign one. The destructor gives the count back on every
  // way out, including exceptions.
  explicit Tiefe(Leser& l) : leser(l) {
    if (++leser.ausdruck_tiefe > kMaxAusdruckTiefe) fehler(leser.aktuell().line, "expression nested too deeply");
  }
  ~Tiefe() { --leser.ausdruck_tiefe; }
  Leser& leser;
};

// Lowest precedence level: ausdruck calls produkt, that calls potenz, that calls einheit, and a
// parenthesis leads back here. The loop groups from the left, so 8-3-2 is 3. Each level stops at
// the first token it does not know and leaves it to its caller.
double Leser::ausdruck(const Bindungen& bindings) {
  double v = produkt(bindings);
  for (;;) {
    if (ist_sym("+")) {
      weiter();
      v += produkt(bindings);
    } else if (ist_sym("-")) {
      weiter();
      v -= produkt(bindings);
    } else {
      return v;
    }
  }
}

double Leser::produkt(const Bindungen& bindings) {
  double v = potenz(bindings);
  for (;;) {
    if (ist_sym("*")) {
      weiter();
      v *= potenz(bindings);
    } else if (ist_sym("/")) {
      weiter();
      const double divisor = potenz(bindings);
      // The divisor has been read by now, so aktuell() is already the token after it and may stand
      // on a later line. The test also catches -0.0.
      if (divisor == 0.0) fehler(strom->vorige_zeile(), "division by zero");
      v /= divisor;
    } else {
      return v;
    }
  }
}

double Leser::potenz(const Bindungen& bindings) {
  const Tiefe tiefe(*this);
  const double basis = einheit(bindings);
  if (ist_sym("^") || ist_sym("**")) {
    weiter();
    // Recursing for the exponent groups from the right: 2^3^2 is 2^9 = 512. The exponent may carry
    // a sign, so 2^-1 gives 0.5.
    return std::pow(basis, potenz(bindings));
  }
  return basis;
}

double Leser::einheit(const Bindungen& bindings) {
  const Tiefe tiefe(*this);
  // Taken before weiter() moves on, since the text, value and line of this token are still needed
  // afterwards.
  const Token t = aktuell();
  if (t.kind == tok::symbol && t.text == "+") {
    weiter();
    return einheit(bindings);
  }
  if (t.kind == tok::symbol && t.text == "-") {
    weiter();
    return -einheit(bindings);
  }
  if (t.kind == tok::symbol && t.text == "(") {
    weiter();
    const double v = ausdruck(bindings);
    erwarte(")");
    return v;
  }
  if (t.kind == tok::identifier) {
    weiter();
    double v = 0.0;
    // The order decides which meaning wins: a constant hides a binding of the same name, and a
    // binding hides a function. With a binding called "sin", the name yields its value and no "("
    // is expected.
    if (konstante(t.text, v)) return v;
    if (const auto b = bindings.find(t.text); b != bindings.end()) return b->second;
    if (const auto f = fn().find(t.text); f != fn().end()) {
      erwarte("(");
      const double argument = ausdruck(bindings);
      erwarte(")");
      return f->second(argument);
    }
    fehler(t.line, "unknown identifier '" + std::string(t.text) + "' in expression");
  }
  if (t.kind == tok::number) {
    weiter();
    return t.value;
  }
  fehler(t.line, "expression expected");
}

}  // namespace ph::qasm::detail
