// Feeds arbitrary bytes to ph_rechnen: every input must answer a JSON object (result or error), never
// crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/phasenhof.h"

namespace {

// Programs that legitimately take seconds (dense states of 21 to 24 qubits, Grover from 21 qubits) are
// left out: they are bounded work, not hangs, and would only slow the search down.
bool heavy(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view line = text.substr(0, text.find('\n'));
  const size_t a = line.find(' ');
  if (a == std::string_view::npos) return false;
  const int qubits = std::atoi(std::string(line.substr(a + 1, 8)).c_str());
  return qubits > 20 && (qubits <= 24 || line.find("grover") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = ph_start(2) == 0;
  if (!started) std::abort();
  if (heavy(data, size)) return 0;
  const char* answer = ph_rechnen(reinterpret_cast<const char*>(data), size);
  const size_t n = std::strlen(answer);
  if (n < 2 || answer[0] != '{') std::abort();
  return 0;
}
