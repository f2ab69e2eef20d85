// Feeds arbitrary bytes to ph_rechnen: every input must answer a JSON object (result or error), never
// crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/phasenhof.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = ph_start(2) == 0;
  if (!started) std::abort();
  const char* answer = ph_rechnen(reinterpret_cast<const char*>(data), size);
  const size_t n = std::strlen(answer);
  if (n < 2 || answer[0] != '{') std::abort();
  return 0;
}
