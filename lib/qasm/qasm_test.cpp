// The answers of ph::qasm::translate: exact success JSON for the main program shapes, the static/dynamic
// decision, the exact error texts, and the guards against hostile input.
#include "qasm/qasm.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <locale>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sanitizer_testhilfe.h"

namespace {

using ph::qasm::translate;

std::string fehler(int line, const std::string& message) {
  return "{\"error\":\"OpenQASM line " + std::to_string(line) + ": " + message + "\"}";
}

std::string antwort(int qubits, int clbits, int version, bool dynamic, bool measured, const std::string& measure,
                    const std::string& cregs, const std::string& program) {
  return "{\"qubits\":" + std::to_string(qubits) + ",\"clbits\":" + std::to_string(clbits) +
         ",\"version\":" + std::to_string(version) + ",\"dynamic\":" + (dynamic ? "true" : "false") +
         ",\"measured\":" + (measured ? "true" : "false") + ",\"measure\":[" + measure + "],\"cregs\":[" + cregs +
         "],\"program\":\"" + program + "\"}";
}

// The "program" string of a successful answer, with its escaped newlines turned back into '\n'.
std::string programm(const std::string& json) { return nlohmann::json::parse(json).at("program").get<std::string>(); }

const std::string kKopf = "OPENQASM 2.0;\nqreg q[2];\ncreg c[2];\n";  // statements start on line 4

std::string wiederholt(const std::string& stueck, std::size_t mal) {
  std::string t;
  t.reserve(stueck.size() * mal);
  for (std::size_t i = 0; i < mal; ++i) t += stueck;
  return t;
}

TEST(Translate, BellProgramAnswersExactly) {
  const std::string bell =
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0],q[1];\n"
      "measure q[0] -> c[0];\nmeasure q[1] -> c[1];\n";
  EXPECT_EQ(translate(bell), antwort(2, 2, 2, false, true, "0,1", "[\"c\",2]", "H 0\\nCX 0 1"));
}

struct Fall {
  const char* name;
  std::string text;
  std::string erwartet;
};

class Antworten : public ::testing::TestWithParam<Fall> {};

