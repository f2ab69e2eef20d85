// The program runner: reads a native program text and answers its complete result JSON. Runs on the
// calling thread under the API lock; throws std::exception subclasses with the program's messages.
#pragma once

#include <string>
#include <string_view>

namespace ph {

// *qubits (when given) receives the header's qubit count as soon as the header is read.
std::string run_one(std::string_view text, int threads, int* qubits = nullptr);

}  // namespace ph
