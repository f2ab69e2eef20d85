// The one table of the native instructions in the application: per instruction its name, operand shape,
// OpenQASM 2 name, diagram label, plain-words sentence and help sentence. It names the same instructions
// with the same shapes as the library's own table (a test holds the two together). Constant; any thread may
// read.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace Kern {

// The library's limits on the instruction lines of a native program: how many, and the longest one.
inline constexpr size_t kHoechstensAnweisungen = 65'536;
inline constexpr size_t kLaengsteAnweisung = 256;

struct GatterArt {
  std::string_view name;     // as in the native program text, "CX"
  int qubits = 0;            // qubit operands ("M": the qubit, then its classical bit)
  int parameter = 0;         // numbers after them (angles, probabilities, the XXZ pair)
  std::string_view qasm;     // the OpenQASM 2 gate or statement word; "" when OpenQASM has none
  std::string_view symbol;   // the label the diagram draws ("" where it draws dots, crosses or a target)
  // The plain-words sentence: {q0} {q1} {q2} are the qubits, {winkel} the first angle in degrees,
  // {prozent} the first parameter in percent, {bit} the classical bit of a measurement.
  std::string_view satz;
  std::string_view hilfe;    // the editor's help sentence for the lower-case name
};

// Every native instruction: the one-qubit gates, the multi-qubit gates, then measurement, reset, noise and
// the Grover steps.
std::span<const GatterArt> gatterTabelle();
// The row of a name exactly as written (upper case); nullptr for any other text.
const GatterArt* gatterArt(std::string_view name);
// "H, X, …, DIFFUSE, IF": every instruction a native program may use, for messages.
const std::string& erlaubteGatter();

}  // namespace Kern
