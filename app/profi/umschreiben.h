// The two format converters of the Pro window: OpenQASM (2 or 3) to the native format and native text to
// OpenQASM 2.0. Both prepare the text first and throw `ProfiFehler` only: the preparation's refusal
// unchanged, or a conversion refusal. Nothing of the program is dropped silently: a line that cannot be
// written in the other format is refused with its editor line. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ProgrammLeser {

std::string nachPhasenhof(std::string_view qasm);
std::string nachOpenQASM(std::string_view eigen);

}  // namespace ProgrammLeser
