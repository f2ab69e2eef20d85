/*
 * Translates between instruction names, codes and operand counts through one constant table whose
 * row number is the code. Name to code is a search; code to name or shape is a bounds-checked
 * index. The stream operators go through GateName, so a name read from text gets its code in the
 * same step.
 */
#include "core/gate_code.h"

#include <array>
#include <istream>
#include <ostream>

namespace ph {

namespace {

struct Entry {
  std::string_view text;
  GateShape shape;
};

// Indexed by code.
constexpr std::array<Entry, static_cast<size_t>(GateCode::kUnknown)> kTable{{
    {"I", {1, 0}},       {"H", {1, 0}},         {"S", {1, 0}},    {"SDG", {1, 0}},  {"X", {1, 0}},
    {"Y", {1, 0}},       {"Z", {1, 0}},         {"CX", {2, 0}},   {"CY", {2, 0}},   {"CZ", {2, 0}},
    {"SWAP", {2, 0}},    {"T", {1, 0}},         {"TDG", {1, 0}},  {"SX", {1, 0}},   {"SXDG", {1, 0}},
    {"RX", {1, 1}},      {"RY", {1, 1}},        {"RZ", {1, 1}},   {"P", {1, 1}},    {"U", {1, 3}},
    {"CP", {2, 1}},      {"CCX", {3, 0}},       {"M", {2, 0}},    {"RESET", {1, 0}}, {"BITFLIP", {1, 1}},
    {"PHASEFLIP", {1, 1}}, {"DAMP", {1, 1}},    {"XXZ", {2, 2}},  {"MARK", {0, 0}}, {"DIFFUSE", {0, 0}},
}};

}  // namespace

GateCode gate_code(std::string_view name) {
  // Instruction names are 1 to 9 capital letters; a linear scan over 30 short texts beats hashing.
  if (name.empty() || name.size() > 9) return GateCode::kUnknown;
  // The row position becomes the code, so rows must keep the order of GateCode: CX in row 7 is
  // kCx.
  for (size_t c = 0; c < kTable.size(); ++c)
    if (kTable[c].text == name) return static_cast<GateCode>(c);
  return GateCode::kUnknown;
}

std::string_view gate_text(GateCode code) {
  const auto c = static_cast<size_t>(code);
  return c < kTable.size() ? kTable[c].text : std::string_view();
}

GateShape gate_shape(GateCode code) {
  const auto c = static_cast<size_t>(code);
  return c < kTable.size() ? kTable[c].shape : GateShape{0, 0};
}

std::ostream& operator<<(std::ostream& out, const GateName& name) { return out << name.text(); }

std::istream& operator>>(std::istream& in, GateName& name) {
  std::string word;
  // A failed read leaves name as it was; an unknown word is kept, with code kUnknown.
  if (in >> word) name = GateName(std::move(word));
  return in;
}

}  // namespace ph
