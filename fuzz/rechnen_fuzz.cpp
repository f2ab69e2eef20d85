// Feeds arbitrary bytes to ph_rechnen: every input must answer one complete JSON object (result or
// error), never crash, hang or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"
#include "api/work_estimate.h"
#include "core/program.h"

namespace {

constexpr int kThreads = 2;

// Programs whose estimated time exceeds a second are bounded work, not hangs, and would only slow the
// search down. The methods with an estimate refuse them themselves under a limit of one second (the dense
// state, the frame, the matrix-product state, the tensor network); these settings are read at ph_start
// and at each use, and a value the caller set is kept.
void limit_to_a_second() {
  for (const char* name : {"PH_RECHNEN_LIMIT_S", "PH_RAHMEN_LIMIT_S", "PH_KETTE_LIMIT_S", "PH_NETZ_LIMIT_S"})
    setenv(name, "1", 0);
}

// Grover has no estimate of its own: its rounds are passes over the whole state, estimated as the dense
// state's operations are. Unreadable headers go on to ph_rechnen, which answers their error.
bool heavy_grover(std::string_view text) {
  try {
    size_t body = 0;
    const ph::ProgramHeader header = ph::read_header(text, &body);
    if (header.output != ph::Output::kGrover) return false;
    if (header.qubits < 2 || header.qubits > 34) return false;
    const size_t passes = 2 * static_cast<size_t>(std::min<uint64_t>(header.grover_rounds, uint64_t{1} << 40));
    return ph::dense_seconds(header.qubits, passes, false, 1, kThreads) > 1.0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (limit_to_a_second(), ph_start(kThreads) == 0);
  if (!started) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (heavy_grover(text)) return 0;
  const char* answer = ph_rechnen(text.data(), text.size());
  const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
  if (!j.is_object()) std::abort();
  if (j.contains("error") && (j.size() != 1 || !j["error"].is_string())) std::abort();
  return 0;
}
