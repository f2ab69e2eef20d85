// The language of a program text: OpenQASM ("qasm") or the application's own line format ("eigen").
// Identified, compared and stored by its raw value; the display name labels the format picker.
#pragma once

#include <array>
#include <optional>
#include <string_view>

enum class ProgrammFormat { qasm, eigen };

namespace programm_format {

// Every format, in picker order.
inline constexpr std::array<ProgrammFormat, 2> alle = {ProgrammFormat::qasm, ProgrammFormat::eigen};

constexpr std::string_view rohwert(ProgrammFormat f) { return f == ProgrammFormat::qasm ? "qasm" : "eigen"; }
constexpr std::string_view name(ProgrammFormat f) { return f == ProgrammFormat::qasm ? "OpenQASM" : "Phasenhof"; }

// The format of a raw value; case-sensitive, nothing for any other text.
constexpr std::optional<ProgrammFormat> aus(std::string_view roh) {
  if (roh == "qasm") return ProgrammFormat::qasm;
  if (roh == "eigen") return ProgrammFormat::eigen;
  return std::nullopt;
}

}  // namespace programm_format
