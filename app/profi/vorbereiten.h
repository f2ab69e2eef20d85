// Program preparation: the editor's text of either format becomes the instruction lines that follow the
// job header, with the qubit count, the classical registers and whether the program is dynamic. The native
// format is read here; OpenQASM goes to the library's reader through Kern::qasm (no start, no lock).
// Every refusal is a ProfiFehler with a German text and, where known, its 1-based line; the native reader
// always knows it. A native text with more instruction lines than the library reads, or a longer one, is
// refused at the first line too many, before the rest is read.
#pragma once

#include <string_view>

#include "profi/programm_format.h"
#include "profi/vorbereitet.h"

namespace ProfiRechner {

// With `jedeZeile`, every native instruction line is also checked as the library will check it (name,
// operands, qubit range, angles, conditions), so that a run's refusal names its editor line; without it,
// such lines pass on unchecked (the diagram leaves them out, the library refuses them).
Vorbereitet vorbereiten(std::string_view text, ProgrammFormat format, bool jedeZeile = false);

}  // namespace ProfiRechner
