// OpenQASM 2.0 / OpenQASM 3 subset to native program text. `translate` keeps no state between calls and
// may run on several threads at once; it never throws for bad input.
#pragma once

#include <string>
#include <string_view>

namespace ph::qasm {

// Reads `text` (any bytes) and returns the complete JSON answer: on success one line
// {"qubits":..,"clbits":..,"version":..,"dynamic":..,"measured":..,"measure":[..],"cregs":[..],"program":".."}
// without a trailing newline; on any failure the error answer {"error":"<message>"} whose message (usually
// "OpenQASM line <n>: ...") has every quote, backslash, control byte and byte >= 0x80 replaced by a blank.
std::string translate(std::string_view text);

}  // namespace ph::qasm
