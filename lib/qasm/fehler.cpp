#include "qasm/fehler.h"

#include <algorithm>
#include <stdexcept>

namespace ph::qasm::detail {

void fehler(int line, const std::string& message) {
  // what() ends at the first NUL byte; the error answer shows every control character as a blank anyway.
  std::string text = message;
  std::replace(text.begin(), text.end(), '\0', ' ');
  throw std::invalid_argument("OpenQASM line " + std::to_string(line) + ": " + text);
}

}  // namespace ph::qasm::detail
