// Native program text (header word PHASENHOF_CORE_V1): the header record, the instruction record `Gate`
// (its name carries the instruction code, gate_code.h) and the two line readers. Every failure is a
// std::invalid_argument carrying the program's exact message. Readers keep no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/gate_code.h"

namespace ph {

// The answer a program asks for, fixed when its header is read (kUnknown: a word no reader knows).
enum class Output : uint8_t { kUnknown, kSamples, kZ, kState, kNetz, kReihe, kGrover };
// The header option device=…; kAuto when none is given.
enum class Device : uint8_t { kAuto, kCpu, kGpu };
// The header option precision=…; kUnset when none is given.
enum class Precision : uint8_t { kUnset, kExact, kSingle };

// The library's limits: qubits of a program, shots of one run, and the widest dense state the processor
// takes (wider groups go to the graphics card or another method).
inline constexpr int kMaxQubits = 60;
inline constexpr int kMaxShots = 1048576;
inline constexpr int kMaxDenseQubits = 24;

// The header word of an output ("" for kUnknown).
std::string_view output_word(Output output);

struct ProgramHeader {
  int qubits = 0;
  int shots = 0;
  uint64_t seed = 0;
  Output output = Output::kUnknown;
  uint64_t z_mask = 0;
  bool packed = false;
  int top = 0;
  std::string netz_question;
  std::string netz_open;
  std::string netz_bits;
  uint64_t series_prep = 0;
  uint64_t series_per_block = 0;
  uint64_t series_blocks = 0;
  uint64_t grover_target = 0;
  uint64_t grover_rounds = 0;
  Device device = Device::kAuto;
  Precision precision = Precision::kUnset;
  bool method_mps = false;
};

struct Gate {
  GateName name;
  std::vector<int> wires;
  std::vector<double> params;
  int cond_bit = -1;
  int cond_value = 0;
  uint64_t marked = 0;

  GateCode code() const { return name.code(); }
};

// True for conditioned gates, measurements, resets and noise.
bool is_dynamic(const Gate& gate);

// Appends the seven-step (six when d is 0) expansion of an XXZ gate, each carrying its condition.
void expand_gate(const Gate& xxz, std::vector<Gate>& gates);

// Most instruction lines and longest line of a program.
inline constexpr unsigned long kMaxInstructions = 65536;
inline constexpr size_t kMaxLineLength = 256;

// Reads and checks the header line of `text`. Resets the run (cancel byte, progress) at the point the
// format prescribes. *body_start receives
// the offset of the first instruction line (text.size() when there is none).
ProgramHeader read_header(std::string_view text, size_t* body_start);

// The instruction lines of a program.
struct Program {
  std::vector<Gate> gates;
  bool dynamic = false;
  bool has_m = false;
  unsigned long lines = 0;  // instruction lines read (an expanded XXZ counts once)
};

// Reads every instruction line after the header. `body` starts at the first instruction line.
Program read_instructions(const ProgramHeader& header, std::string_view body);

// Reads one instruction line (without its '\n') on a program of `qubits` qubits; exposed for tests.
Gate read_instruction_line(std::string_view line, int qubits);

}  // namespace ph
