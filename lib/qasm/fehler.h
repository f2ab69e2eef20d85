// The reader's one error convention: an std::invalid_argument whose text is "OpenQASM line <n>: <message>".
// Stateless; callable from any thread.
#pragma once

#include <string>

namespace ph::qasm::detail {

[[noreturn]] void fehler(int line, const std::string& message);

}  // namespace ph::qasm::detail
