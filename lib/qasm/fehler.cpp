#include "qasm/fehler.h"

#include <stdexcept>

namespace ph::qasm::detail {

void fehler(int line, const std::string& message) {
  throw std::invalid_argument("OpenQASM line " + std::to_string(line) + ": " + message);
}

}  // namespace ph::qasm::detail
