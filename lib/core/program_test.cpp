/*
 * Pins the reader's exact messages, the gates it produces and the run state it leaves behind. A
 * helper reads header and body in sequence and turns the outcome into a string, empty on success,
 * and two tables feed it through one parameterised test. Further tests cover the length and count
 * limits, XXZ expansion, agreement of the two line readers, gate codes, the reset of a run and the
 * locale. The cancel byte, the progress counters and the C locale are shared by the whole process,
 * so a test that changes the cancel byte or the locale puts it back at its end.
 */
#include "core/program.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>

#include "core/run_state.h"

namespace ph {
namespace {

// Reads a whole program as the runner does; returns "" on success, else the message.
std::string message_of(const std::string& text, Program* out = nullptr) {
  // Only std::invalid_argument is turned into a string. Any other exception leaves the helper and
  // fails the test that called it.
  try {
    size_t body = 0;
    const ProgramHeader h = read_header(text, &body);
    Program p;
    // A grover program is described fully by its header, so its body is not read and may hold any
    // text.
    if (h.output != Output::kGrover) p = read_instructions(h, std::string_view(text).substr(body));
    // Filled only on success. After a failure the caller's program still holds its earlier
    // contents, so tests check the message first.
    if (out) *out = std::move(p);
    return "";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

struct Case {
  const char* text;
  const char* message;  // "" when the program must be accepted
};

class ReaderCases : public ::testing::TestWithParam<Case> {};

// The program text is printed on failure, because the parameter's index alone would not show which
// row broke.
TEST_P(ReaderCases, GivesItsMessage) { EXPECT_EQ(message_of(GetParam().text), GetParam().message) << GetParam().text; }

// Several rows carry two errors to pin the order of checks: 61 qubits with seed 1x must complain
// about the seed, not the size. Limits appear in pairs, such as top 2048 and 2049 or 1048576 and
// 1048577 shots. The seed 00000000000000000001 has the value 1 but fails for its 20 digits. The
// row with carriage returns shows that they count as whitespace both in the header and in an
// instruction line.
const Case kHeaderCases[] = {
    {"", "Missing bounded header"},
    {"PHASENHOF_CORE_V1 2 100 7 samples\nH 0\nCX 0 1", ""},
    {"PHASENHOF_CORE_V1 2 100 7 samples\nH 0\nCX 0 1\n", ""},
    {"PHASENHOF_CORE_V2 2 100 7 samples", "Invalid header"},
    {"PHASENHOF_CORE_V1 2 100 7", "Invalid header"},
    {"PHASENHOF_CORE_V1 x 100 7 samples", "Invalid header"},
    {"PHASENHOF_CORE_V1 2 99999999999 7 samples", "Invalid header"},
    {"PHASENHOF_CORE_V1 2 100 7 samples device=cpu top 5", "Extra header argument"},
    {"PHASENHOF_CORE_V1 2 100 7 samples top 0", "Invalid top count"},
    {"PHASENHOF_CORE_V1 2 100 7 samples top 2049", "Invalid top count"},
    {"PHASENHOF_CORE_V1 2 100 7 samples top", "Invalid top count"},
    {"PHASENHOF_CORE_V1 2 100 7 samples top 2048", ""},
    {"PHASENHOF_CORE_V1 2 100 7 samples packed top 3", "Extra header argument"},
    {"PHASENHOF_CORE_V1 2 100 7 samples device=gpu precision=single method=mps device=cpu", ""},
    {"PHASENHOF_CORE_V1 2 100 12345678901234567890 samples", "Invalid seed"},
    {"PHASENHOF_CORE_V1 2 100 00000000000000000001 samples", "Invalid seed"},
    {"PHASENHOF_CORE_V1 2 100 1234567890123456789 samples", ""},
    {"PHASENHOF_CORE_V1 61 100 1x samples", "Invalid seed"},
    {"PHASENHOF_CORE_V1 61 100 1 samples", "Unsupported size or output"},
    {"PHASENHOF_CORE_V1 2 0 1 samples", "Unsupported size or output"},
    {"PHASENHOF_CORE_V1 2 1048577 1 samples", "Unsupported size or output"},
    {"PHASENHOF_CORE_V1 2 1048576 1 samples", ""},
    {"PHASENHOF_CORE_V1 2 2049 1 netz antworten", "Unsupported size or output"},
    {"PHASENHOF_CORE_V1 2 10 1 Samples", "Unsupported size or output"},
    {"PHASENHOF_CORE_V1 2 10 1 z 4", "Z mask out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 z 0", "Z mask out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 z", "Invalid Z mask"},
    {"PHASENHOF_CORE_V1 2 10 1 z 3", ""},
    {"PHASENHOF_CORE_V1 15 10 1 state", "Full state output is limited to 14 qubits"},
    {"PHASENHOF_CORE_V1 14 10 1 state", ""},
    {"PHASENHOF_CORE_V1 1 10 1 grover 0 1", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 35 10 1 grover 0 1", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 grover 8 1", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 grover 7 0", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 grover 7 200001", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 grover 7 200000\nanything at all", ""},
    {"PHASENHOF_CORE_V1 3 10 1 grover 7", "Invalid grover arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 netz", "Invalid netz question"},
    {"PHASENHOF_CORE_V1 3 10 1 netz frage", "Invalid netz question"},
    {"PHASENHOF_CORE_V1 3 10 1 netz amplitude", "Invalid netz arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 netz block 0-1", "Invalid netz arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 reihe 1 2", "Invalid series arguments"},
    {"PHASENHOF_CORE_V1 3 10 1 samples\r\nH 0\r", ""},
};
INSTANTIATE_TEST_SUITE_P(Header, ReaderCases, ::testing::ValuesIn(kHeaderCases));

// Rows are chosen by the path they take. RX 0 1000000.5 is read completely and fails the operand
// check, while 1e400 and nan are refused as numbers and so count as invalid arguments. The CP row
// with tabs and trailing blanks must pass. An empty line between two instructions is an unknown
// instruction and is not skipped, and a dynamic gate is refused for the outputs z and state but
// accepted for samples.
const Case kLineCases[] = {
    {"PHASENHOF_CORE_V1 2 100 7 samples\nH 0\n\nCX 0 1", "Unknown instruction"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nh 0", "Unknown instruction"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nH 0 1", "Extra instruction argument"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nH", "Missing or invalid instruction argument"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nH 2", "Wire out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nH -1", "Wire out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nCX 1 1", "Repeated wire"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nM 1 1", ""},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nM 1 2", "Wire out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nRX 0 1000000", ""},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nRX 0 1000000.5", "Invalid angle"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nRX 0 1e400", "Missing or invalid instruction argument"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nRX 0 nan", "Missing or invalid instruction argument"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nDAMP 0 1.5", "Noise probability must be 0..1"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nDAMP 0 -0", ""},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nIF 2 1 X 0", "Invalid condition"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nIF 0 2 X 0", "Invalid condition"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nIF 0 1", "Invalid condition"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nIF 0 1 IF 0 1 X 0", "Unknown instruction"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nIF 0 1 X 0", ""},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nMARK 4", "Marked state out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nMARK a", "Invalid marked state"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nMARK", "Invalid marked state"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nMARK 3 1", "Extra instruction argument"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nMARK 3\nDIFFUSE", ""},
    {"PHASENHOF_CORE_V1 2 10 1 samples\n\tCP\t0   1 \t-0.5e-3  ", ""},
    {"PHASENHOF_CORE_V1 2 10 1 z 1\nRESET 0", "Dynamic/noisy programs return samples, not a fictitious pure state or expectation"},
    {"PHASENHOF_CORE_V1 2 10 1 state\nM 0 0", "Dynamic/noisy programs return samples, not a fictitious pure state or expectation"},
    {"PHASENHOF_CORE_V1 2 10 1 state\nIF 0 1 X 0", "Dynamic/noisy programs return samples, not a fictitious pure state or expectation"},
    {"PHASENHOF_CORE_V1 2 10 1 z 1\nBITFLIP 0 0.1", "Dynamic/noisy programs return samples, not a fictitious pure state or expectation"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nBITFLIP 0 0.1\nM 0 1", ""},
    // The order of checks within a line: range before repetition before angle.
    {"PHASENHOF_CORE_V1 2 10 1 samples\nCP 5 5 1e7", "Wire out of range"},
    {"PHASENHOF_CORE_V1 2 10 1 samples\nCP 1 1 1e7", "Repeated wire"},
};
INSTANTIATE_TEST_SUITE_P(Lines, ReaderCases, ::testing::ValuesIn(kLineCases));

TEST(Reader, LineLengthAndCountLimits) {
  const std::string head = "PHASENHOF_CORE_V1 2 10 1 samples\n";
  // The prefix has 5 characters, so 5 + 252 = 257 is one too many. In the next check 3 + 253 = 256
  // just fits, which also shows that trailing blanks count towards the length.
  EXPECT_EQ(message_of(head + "RX 0 " + std::string(252, '1')), "Instruction too long");  // 257 characters
  EXPECT_EQ(message_of(head + "H 0" + std::string(253, ' ')), "");                       // 256 characters
  // The header line obeys the same limit but has its own message.
  EXPECT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 samples" + std::string(300, ' ')), "Missing bounded header");

  std::string body;
  for (unsigned long i = 0; i < kMaxInstructions; ++i) body += "H 0\n";
  Program p;
  EXPECT_EQ(message_of(head + body, &p), "");
  // The body ends with a newline, so this also proves that a final newline is not counted as
  // another line.
  EXPECT_EQ(p.lines, kMaxInstructions);
  EXPECT_EQ(message_of(head + body + "H 0"), "Too many instructions");
  // The surplus line is empty. The count is checked before the line is parsed, so the answer is
  // not "Unknown instruction".
  EXPECT_EQ(message_of(head + body + "\n"), "Too many instructions");
}

TEST(Reader, XxzExpansion) {
  Program p;
  // With d = 0 the RZ step is left out, which leaves six gates from a single line.
  ASSERT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 samples\nXXZ 0 1 0.5 0", &p), "");
  ASSERT_EQ(p.gates.size(), 6u);
  EXPECT_EQ(p.lines, 1u);
  ASSERT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 samples\nIF 1 1 XXZ 0 1 0.5 2", &p), "");
  // Asserted, not merely expected, because the loop below indexes seven gates.
  ASSERT_EQ(p.gates.size(), 7u);
  const char* names[] = {"CX", "H", "P", "CP", "H", "RZ", "CX"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(p.gates[i].name, names[i]);
    EXPECT_EQ(p.gates[i].cond_bit, 1);
    EXPECT_EQ(p.gates[i].cond_value, 1);
  }
  // With t = 0.5 and d = 2 the P angle is -t = -0.5, the CP angle 2t = 1 and the RZ angle t·d = 1.
  // CP names its wires in reverse order, hence {1, 0}.
  EXPECT_EQ(p.gates[2].params[0], -0.5);
  EXPECT_EQ(p.gates[3].wires, (std::vector<int>{1, 0}));
  EXPECT_EQ(p.gates[3].params[0], 1.0);
  EXPECT_EQ(p.gates[5].wires, (std::vector<int>{1}));
  EXPECT_EQ(p.gates[5].params[0], 1.0);
  // The program holds no measurement or noise, so it is dynamic through the inherited condition
  // alone.
  EXPECT_TRUE(p.dynamic);
  // With the output reihe the gate must stay whole.
  ASSERT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 reihe 1 1 1\nXXZ 0 1 0.5 2", &p), "");
  ASSERT_EQ(p.gates.size(), 1u);
  EXPECT_EQ(p.gates[0].name, "XXZ");
}

// Both line readers give the same gate; the fast one must not be fooled by what it cannot read.
TEST(Reader, FastAndTokenReadersAgree) {
  // The first five lines use number forms both readers accept, such as +1. and .5 and 1E2. The
  // last two are beyond the quick reader, one for its carriage return and one for its hexadecimal
  // form, so it must hand them over instead of accepting a part.
  const char* lines[] = {"U 1 0.1 -2.5e-3 3", "CCX 0 1 2", "RZ 2 +1.", "RZ 2 .5", "P 0 1E2", "CX 0 1\r",
                         "RY 1 0x10"};
  for (const char* l : lines) {
    std::string a, b;
    Gate g1, g2;
    // A failed read leaves the gate as constructed, so when both readers throw, the field
    // comparisons below still hold and the messages decide.
    try { g1 = read_instruction_line(l, 3); } catch (const std::exception& e) { a = e.what(); }
    try {
      // A leading IF on a false-free condition sends the line through the token reader.
      g2 = read_instruction_line(std::string("IF 0 0 ") + l, 3);
      g2.cond_bit = -1;
      g2.cond_value = 0;
    } catch (const std::exception& e) { b = e.what(); }
    EXPECT_EQ(a, b) << l;
    EXPECT_EQ(g1.name, g2.name) << l;
    EXPECT_EQ(g1.wires, g2.wires) << l;
    EXPECT_EQ(g1.params, g2.params) << l;
  }
}

// Each instruction name read by either reader carries its own code; the code follows every change of the
// name, and texts outside the table have none.
TEST(Reader, EveryNameCarriesItsCode) {
  // Relies on kUnknown being the last enumerator, so a code added before it is covered without
  // changing the test.
  for (int c = 0; c < static_cast<int>(GateCode::kUnknown); ++c) {
    const auto code = static_cast<GateCode>(c);
    const std::string text(gate_text(code));
    ASSERT_EQ(gate_code(text), code) << text;
    std::string line = text;
    // The marked state is not part of the gate's shape, so it is added by hand. The value 1 is
    // valid on 3 qubits, which allow 0 to 7.
    if (code == GateCode::kMark) line += " 1";
    // Wires count up from 0, so they are distinct and, for gates of at most three wires, in range
    // on 3 qubits.
    for (int w = 0; w < gate_shape(code).wires; ++w) line.append(" ").append(std::to_string(w));
    // 0.5 is valid both as an angle and as a noise probability, so one value serves every gate
    // with parameters.
    for (int k = 0; k < gate_shape(code).params; ++k) line += " 0.5";
    // The plain line takes the quick reader, except for MARK, and the IF prefix forces the stream
    // reader.
    for (const std::string& l : {line, "IF 0 1 " + line}) {
      const Gate g = read_instruction_line(l, 3);
      EXPECT_EQ(g.code(), code) << l;
      EXPECT_EQ(g.name, text) << l;
    }
  }
  // Assigns from a literal, a string and a code in turn. The code must follow the new text each
  // time, and the text must follow the code.
  GateName name = "T";
  EXPECT_EQ(name.code(), GateCode::kT);
  name = std::string("SWAP");
  EXPECT_EQ(name.code(), GateCode::kSwap);
  name = GateCode::kCcx;
  EXPECT_EQ(name, "CCX");
  // Near misses: wrong case, an extra letter and the IF prefix word. The text is kept although it
  // has no code.
  for (const char* other : {"", "h", "IF", "CXX", "SWAPS", "DIFFUSEX"}) {
    name = other;
    EXPECT_EQ(name.code(), GateCode::kUnknown) << other;
    EXPECT_EQ(name, other);
  }
  Program p;
  ASSERT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 samples\nXXZ 0 1 0.5 1", &p), "");
  // Expanded gates are named by code and not from text, so here the text must lead back to the
  // same code.
  for (const Gate& g : p.gates) EXPECT_EQ(g.code(), gate_code(g.name.text())) << g.name;
}

TEST(Reader, OptionsAndRunReset) {
  // Both values start out dirty, so the zeros checked below can only come from the reset inside
  // read_header.
  cancel_flag = 1;
  progress_total = 5;
  size_t body = 0;
  // This seed is the largest 19-digit number. It exceeds the signed 64-bit range, so it also shows
  // that the seed is kept unsigned.
  const ProgramHeader h = read_header("PHASENHOF_CORE_V1 3 10 9999999999999999999 samples packed device=gpu precision=single", &body);
  EXPECT_TRUE(h.packed);
  EXPECT_EQ(h.seed, 9999999999999999999ULL);
  EXPECT_EQ(h.device, Device::kGpu);
  EXPECT_EQ(h.precision, Precision::kSingle);
  EXPECT_EQ(cancel_flag.load(), 0);
  EXPECT_EQ(progress_total.load(), 0u);
  // A failure before the options leaves the cancel byte alone; after them it was reset.
  cancel_flag = 1;
  // The top count is checked before the run is reset, so the cancel byte must still be 1
  // afterwards.
  EXPECT_THROW(read_header("PHASENHOF_CORE_V1 3 10 1 samples top 0", &body), std::invalid_argument);
  EXPECT_EQ(cancel_flag.load(), 1);
  // Lowered again so that later tests in the same process do not start out cancelled.
  cancel_flag = 0;
}

// The application runs under the user's locale; program numbers must still read with a point.
TEST(Reader, IndependentOfProcessLocale) {
  // Under this locale the C library's number functions expect a decimal comma. If it is not
  // installed, setlocale returns null and changes nothing, so the test can simply be skipped.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not generated";
  Program p;
  // The RX line goes through the quick reader and the IF line through the stream reader, so both
  // are tried under the foreign locale. An EXPECT is used because an ASSERT would return before
  // the locale is set back.
  EXPECT_EQ(message_of("PHASENHOF_CORE_V1 2 10 1 samples\nRX 0 0.5\nIF 0 1 RY 1 0.25", &p), "");
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(p.gates.size(), 2u);
  EXPECT_EQ(p.gates[0].params[0], 0.5);
  EXPECT_EQ(p.gates[1].params[0], 0.25);
}

}  // namespace
}  // namespace ph