TEST_P(Antworten, MatchExactly) { EXPECT_EQ(translate(GetParam().text), GetParam().erwartet) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Finishing, Antworten,
    ::testing::Values(
        Fall{"SeventeenDigits", kKopf + "rx(pi/2) q[0];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "RX 0 1.5707963267948966")},
        Fall{"OneQubitIntoTwoBitsStaysStatic", kKopf + "x q[1];\nmeasure q[1] -> c[0];\nmeasure q[1] -> c[1];",
             antwort(2, 2, 2, false, true, "1,1", "[\"c\",2]", "X 1")},
        Fall{"GateAfterMeasurementIsDynamic", kKopf + "measure q[0] -> c[1];\nh q[0];",
             antwort(2, 2, 2, true, true, "-1,-1", "[\"c\",2]", "M 0 1\\nH 0")},
        Fall{"GateOnOtherQubitAfterMeasurementStaysStatic", kKopf + "measure q[0] -> c[1];\nh q[1];",
             antwort(2, 2, 2, false, true, "-1,0", "[\"c\",2]", "H 1")},
        Fall{"SameBitTwiceIsDynamic", kKopf + "measure q[0] -> c[0];\nmeasure q[1] -> c[0];",
             antwort(2, 2, 2, true, true, "-1,-1", "[\"c\",2]", "M 0 0\\nM 1 0")},
        Fall{"ResetIsDynamic", kKopf + "reset q;",
             antwort(2, 2, 2, true, false, "-1,-1", "[\"c\",2]", "RESET 0\\nRESET 1")},
        Fall{"ConditionIsDynamic", kKopf + "if (c[0] == 1) x q[0];",
             antwort(2, 2, 2, true, false, "-1,-1", "[\"c\",2]", "IF 0 1 X 0")},
        Fall{"NegatedConditionTestsZero", "OPENQASM 3;\nqubit[2] q;\nbit b;\nif (!b) x q[1];",
             antwort(2, 1, 3, true, false, "-1", "[\"b\",1]", "IF 0 0 X 1")},
        Fall{"ConditionOnBitWithoutComparison", kKopf + "if (c[1]) { x q[0]; h q[1]; }",
             antwort(2, 2, 2, true, false, "-1,-1", "[\"c\",2]", "IF 1 1 X 0\\nIF 1 1 H 1")},
        Fall{"ConditionFalse", kKopf + "if (c[1] == false) z q[0];",
             antwort(2, 2, 2, true, false, "-1,-1", "[\"c\",2]", "IF 1 0 Z 0")},
        Fall{"ConditionedLibraryGateConditionsEveryLine", kKopf + "if (c[0]==1) rzz(0.5) q[1], q[0];",
             antwort(2, 2, 2, true, false, "-1,-1", "[\"c\",2]", "IF 0 1 CX 1 0\\nIF 0 1 RZ 0 0.5\\nIF 0 1 CX 1 0")},
        Fall{"RegistersOnly", "OPENQASM 3.0;\nqreg a[1];\nqreg b[2];\ncreg x[1];\ncreg y[2];",
             antwort(3, 3, 3, false, false, "-1,-1,-1", "[\"x\",1],[\"y\",2]", "")},
        Fall{"AssignmentMeasures", "OPENQASM 3;\nqubit[2] q;\nbit[2] c;\nc = measure q;\nc[0] = measure q[1];",
             antwort(2, 2, 3, true, true, "-1,-1", "[\"c\",2]", "M 0 0\\nM 1 1\\nM 1 0")},
        Fall{"RegisterSpreading", "OPENQASM 2.0;\nqreg a[2];\nqreg b[1];\nh a;\ncx a, b[0];\nswap a, b;",
             antwort(3, 0, 2, false, false, "", "", "H 0\\nH 1\\nCX 0 2\\nCX 1 2\\nSWAP 0 2\\nSWAP 1 2")},
        Fall{"U2AndIdentities", kKopf + "u2(0.25, -1) q[1];\nid q[0];\ni q[1];\nI q[0];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "U 1 1.5707963267948966 0.25 -1")},
        Fall{"TrailingCommasAndEmptyParentheses", kKopf + "u3(1, 2, 3,) q[0], ;\nx() q[1];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "U 0 1 2 3\\nX 1")},
        Fall{"BarrierGphaseIncludeAreIgnored",
             kKopf + "include \"stdgates.inc\";\nbarrier q[0], q[1];\ngphase(pi);\ngate g a { barrier a; x a; gphase(1); }\ng q[1];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "X 1")},
        Fall{"UserDefinitionReplacesNativeInsideLibrary", kKopf + "gate h a { x a; }\ncsx q[0], q[1];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "X 1\\nCP 0 1 1.5707963267948966\\nX 1")},
        Fall{"UnclosedBlockCommentEndsText", kKopf + "x q[0]; /* x q[1];\n\nnothing",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "X 0")},
        Fall{"CarriageReturnsAndTabs", "OPENQASM 2.0;\r\n\tqreg q[1];\r\nx q[0];\r\n",
             antwort(1, 0, 2, false, false, "", "", "X 0")},
        // A definition's names are read from its head each time it is used, comments, lines and all; a
        // name given twice binds its last value, as later bindings replace earlier ones.
        Fall{"DefinitionHeadWithCommentsAndLines",
             kKopf + "gate r2(a, /* ) { */ b,\n a2)\n x, // {\n y { rx(a) x; ry(b + a2) y; }\nr2(0.5, 0.25, 1) q[1], q[0];\n"
                     "gate d(a, a) x { rz(a) x; }\nd(1, 2) q[0];",
             antwort(2, 2, 2, false, false, "-1,-1", "[\"c\",2]", "RX 1 0.5\\nRY 0 1.25\\nRZ 0 2")},
        Fall{"Version4IsThree", "OPENQASM 4; qubit q;", antwort(1, 0, 3, false, false, "", "", "")},
        Fall{"Version1IsTwo", "OPENQASM 1; qubit q;", antwort(1, 0, 2, false, false, "", "", "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Translate, StaticMeasurementIntoHighBit) {
  std::string map;
  for (int i = 0; i < 100; ++i) map += "-1,";
  map += "0";
  EXPECT_EQ(translate("OPENQASM 2.0;\nqreg q[2];\ncreg c[101];\nmeasure q[0] -> c[100];"),
            antwort(2, 101, 2, false, true, map, "[\"c\",101]", ""));
}

class Fehler : public ::testing::TestWithParam<Fall> {};

TEST_P(Fehler, GiveExactMessage) { EXPECT_EQ(translate(GetParam().text), GetParam().erwartet) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Statements, Fehler,
    ::testing::Values(
        Fall{"EmptyText", "", fehler(1, "file must start with OPENQASM 2.0; or OPENQASM 3;")},
        Fall{"LowerCaseHeader", "openqasm 2.0;", fehler(1, "file must start with OPENQASM 2.0; or OPENQASM 3;")},
        Fall{"VersionWord", "OPENQASM\nthree;", fehler(2, "version expected")},
        Fall{"HeaderOnly", "OPENQASM 2.0;\n\n", fehler(3, "no qubits declared")},
        Fall{"MissingSemicolonAfterHeader", "OPENQASM 2.0\nqreg q[1];", fehler(2, "expected ';'")},
        Fall{"EmptyStatement", kKopf + ";", fehler(4, "statement expected")},
        // A NUL byte does not cut the message short.
        Fall{"NulByte", kKopf + std::string("h\0 q[0];", 8), fehler(4, "unexpected character ' '")},
        Fall{"SizeZero", "OPENQASM 2.0;\nqreg q[0];", fehler(2, "register size must be at least 1")},
        Fall{"SixtyOneQubits", "OPENQASM 2.0;\nqreg q[61];", fehler(2, "more than 60 qubits")},
        Fall{"SixtyOneQubitsInTwo", "OPENQASM 2.0;\nqreg a[30];\nqreg b[31];", fehler(3, "more than 60 qubits")},
        Fall{"TooManyClbits", "OPENQASM 2.0;\nqreg q[1];\ncreg a[4000];\ncreg b[97];", fehler(4, "too many classical bits")},
        Fall{"FractionalSize", "OPENQASM 2.0;\nqreg q[\n2.5];", fehler(3, "non-negative integer expected")},
        Fall{"HugeSize", "OPENQASM 2.0;\nqreg q[1000001];", fehler(2, "non-negative integer expected")},
        Fall{"DeclaredTwice", "OPENQASM 2.0;\nqreg q[2];\ncreg q[1];", fehler(3, "register 'q' declared twice")},
        Fall{"MissingRegisterName", "OPENQASM 2.0;\nqreg [2];", fehler(2, "name expected")},
        Fall{"InitialisedBit", "OPENQASM 3;\nqubit q;\nbit c = 1;", fehler(3, "initialised bit declarations are not supported")},
        Fall{"IncludeOther", kKopf + "include \"foo.inc\";", fehler(4, "only qelib1.inc and stdgates.inc can be included")},
        Fall{"IncludeWithoutString", kKopf + "include qelib1;", fehler(4, "file name expected")},
        Fall{"UnterminatedString", kKopf + "include \"qelib1.inc;\n\n", fehler(4, "unterminated string")},
        Fall{"Dollar", kKopf + "\nx q[0]; $", fehler(5, "unexpected character '$'")},
        Fall{"RefusedWord", kKopf + "let a = 1;", fehler(4, "'let' is not supported by the Phasenhof OpenQASM reader")},
        Fall{"RefusedComplex", kKopf + "complex z;", fehler(4, "'complex' is not supported by the Phasenhof OpenQASM reader")},
        Fall{"BarrierWithoutSemicolon", kKopf + "barrier q\n", fehler(4, "missing ';'")},
        Fall{"GphaseWithoutSemicolon", kKopf + "gphase(pi)", fehler(4, "missing ';'")},
        Fall{"MeasureSizes", "OPENQASM 2.0;\nqreg q[2];\ncreg c[3];\nmeasure q -> c;",
             fehler(4, "measure: quantum and classical operands differ in size")},
        Fall{"MeasureWithoutArrow", kKopf + "measure q[0] c[0];", fehler(4, "expected '->'")},
        Fall{"MeasureIntoUnknown", kKopf + "measure q[0] -> d[0];", fehler(4, "unknown classical register 'd'")},
        Fall{"AssignmentOtherThanMeasure", kKopf + "c = reset q;", fehler(4, "only 'c = measure q' assignments are supported")},
        Fall{"ConditionWithTwo", kKopf + "if (c[0] == 2) x q[0];", fehler(4, "a single-bit condition must compare with 0 or 1")},
        Fall{"ConditionOnWholeRegister", kKopf + "if (c == 1) x q[0];",
             fehler(4, "conditions on registers with more than one bit are not supported; use a single bit")},
        Fall{"ConditionUnknownRegister", kKopf + "if (\nd) x q[0];", fehler(5, "unknown classical register 'd'")},
        Fall{"ConditionIndexOutOfRange", kKopf + "if (c[2]) x q[0];", fehler(4, "index out of range")},
        Fall{"ConditionNotEqual", kKopf + "if (c[0] != 1) x q[0];", fehler(4, "expected ')'")},
        Fall{"NestedCondition", kKopf + "if (c[0]) {\n if (c[1]) x q[0];\n}", fehler(5, "nested conditions are not supported")},
        Fall{"Else", kKopf + "if (c[0]) { x q[0]; }\nelse { x q[1]; }", fehler(5, "'else' is not supported")},
        Fall{"UnclosedIfBlock", kKopf + "if (c[0]) { x q[0];\n", fehler(5, "missing '}'")},
        Fall{"DynamicMeasureBeyondQubits", "OPENQASM 2.0;\nqreg q[2];\ncreg c[3];\nreset q[0];\nmeasure q[1] -> c[2];",
             fehler(5, "measurements in the middle of a circuit need fewer classical bits than qubits")},
        Fall{"ConditionBeyondQubits", "OPENQASM 2.0;\nqreg q[2];\ncreg c[3];\nif (c[2]) x q[0];",
             fehler(4, "conditions need the classical bit index to be below the number of qubits")},
        Fall{"NumberBeyondDouble", kKopf + "rx(1e400) q[0];", "{\"error\":\"OpenQASM line 4: number out of range\"}"},
        // A byte the tokenizer refuses wins over a fault found before it, however far behind it stands.
        Fall{"TokenizerFaultFarBehindAReaderFault", kKopf + "foo q[0];\n" + wiederholt("x q[0];\n", 5000) + "$",
             fehler(5005, "unexpected character '$'")},
        Fall{"NumberFaultFarBehindTheInstructionLimit", kKopf + wiederholt("h q;\n", 33000) + "rx(1e400) q[0];",
             "{\"error\":\"OpenQASM line 33004: number out of range\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    GateCalls, Fehler,
    ::testing::Values(
        Fall{"DifferentSizes", "OPENQASM 2.0;\nqreg a[2];\nqreg b[3];\ncx a, b;", fehler(4, "registers of different size in one gate")},
        Fall{"SameQubitTwice", kKopf + "cx q, q;", fehler(4, "gate 'cx' uses the same qubit twice")},
        Fall{"UnknownGate", kKopf + "foo q[0];", fehler(4, "unknown gate 'foo'")},
        Fall{"CapitalHIsNotNative", kKopf + "H q[0];", fehler(4, "unknown gate 'H'")},
        Fall{"IdWithParameter", kKopf + "id(1) q[0];", fehler(4, "gate 'id' expects 0 parameter(s)")},
        Fall{"RxWithoutParameter", kKopf + "rx q[0];", fehler(4, "gate 'rx' expects 1 parameter(s)")},
        Fall{"ChWithOneQubit", kKopf + "ch q[0];", fehler(4, "gate 'ch' expects 2 qubit(s)")},
        Fall{"NoOperands", kKopf + "h;", fehler(4, "gate 'h' expects 1 qubit(s)")},
        Fall{"AngleAboveMillion", kKopf + "rx(1000000.5) q[0];", fehler(4, "invalid angle in gate 'rx'")},
        Fall{"SqrtOfNegative", kKopf + "rz(sqrt(-1)) q[0];", fehler(4, "invalid angle in gate 'rz'")},
        Fall{"LogOfZero", kKopf + "p(ln(0)) q[0];", fehler(4, "invalid angle in gate 'p'")},
        Fall{"MissingParenthesis", kKopf + "rx(0.1 q[0];", fehler(4, "',' or ')' expected")},
        Fall{"MissingComma", kKopf + "cx q[0] q[1];", fehler(4, "',' or ';' expected")},
        Fall{"UnknownQuantumRegister", kKopf + "x r[0];", fehler(4, "unknown quantum register 'r'")},
        Fall{"IndexOutOfRange", kKopf + "x q[\n2];", fehler(5, "index out of range for 'q'")},
        Fall{"IndexInsideBody", kKopf + "gate g a {\n x a[0];\n}\ng q[0];", fehler(5, "',' or ';' expected")},
        Fall{"UnknownArgumentInsideBody", kKopf + "gate g a {\n x b;\n}\ng q[0];", fehler(5, "unknown qubit argument 'b'")},
        Fall{"SelfRecursion", kKopf + "gate g a { g a; }\ng q[0];", fehler(4, "gate definitions nested too deeply")},
        Fall{"DefinitionWithoutBrace", kKopf + "gate g a x a; }", fehler(4, "qubit argument expected")},
        Fall{"DefinitionBadParameter", kKopf + "gate g(1) a { }", fehler(4, "parameter name expected")},
        Fall{"DefinitionUnclosed", kKopf + "gate g a { x a;\n", fehler(5, "missing '}'")},
        // A fault at the end of a body names the body's last token, not the closing brace.
        Fall{"ExpressionCutShortAtTheEndOfABody", kKopf + "gate g a { rx(1 +\n\n}\ng q[0];",
             fehler(4, "expression expected")},
        Fall{"BarrierInBodyWithoutSemicolon", kKopf + "gate g a { x a; barrier a }\ng q[0];", fehler(4, "missing ';'")},
        // Comments and strings in a body keep their braces and lines when the body is read at its call.
        Fall{"BodyLinesPastCommentsAndStrings", kKopf + "gate g a {\n /* } { */ x a; // }\n\n \"}\" }\ng q[0];",
             fehler(7, "name expected")},
        // Operands past the qubits a gate can take name some qubit twice, however the list goes on.
        Fall{"MoreOperandsThanQubits", kKopf + "x q[0]" + wiederholt(", q[1], q[0]", 100) + ";",
             fehler(4, "gate 'x' uses the same qubit twice")},
        Fall{"MoreOperandsThenDifferentSizes", "OPENQASM 2.0;\nqreg a[2];\nqreg b[3];\ncx a[0]" + wiederholt(", a[1]", 100) + ", a, b;",
             fehler(4, "registers of different size in one gate")},
        Fall{"MoreOperandsThenMissingSemicolon", kKopf + "x q[0]" + wiederholt(", q[1]", 100) + " q[0];",
             fehler(4, "',' or ';' expected")},
        // Errors inside the library name the library's own lines: ch is its first definition, on line 2.
        Fall{"ErrorInsideLibraryBody", kKopf + "gate cx a, b, c { }\nch q[0], q[1];", fehler(2, "gate 'cx' expects 3 qubit(s)")}),
    [](const auto& info) { return std::string(info.param.name); });

// An if tests its condition once, on entering; each native line of it tests the bit again when it runs. A
// measurement into the condition bit is therefore translated only as the if's last operation, and refused on
// its line anywhere before that.
const std::string kKopf3 = "OPENQASM 3;\nqubit[2] q;\nbit[2] c;\n";  // statements start on line 4

INSTANTIATE_TEST_SUITE_P(
    ConditionBitWrites, Antworten,
    ::testing::Values(
        Fall{"MeasurementIntoConditionAsLastStatement",
             kKopf3 + "if (c[0] == 1) { reset q[0]; x q[1]; c[0] = measure q[0]; }",
             antwort(2, 2, 3, true, true, "-1,-1", "[\"c\",2]", "IF 0 1 RESET 0\\nIF 0 1 X 1\\nIF 0 1 M 0 0")},
        Fall{"BodyMeasuresIntoAnotherBit", kKopf3 + "if (c[0]) { c[1] = measure q[0]; x q[1]; c[1] = measure q[1]; }",
             antwort(2, 2, 3, true, true, "-1,-1", "[\"c\",2]", "IF 0 1 M 0 1\\nIF 0 1 X 1\\nIF 0 1 M 1 1")},
        Fall{"BroadcastEndingWithTheConditionBit", kKopf + "if (c[1]) measure q -> c;",
             antwort(2, 2, 2, true, true, "-1,-1", "[\"c\",2]", "IF 1 1 M 0 0\\nIF 1 1 M 1 1")},
        Fall{"SingleOpOnAOneBitRegister", "OPENQASM 2.0;\nqreg q[1];\ncreg c[1];\nif(c==1) measure q[0] -> c[0];",
             antwort(1, 1, 2, true, true, "-1", "[\"c\",1]", "IF 0 1 M 0 0")},
        // The next if tests the bit anew: the same native lines, meant as they are written.
        Fall{"NextIfTestsTheNewValue", kKopf3 + "if (c[0]) c[0] = measure q[0];\nif (c[0]) { x q[1]; }",
             antwort(2, 2, 3, true, true, "-1,-1", "[\"c\",2]", "IF 0 1 M 0 0\\nIF 0 1 X 1")}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ConditionBitWrites, Fehler,
    ::testing::Values(
        Fall{"MeasurementThenGate",
             kKopf3 + "x q[0];\nc[0] = measure q[0];\nif (c[0] == 1) {\n  reset q[0];\n  c[0] = measure q[0];\n"
                      "  x q[1];\n}\nc[1] = measure q[1];\n",
             fehler(8, "a measurement into the condition bit must be the last operation of its if statement")},
        Fall{"ArrowMeasurementThenLibraryGate", kKopf + "if (c[1] == 0) {\n measure q[0] -> c[1];\n\n ch q[0], q[1];\n}",
             fehler(5, "a measurement into the condition bit must be the last operation of its if statement")},
        Fall{"OneBitRegisterNegated", "OPENQASM 3;\nqubit[2] q;\nbit b;\nif (!b) { b = measure q[0];\n h q[1]; }",
             fehler(4, "a measurement into the condition bit must be the last operation of its if statement")},
        Fall{"BroadcastStartingWithTheConditionBit", kKopf + "if (c[0]) measure q -> c;",
             fehler(4, "a measurement into the condition bit must be the last operation of its if statement")},
        Fall{"WholeRegisterAssignment", kKopf3 + "if (c[0] == 1) {\n  h q[1];\n  c = measure q;\n}",
             fehler(6, "a measurement into the condition bit must be the last operation of its if statement")},
        Fall{"SameBitTwice", kKopf3 + "if (c[0]) {\n c[0] = measure q[0];\n c[0] = measure q[1];\n}",
             fehler(5, "a measurement into the condition bit must be the last operation of its if statement")},
        // Statements without operations in between change nothing.
        Fall{"GateAfterStatementsWithoutOperations",
             kKopf3 + "if (c[1]) {\n c[1] = measure q[0];\n barrier q;\n id q[1];\n x q[1];\n}",
             fehler(5, "a measurement into the condition bit must be the last operation of its if statement")}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain of n definitions, each calling the one before once, the last one an x.
std::string kette(int n) {
  std::string t = "OPENQASM 2.0;\nqreg q[1];\ngate g0 a { x a; }\n";
  for (int i = 1; i < n; ++i) t += "gate g" + std::to_string(i) + " a { g" + std::to_string(i - 1) + " a; }\n";
  return t + "g" + std::to_string(n - 1) + " q[0];\n";
}

TEST(Translate, SixtyFourNestedDefinitionsExpandSixtyFiveDoNot) {
  EXPECT_EQ(programm(translate(kette(64))), "X 0");
  EXPECT_EQ(translate(kette(65)), fehler(4, "gate definitions nested too deeply"));
}

// Definitions that each call the previous one twice: n levels give 2^n calls of the innermost body.
std::string verdopplung(const std::string& innen, int n, const std::string& aufruf) {
  std::string t = "OPENQASM 2.0;\nqreg q[1];\ngate g0 a { " + innen + " }\n";
  for (int i = 1; i <= n; ++i)
    t += "gate g" + std::to_string(i) + " a { g" + std::to_string(i - 1) + " a; g" + std::to_string(i - 1) + " a; }\n";
  return t + aufruf;
}

TEST(Translate, ExpansionStopsAtTheNativeInstructionLimit) {
  // 2^16 lines is exactly what the native reader accepts; one more line is refused, and so is an expansion
  // that would give 2^60 lines, without building them (the time bound is loose for sanitizer builds; an
  // unbounded expansion would never finish).
  const std::string genau = translate(verdopplung("x a;", 16, "g16 q[0];\n"));
  ASSERT_EQ(genau.find("error"), std::string::npos) << genau.substr(0, 200);
  const std::string p = programm(genau);
  EXPECT_EQ(std::count(p.begin(), p.end(), '\n') + 1, 65536);

  EXPECT_EQ(translate(verdopplung("x a;", 16, "g16 q[0];\nx q[0];\n")),
            fehler(21, "program needs more than 65536 native instructions"));
  // Measurements become lines only in a dynamic program, which shows only at the end.
  EXPECT_EQ(translate(verdopplung("x a;", 16, "creg c[1];\ng16 q[0];\nmeasure q[0] -> c[0];\nmeasure q[0] -> c[0];\n")),
            fehler(22, "program needs more than 65536 native instructions"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(translate(verdopplung("x a;", 60, "g60 q[0];\n")),
            fehler(64, "program needs more than 65536 native instructions"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(Translate, ExpansionWithoutOutputIsBounded) {
  // Bodies that emit nothing (identities, empty definitions without qubits) still cost time to walk.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(translate(verdopplung("id a;", 60, "g60 q[0];\n")), fehler(64, "gate definitions expand too far"));
  std::string leer = "OPENQASM 2.0;\nqreg q[1];\ngate e0 { }\n";
  for (int i = 1; i <= 60; ++i)
    leer += "gate e" + std::to_string(i) + " { e" + std::to_string(i - 1) + "; e" + std::to_string(i - 1) + "; }\n";
  leer += "e60;\n";
  EXPECT_EQ(translate(leer), fehler(64, "gate definitions expand too far"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Definitions of as many names as a program within the instruction limit can use are read; one name more is
// refused on its line, however the text goes on. Definitions that replace one of the same name add nothing.
TEST(Translate, DefinitionsOfAtMostAsManyNamesAsInstructions) {
  std::string t = "OPENQASM 2.0;\nqreg q[1];\n";
  for (int i = 0; i < 65536; ++i) t += "gate g" + std::to_string(i) + " a { x a; }\n";
  const std::string wieder = wiederholt("gate g0 a { z a; }\n", 1000);
  EXPECT_EQ(programm(translate(t + wieder + "g65535 q[0];\ng0 q[0];\n")), "X 0\nZ 0");
  EXPECT_EQ(translate(t + wieder + "gate neu a { }\n" + wiederholt("x q[0];\n", 10)),
            fehler(65536 + 1000 + 3, "more than 65536 gate definitions"));
}

TEST(Translate, ManyMeasurementsAreRefusedBeforeTheyPileUp) {
  // Every statement measures all 60 qubits into the same bits: dynamic, one line per measurement.
  std::string t = "OPENQASM 2.0;\nqreg q[60];\ncreg c[60];\n";
  for (int i = 0; i < 1093; ++i) t += "measure q -> c;\n";  // 65,580 measurements
  EXPECT_EQ(translate(t), fehler(1096, "program needs more than 65536 native instructions"));
}

// The child of `unter_grenze`: its exit status.
int kind(const std::function<std::string()>& text, std::size_t spielraum, const std::string& erwartet) {
  const std::string t = text();
  malloc_trim(0);  // what the building of the text left free is not room for the reader
  unsigned long long seiten = 0;
  std::ifstream("/proc/self/statm") >> seiten;
  const rlim_t grenze = static_cast<rlim_t>(seiten) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spielraum;
  const rlimit r{grenze, grenze};
  if (setrlimit(RLIMIT_AS, &r) != 0) return 2;
  const std::string a = translate(t);
  if (a == erwartet) return 0;
  std::fprintf(stderr, "answer: %.300s\n", a.c_str());
  return 1;
}

// Runs translate in a child process whose address space may grow by `spielraum` bytes beyond what it holds
// once `text()` is built, and expects the answer `erwartet`. The child is a fresh start of this program, so
// that memory the tests before left free in the heap is no room for the reader.
void unter_grenze(const std::function<std::string()>& text, std::size_t spielraum, const std::string& erwartet) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(kind(text, spielraum, erwartet)), ::testing::ExitedWithCode(0), "");
}

// Texts of tens of megabytes are read within a small multiple of their size: their tokens are never all held
// at once, nor a definition's body or names, and a call keeps no more operands than qubits.
TEST(Translate, LongTextsStayWithinAnAddressSpaceLimit) {
  if (ph::testing::kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string kopf = "OPENQASM 2.0;\nqreg q[60];\n";
  const std::size_t zeilen = 2'000'000;  // 10 MB of "h q;"
  // Each line is 60 native instructions: the limit is passed on line 2 + ceil(65537 / 60).
  unter_grenze([&] { return kopf + wiederholt("h q;\n", zeilen); }, 32 * kMiB,
               fehler(2 + (65537 + 59) / 60, "program needs more than 65536 native instructions"));
  unter_grenze([&] { return kopf + wiederholt("h q;\n", zeilen) + "$"; }, 32 * kMiB,
               fehler(static_cast<int>(zeilen) + 3, "unexpected character '$'"));
  unter_grenze([&] { return kopf + "gate g a {\n" + wiederholt("x a; ", zeilen) + "\n}\nh q[1];\n"; }, 32 * kMiB,
               "{\"qubits\":60,\"clbits\":0,\"version\":2,\"dynamic\":false,\"measured\":false,\"measure\":[],"
               "\"cregs\":[],\"program\":\"H 1\"}");
  unter_grenze([&] { return kopf + "cx q[0]" + wiederholt(", q", zeilen) + ";\n"; }, 32 * kMiB,
               fehler(3, "gate 'cx' uses the same qubit twice"));
  // 40 MB of one-line definitions, and of definitions with sixty qubit arguments: refused at the name
  // beyond the limit, with the definitions before it kept in a few words each.
  unter_grenze(
      [&] {
        std::string t = kopf;
        for (int i = 0; t.size() < 40 * kMiB; ++i) t += "gate g" + std::to_string(i) + " a { x a; }\n";
        return t;
      },
      32 * kMiB, fehler(65536 + 3, "more than 65536 gate definitions"));
  unter_grenze(
      [&] {
        std::string argumente;
        for (int k = 0; k < 60; ++k) argumente += std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k) + ", ";
        std::string t = kopf;
        for (int i = 0; t.size() < 40 * kMiB; ++i) t += "gate g" + std::to_string(i) + " " + argumente + "z { }\n";
        return t;
      },
      32 * kMiB, fehler(65536 + 3, "more than 65536 gate definitions"));
  // A body of four million tokens that is used: read a window at a time, up to the instruction limit.
  unter_grenze([&] { return kopf + "gate g a {\n" + wiederholt("x a; ", 1'300'000) + "\n}\ng q[0];\n"; }, 32 * kMiB,
               fehler(6, "program needs more than 65536 native instructions"));
  // With no room at all the answer is the library's words for memory, not the name of an exception.
  unter_grenze([&] { return kopf + wiederholt("h q;\n", zeilen); }, kMiB / 4,
               "{\"error\":\"Not enough memory for the state\"}");
}

TEST(Translate, DeepExpressionsEndWithAnErrorNotACrash) {
  const std::string klammern = kKopf + "rx(" + std::string(100000, '(') + "1" + std::string(100000, ')') + ") q[0];";
  EXPECT_EQ(translate(klammern), fehler(4, "expression nested too deeply"));
  const std::string zeichen = kKopf + "rx(" + std::string(1000000, '-') + "1) q[0];";
  EXPECT_EQ(translate(zeichen), fehler(4, "expression nested too deeply"));
  std::string potenzen = kKopf + "rx(1";
  for (int i = 0; i < 100000; ++i) potenzen += "^1";
  EXPECT_EQ(translate(potenzen + ") q[0];"), fehler(4, "expression nested too deeply"));
  // Ordinary nesting is untouched.
  EXPECT_EQ(programm(translate(kKopf + "rx(" + std::string(50, '(') + "-+-1" + std::string(50, ')') + ") q[0];")), "RX 0 1");
}

TEST(Translate, AnswersAreValidJsonWhateverTheNames) {
  struct Name {
    std::string roh;
    std::string geschrieben;
  };
  const std::vector<Name> namen = {
      {"\xCF\x80_reg", "\xCF\x80_reg"},                        // valid UTF-8 stays as written
      {"a\xFF", "a\xEF\xBF\xBD"},                              // not UTF-8 at all
      {"b\xC3", "b\xEF\xBF\xBD"},                              // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong form
      {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // surrogate
  };
  for (const auto& n : namen) {
    const std::string a = translate("OPENQASM 2.0;\nqreg q[1];\ncreg " + n.roh + "[1];\n");
    ASSERT_TRUE(nlohmann::json::accept(a)) << a;
    EXPECT_EQ(nlohmann::json::parse(a).at("cregs").at(0).at(0).get<std::string>(), n.geschrieben);
  }
  // Error answers carry names too; they are reduced to 7-bit text.
  const std::string e = translate("OPENQASM 2.0;\nqreg q[1];\nx\xFF\xFE q[0];");
  ASSERT_TRUE(nlohmann::json::accept(e)) << e;
  EXPECT_EQ(e, fehler(3, "unknown gate 'x  '"));
  EXPECT_EQ(translate("OPENQASM 2.0;\nqreg q[1];\nrx(\xCF\x84\xCF\x84) q[0];"),
            fehler(3, "unknown identifier '    ' in expression"));
}

TEST(Translate, NumbersDoNotFollowTheProcessLocale) {
  const char* alt = std::setlocale(LC_ALL, nullptr);
  const std::string vorher = alt ? alt : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no German locale installed";
  const std::locale global_vorher = std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
  const std::string a = translate(kKopf + "u3(0.5, 1_000.25, 2.5e-3) q[0];");
  std::locale::global(global_vorher);
  std::setlocale(LC_ALL, vorher.c_str());
  EXPECT_EQ(programm(a), "U 0 0.5 1000.25 0.0025000000000000001");
}

}  // namespace
