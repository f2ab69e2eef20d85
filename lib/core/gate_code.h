// Instruction codes: one code per instruction name of the native program text, and `GateName`, a name
// text that carries its code, fixed whenever the text is set, so the two cannot disagree and readers of
// a gate compare codes instead of texts. The table of names, codes and operand counts is constant.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ph {

// The eleven Clifford gates come first, in this order: the stabilizer methods use these values as their
// gate codes. The unitary gates end with CCX; measurement, reset, noise, XXZ, MARK and DIFFUSE follow.
// kUnknown stands for any text outside the instruction table.
enum class GateCode : uint8_t {
  kI, kH, kS, kSdg, kX, kY, kZ, kCx, kCy, kCz, kSwap,
  kT, kTdg, kSx, kSxdg, kRx, kRy, kRz, kP, kU, kCp, kCcx,
  kM, kReset, kBitflip, kPhaseflip, kDamp, kXxz, kMark, kDiffuse,
  kUnknown,
};

// Operand counts of an instruction: wires and parameters.
struct GateShape {
  int wires;
  int params;
};

// The code of an instruction name; kUnknown for any other text.
GateCode gate_code(std::string_view name);
// The instruction name of a code ("" for kUnknown).
std::string_view gate_text(GateCode code);
// Operand counts of an instruction ({0, 0} for kUnknown).
GateShape gate_shape(GateCode code);

// I, H, S, SDG, X, Y, Z, CX, CY, CZ and SWAP.
constexpr bool is_clifford_code(GateCode c) { return c <= GateCode::kSwap; }
// The 22 unitary gates, I to CCX.
constexpr bool is_unitary_code(GateCode c) { return c <= GateCode::kCcx; }
// CX, CY, CZ and SWAP.
constexpr bool is_two_wire_clifford(GateCode c) { return c >= GateCode::kCx && c <= GateCode::kSwap; }

class GateName {
 public:
  GateName() = default;
  GateName(std::string text) : text_(std::move(text)), code_(gate_code(text_)) {}
  GateName(std::string_view text) : GateName(std::string(text)) {}
  GateName(const char* text) : GateName(std::string(text)) {}
  GateName(GateCode code) : text_(gate_text(code)), code_(code) {}

  GateCode code() const { return code_; }
  const std::string& text() const { return text_; }
  operator const std::string&() const { return text_; }
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }
  const char* c_str() const { return text_.c_str(); }

  friend bool operator==(const GateName& a, const GateName& b) { return a.text_ == b.text_; }
  friend bool operator==(const GateName& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const GateName& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const GateName& a, const char* b) { return a.text_ == b; }

 private:
  std::string text_;
  GateCode code_ = GateCode::kUnknown;
};

std::ostream& operator<<(std::ostream& out, const GateName& name);
// Reads one word as the name (the stream's rules for a std::string).
std::istream& operator>>(std::istream& in, GateName& name);

}  // namespace ph
