/*
 * Reads the header first, because it yields the offset where the instructions begin; "grover"
 * output skips reading them.
 */
#include "core/runner.h"

#include <stdexcept>

#include "core/program.h"

namespace ph {

std::string run_one(std::string_view text, int /*threads*/) {
  size_t body = 0;
  const ProgramHeader header = read_header(text, &body);
  if (header.output != "grover") read_instructions(header, text.substr(body));
  throw std::runtime_error("Running programs is not built yet");
}

}  // namespace ph
