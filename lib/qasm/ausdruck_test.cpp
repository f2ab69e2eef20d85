// Parameter expressions: precedence and associativity, constants, functions, parameter bindings and the
// errors of the evaluator, read back from the native line of a one-parameter gate.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "qasm/qasm.h"

namespace {

const std::string kKopf = "OPENQASM 3;\nqubit[1] q;\n";  // the gate call is on line 3

// The angle of "rz(<expression>) q[0];" as the translated line writes it.
double winkel(const std::string& ausdruck) {
  const std::string a = ph::qasm::translate(kKopf + "rz(" + ausdruck + ") q[0];");
  const auto j = nlohmann::json::parse(a);
  // ADD_FAILURE records the failure and carries on. The NaN returned next equals no expected
  // value, so the caller's comparison fails as well.
  if (j.contains("error")) ADD_FAILURE() << ausdruck << ": " << a;
  if (j.contains("error")) return NAN;
  const std::string zeile = j.at("program").get<std::string>();
  // The angle is the last word of the line, as 0.5 in "RZ 0 0.5".
  const std::string zahl = zeile.substr(zeile.rfind(' ') + 1);
  double v = 0;
  // The tests compare doubles exactly, so the translated line must carry enough digits to read
  // back as the same double.
  std::from_chars(zahl.data(), zahl.data() + zahl.size(), v);
  return v;
}

// The message is inserted without JSON escaping, so an expected text must hold no double quote or
// backslash.
std::string fehler(int line, const std::string& message) {
  return "{\"error\":\"OpenQASM line " + std::to_string(line) + ": " + message + "\"}";
}

TEST(Ausdruck, PrecedenceAndAssociativity) {
  // Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64. A sign binds tighter than a
  // power, so -2^2 is (-2)^2 = 4. Minus and division group from the left: 1-2-3 is -4 and 6/4*2 is
  // 3. An underscore between digits is skipped, so 1_0.5e-1 is 10.5e-1.
  const struct {
    const char* text;
    double wert;
  } faelle[] = {
      {"2^3^2", 512},   {"-2^2", 4},         {"2^-1", 0.5},   {"1-2-3", -4},      {"8/2/2", 2},
      {"2**3", 8},      {"1+2*3", 7},        {"(1+2)*3", 9},  {"2*3^2", 18},      {"-(1-4)/2", 1.5},
      {"+-+1", -1},     {"1_0.5e-1", 1.05},  {".5*4", 2},     {"6/4*2", 3},       {"2^0.5^2", std::pow(2.0, 0.25)},
  };
  for (const auto& f : faelle) EXPECT_EQ(winkel(f.text), f.wert) << f.text;
}

TEST(Ausdruck, ConstantsAndFunctions) {
  EXPECT_EQ(winkel("pi"), 3.141592653589793);
  EXPECT_EQ(winkel("\xCF\x80"), 3.141592653589793);
  EXPECT_EQ(winkel("tau"), 6.283185307179586);
  EXPECT_EQ(winkel("\xCF\x84"), 6.283185307179586);
  EXPECT_EQ(winkel("euler"), 2.718281828459045);
  EXPECT_EQ(winkel("\xE2\x84\x87"), 2.718281828459045);
  // 0.3 lies in the domain of every function below, including asin, acos, ln and sqrt; ln and log
  // are both the natural logarithm.
  const double x = 0.3;
  const struct {
    const char* name;
    double wert;
  } funktionen[] = {
      {"sin", std::sin(x)},     {"cos", std::cos(x)},     {"tan", std::tan(x)},   {"asin", std::asin(x)},
      {"acos", std::acos(x)},   {"atan", std::atan(x)},   {"arcsin", std::asin(x)}, {"arccos", std::acos(x)},
      {"arctan", std::atan(x)}, {"exp", std::exp(x)},     {"ln", std::log(x)},    {"log", std::log(x)},
      {"sqrt", std::sqrt(x)},
  };
  for (const auto& f : funktionen) EXPECT_EQ(winkel(std::string(f.name) + "(0.3)"), f.wert) << f.name;
  EXPECT_EQ(winkel("sqrt(sin(pi/2) + 3)"), 2);
}

TEST(Ausdruck, ParametersInsideDefinitions) {
  auto programm = [](const std::string& text) {
    // An error answer has no "program" key, so the default text makes the comparison fail instead
    // of throwing.
    return nlohmann::json::parse(ph::qasm::translate(kKopf + text)).value("program", "(error)");
  };
  EXPECT_EQ(programm("gate g(a, b) x { rz(a*b - 1) x; }\ng(3, 0.5) q[0];"), "RZ 0 0.5");
  // A parameter may shadow a function name but not a constant.
  EXPECT_EQ(programm("gate g(pi, sin) x { rz(pi + sin) x; }\ng(1, 2) q[0];"), "RZ 0 5.1415926535897931");
}

TEST(Ausdruck, Errors) {
  using ph::qasm::translate;
  EXPECT_EQ(translate(kKopf + "rz(1/(1-1)) q[0];"), fehler(3, "division by zero"));
  // Negative zero counts as zero too.
  EXPECT_EQ(translate(kKopf + "rz(1/-0) q[0];"), fehler(3, "division by zero"));
  EXPECT_EQ(translate(kKopf + "rz(1/(\n0\n)) q[0];"), fehler(5, "division by zero"));  // the divisor's last token
  // The quotient, about 1e300, is finite, so the division passes and the angle limit of 1e6
  // refuses it.
  EXPECT_EQ(translate(kKopf + "rz(1/1e-300) q[0];"), fehler(3, "invalid angle in gate 'rz'"));
  // The limit itself is allowed, since only magnitudes above 1e6 are refused.
  EXPECT_EQ(translate(kKopf + "rz(1e6) q[0];").find("error"), std::string::npos);
  // asin(2) is NaN and 10^400 overflows to infinity; both reach the gate's finiteness check.
  EXPECT_EQ(translate(kKopf + "rz(asin(2)) q[0];"), fehler(3, "invalid angle in gate 'rz'"));
  EXPECT_EQ(translate(kKopf + "rz(10^400) q[0];"), fehler(3, "invalid angle in gate 'rz'"));
  // The line is that of the unknown name, not of the gate call.
  EXPECT_EQ(translate(kKopf + "rz(\nfoo) q[0];"), fehler(4, "unknown identifier 'foo' in expression"));
  EXPECT_EQ(translate(kKopf + "rz(Pi) q[0];"), fehler(3, "unknown identifier 'Pi' in expression"));
  EXPECT_EQ(translate(kKopf + "rz(1 + ) q[0];"), fehler(3, "expression expected"));
  EXPECT_EQ(translate(kKopf + "rz(\"pi\") q[0];"), fehler(3, "expression expected"));
  EXPECT_EQ(translate(kKopf + "rz(sin 1) q[0];"), fehler(3, "expected '('"));
  EXPECT_EQ(translate(kKopf + "rz((1 q[0];"), fehler(3, "expected ')'"));
  EXPECT_EQ(translate(kKopf + "rz(1 2) q[0];"), fehler(3, "',' or ')' expected"));
}

}  // namespace
