/*
 * Turns program text into a header record and a list of gates, throwing at the first rule broken.
 * The header is read first because its qubit count bounds the wires and its output decides whether
 * an XXZ gate is expanded. Each instruction line goes to a quick in-place reader, and a line it
 * gives up on is read again from the start by a stream reader, which owns the syntax messages.
 * Both finish with the same operand checks. The order of checks is part of the behaviour, since it
 * decides which message a line with several errors gets.
 */
#include "core/program.h"

#include <cmath>
#include <istream>
#include <locale>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "core/run_state.h"
#include "numtext/numtext.h"

namespace ph {

namespace {

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

// A new stream takes the global C++ locale, which may expect a decimal comma. The classic locale
// makes 0.5 read the same everywhere.
std::istringstream classic_stream(std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  return in;
}

// A carriage return is not a blank here, so it sticks to the last token and sends the line to the
// stream reader, which skips it as whitespace.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first test keeps the shift below 64, where it would be undefined. Two qubits accept the
// values 0 to 3.
bool fits_qubits(uint64_t value, int qubits) { return qubits >= 64 || value < (uint64_t{1} << qubits); }

// Wire and parameter checks shared by both line readers.
void check_operands(const Gate& g, int qubits) {
  for (int w : g.wires)
    if (w < 0 || w >= qubits) fail("Wire out of range");
  // Measurements are exempt because their two numbers may be equal, as in M 1 1.
  if (g.code() != GateCode::kM) {
    for (size_t i = 0; i < g.wires.size(); ++i)
      for (size_t j = i + 1; j < g.wires.size(); ++j)
        if (g.wires[i] == g.wires[j]) fail("Repeated wire");
  }
  // The limit itself is allowed: 1000000 passes and 1000000.5 fails. NaN needs the separate test,
  // as it compares false with everything.
  for (double p : g.params)
    if (!std::isfinite(p) || std::fabs(p) > 1e6) fail("Invalid angle");
  if (g.code() == GateCode::kBitflip || g.code() == GateCode::kPhaseflip || g.code() == GateCode::kDamp) {
    // Runs after the angle check, so a probability of 1e7 is reported as an invalid angle.
    // Negative zero passes, because it compares equal to 0.
    if (!(g.params[0] >= 0.0 && g.params[0] <= 1.0)) fail("Noise probability must be 0..1");
  }
}

// The fast tokenizer: reads a plain machine-written line in place. Returns false (leaving `g`
// unspecified) for anything it cannot read completely; it never reports a syntax error.
bool fast_line(std::string_view line, int qubits, Gate& g) {
  size_t i = 0;
  auto skip = [&] { while (i < line.size() && is_blank(line[i])) ++i; };
  // Returns an empty view at the end of the line, which the callers treat as a missing token.
  auto token = [&] {
    skip();
    const size_t b = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    return line.substr(b, i - b);
  };
  const std::string_view name = token();
  if (name.empty()) return false;
  const GateCode code = gate_code(name);
  // MARK carries a basis state instead of wires, and IF is not a gate name, so both are left to
  // the stream reader.
  if (code == GateCode::kUnknown || code == GateCode::kMark) return false;
  const GateShape shape = gate_shape(code);
  g.name = code;
  g.wires.clear();
  g.params.clear();
  for (int k = 0; k < shape.wires; ++k) {
    uint64_t v;
    // Nine digits at most, so the value fits an int. A wire such as -1 fails here and is then
    // reported as out of range by the stream reader.
    if (!parse_digits(token(), 9, &v)) return false;
    g.wires.push_back(static_cast<int>(v));
  }
  for (int k = 0; k < shape.params; ++k) {
    const std::string_view t = token();
    if (t.empty() || t.size() > 40) return false;
    // Keeps spellings such as nan, inf and 0x10 away from the number parser, so that the stream
    // reader alone judges them.
    for (char c : t)
      if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e')) return false;
    size_t used = 0;
    bool range = false;
    const double v = parse_double_prefix(t, &used, &range);
    if (used != t.size() || range || !std::isfinite(v)) return false;
    g.params.push_back(v);
  }
  skip();
  if (i != line.size()) return false;
  // The line has been read completely by now, so a bad operand throws its message directly instead
  // of asking for a second reading.
  check_operands(g, qubits);
  return true;
}

// The general token reader: any whitespace separates tokens; every malformed line has its message.
Gate token_line(std::string_view line, int qubits) {
  std::istringstream in = classic_stream(line);
  Gate g;
  in >> g.name;
  // One condition is taken, then the name is read again. A second IF therefore ends up as an
  // unknown instruction.
  if (g.name == "IF") {
    int bit = 0, value = 0;
    if (!(in >> bit >> value >> g.name) || bit < 0 || bit >= qubits || (value != 0 && value != 1))
      fail("Invalid condition");
    g.cond_bit = bit;
    g.cond_value = value;
  }
  // An empty line also lands here, because its name stays empty.
  if (g.code() == GateCode::kUnknown) fail("Unknown instruction");
  const GateShape shape = gate_shape(g.code());
  if (g.code() == GateCode::kMark) {
    std::string word;
    uint64_t v = 0;
    // Nineteen digits always fit 64 unsigned bits, so the value cannot wrap before the range
    // check.
    if (!(in >> word) || !parse_digits(word, 19, &v)) fail("Invalid marked state");
    if (!fits_qubits(v, qubits)) fail("Marked state out of range");
    g.marked = v;
  }
  for (int k = 0; k < shape.wires; ++k) {
    int w;
    if (!(in >> w)) fail("Missing or invalid instruction argument");
    g.wires.push_back(w);
  }
  for (int k = 0; k < shape.params; ++k) {
    double p;
    if (!(in >> p)) fail("Missing or invalid instruction argument");
    g.params.push_back(p);
  }
  std::string extra;
  if (in >> extra) fail("Extra instruction argument");
  check_operands(g, qubits);
  return g;
}

void append_simple(std::vector<Gate>& gates, const Gate& cond, GateCode name, std::vector<int> wires,
                   std::vector<double> params) {
  Gate g;
  g.name = name;
  g.wires = std::move(wires);
  g.params = std::move(params);
  g.cond_bit = cond.cond_bit;
  g.cond_value = cond.cond_value;
  gates.push_back(std::move(g));
}

}  // namespace

bool is_dynamic(const Gate& g) {
  switch (g.code()) {
    case GateCode::kM:
    case GateCode::kReset:
    case GateCode::kBitflip:
    case GateCode::kPhaseflip:
    case GateCode::kDamp: return true;
    default: return g.cond_bit >= 0;
  }
}

// Needs two wires and two parameters. With t = 0.5 and d = 2 the angles are P -0.5, CP 1 and RZ 1.
// x must not be an element of `gates`: appending can reallocate the vector, and x is still read
// for its condition at every step.
void expand_gate(const Gate& x, std::vector<Gate>& gates) {
  const int a = x.wires[0], b = x.wires[1];
  const double t = x.params[0], d = x.params[1];
  append_simple(gates, x, GateCode::kCx, {a, b}, {});
  append_simple(gates, x, GateCode::kH, {a}, {});
  append_simple(gates, x, GateCode::kP, {b}, {-t});
  append_simple(gates, x, GateCode::kCp, {b, a}, {2 * t});
  append_simple(gates, x, GateCode::kH, {a}, {});
  // With d = 0 the rotation angle would be 0, so the step is dropped.
  if (d != 0.0) append_simple(gates, x, GateCode::kRz, {b}, {t * d});
  append_simple(gates, x, GateCode::kCx, {a, b}, {});
}

namespace {

constexpr std::pair<Output, std::string_view> kOutputWords[] = {
    {Output::kSamples, "samples"}, {Output::kZ, "z"},         {Output::kState, "state"},
    {Output::kNetz, "netz"},       {Output::kReihe, "reihe"}, {Output::kGrover, "grover"}};

Output output_from_word(std::string_view word) {
  for (const auto& [output, text] : kOutputWords)
    if (text == word) return output;
  // An unknown word is no error yet. It is rejected together with the size checks, so an unknown
  // option or a bad seed is reported first.
  return Output::kUnknown;
}

}  // namespace

std::string_view output_word(Output output) {
  for (const auto& [o, text] : kOutputWords)
    if (o == output) return text;
  return {};
}

ProgramHeader read_header(std::string_view text, size_t* body_start) {
  // 1. The first line, bounded.
  const size_t eol = text.find('\n');
  const std::string_view line = text.substr(0, eol);
  if (text.empty() || line.size() > kMaxLineLength) fail("Missing bounded header");
  *body_start = eol == std::string_view::npos ? text.size() : eol + 1;

  // 2. The five fixed fields.
  std::istringstream in = classic_stream(line);
  ProgramHeader h;
  // The seed is kept as text and parsed after the options, which fixes its place in the order of
  // messages.
  std::string magic, seed_word, output_text;
  if (!(in >> magic >> h.qubits >> h.shots >> seed_word >> output_text) || magic != "PHASENHOF_CORE_V1")
    fail("Invalid header");
  h.output = output_from_word(output_text);

  // 3. Output arguments.
  if (h.output == Output::kZ) {
    // Read as a word because a stream would accept a minus sign for an unsigned number and wrap
    // it.
    std::string word;
    if (!(in >> word) || !parse_digits(word, 19, &h.z_mask)) fail("Invalid Z mask");
  } else if (h.output == Output::kNetz) {
    if (!(in >> h.netz_question)) fail("Invalid netz question");
    // Only the presence of the arguments is checked here, not their content.
    if (h.netz_question == "amplitude") {
      if (!(in >> h.netz_bits)) fail("Invalid netz arguments");
    } else if (h.netz_question == "block") {
      if (!(in >> h.netz_open >> h.netz_bits)) fail("Invalid netz arguments");
    } else if (h.netz_question != "antworten") {
      fail("Invalid netz question");
    }
  } else if (h.output == Output::kReihe) {
    if (!(in >> h.series_prep >> h.series_per_block >> h.series_blocks)) fail("Invalid series arguments");
  } else if (h.output == Output::kGrover) {
    if (!(in >> h.grover_target >> h.grover_rounds)) fail("Invalid grover arguments");
  } else if (h.output == Output::kSamples) {
    // Remembers the place before the next word, since that word may be an option instead of
    // `packed` or `top`. In "samples device=cpu" the word is handed back to the option loop.
    const std::streampos mark = in.tellg();
    std::string word;
    if (in >> word) {
      if (word == "packed") {
        h.packed = true;
      } else if (word == "top") {
        int k = 0;
        if (!(in >> k) || k < 1 || k > 2048) fail("Invalid top count");
        h.top = k;
      } else {
        // Reading the last word of the line sets the end-of-file state, so it is cleared before
        // going back.
        in.clear();
        in.seekg(mark);
      }
    } else {
      in.clear();
    }
  }

  // 4. Start of the run.
  begin_run();

  // 5. Options.
  std::string word;
  // Options may repeat and the last one wins: device=gpu followed by device=cpu selects the CPU.
  // The run has already been reset at this point, so a failure from here on leaves the cancel byte
  // cleared.
  while (in >> word) {
    if (word == "device=auto") h.device = Device::kAuto;
    else if (word == "device=cpu") h.device = Device::kCpu;
    else if (word == "device=gpu") h.device = Device::kGpu;
    else if (word == "precision=exact") h.precision = Precision::kExact;
    else if (word == "precision=single") h.precision = Precision::kSingle;
    else if (word == "method=mps") h.method_mps = true;
    else fail("Extra header argument");
  }

  // 6. Seed.
  if (!parse_digits(seed_word, 19, &h.seed)) fail("Invalid seed");

  // 7. Size and output.
  const bool known = h.output != Output::kUnknown;
  const int max_shots = h.output == Output::kNetz ? 2048 : kMaxShots;
  if (h.qubits < 1 || h.qubits > kMaxQubits || h.shots < 1 || h.shots > max_shots || !known)
    fail("Unsupported size or output");

  // 8.–10. Output-specific limits.
  if (h.output == Output::kState && h.qubits > 14) fail("Full state output is limited to 14 qubits");
  // An empty mask is refused, as is any bit at or above the qubit count: on 2 qubits the masks 1
  // to 3 are valid.
  if (h.output == Output::kZ && (h.z_mask == 0 || !fits_qubits(h.z_mask, h.qubits))) fail("Z mask out of range");
  if (h.output == Output::kGrover && (h.qubits < 2 || h.qubits > 34 || !fits_qubits(h.grover_target, h.qubits) ||
                               h.grover_rounds < 1 || h.grover_rounds > 200000))
    fail("Invalid grover arguments");
  return h;
}

// The quick reader may leave g half filled when it gives up, so the second reader starts with a
// gate of its own.
Gate read_instruction_line(std::string_view line, int qubits) {
  Gate g;
  if (fast_line(line, qubits, g)) return g;
  return token_line(line, qubits);
}

Program read_instructions(const ProgramHeader& h, std::string_view body) {
  Program p;
  size_t pos = 0;
  // A final newline adds no line, because pos then equals the body size. An empty line in between
  // is read and fails.
  while (pos < body.size()) {
    size_t eol = body.find('\n', pos);
    if (eol == std::string_view::npos) eol = body.size();
    const std::string_view line = body.substr(pos, eol - pos);
    pos = eol + 1;
    // Counts lines, not gates, so expansion can yield up to 7 × 65536 = 458752 gates. The check
    // precedes parsing and also catches a surplus empty line.
    if (p.lines >= kMaxInstructions) fail("Too many instructions");
    if (line.size() > kMaxLineLength) fail("Instruction too long");
    Gate g = read_instruction_line(line, h.qubits);
    const size_t first = p.gates.size();
    if (g.code() == GateCode::kXxz && h.output != Output::kReihe) {
      expand_gate(g, p.gates);
    } else {
      p.gates.push_back(std::move(g));
    }
    ++p.lines;
    // Looks only at the gates this line added. Expanded gates carry the condition of their XXZ, so
    // a conditioned one makes the program dynamic.
    for (size_t i = first; i < p.gates.size(); ++i) {
      p.has_m = p.has_m || p.gates[i].code() == GateCode::kM;
      p.dynamic = p.dynamic || is_dynamic(p.gates[i]);
    }
  }
  // Checked after the last line, so an error in any line is reported before this one.
  if (p.dynamic && (h.output == Output::kZ || h.output == Output::kState))
    fail("Dynamic/noisy programs return samples, not a fictitious pure state or expectation");
  return p;
}

}  // namespace ph
