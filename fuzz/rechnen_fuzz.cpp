// Feeds arbitrary bytes to ph_rechnen: every input must answer one complete JSON object (result or
// error), never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Programs that legitimately take seconds (dense states of 21 to 24 qubits, Grover from 21 qubits) are
// left out: they are bounded work, not hangs, and would only slow the search down. The header's fields
// are split at any white space, as the reader splits them.
bool heavy(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view line = text.substr(0, text.find('\n'));
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  while (i < line.size() && !blank(line[i])) ++i;  // the magic word
  while (i < line.size() && blank(line[i])) ++i;
  size_t end = i;
  while (end < line.size() && !blank(line[end])) ++end;
  const int qubits = std::atoi(std::string(line.substr(i, std::min<size_t>(end - i, 8))).c_str());
  return qubits > 20 && (qubits <= 24 || line.find("grover") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = ph_start(2) == 0;
  if (!started) std::abort();
  if (heavy(data, size)) return 0;
  const char* answer = ph_rechnen(reinterpret_cast<const char*>(data), size);
  const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
  if (!j.is_object()) std::abort();
  if (j.contains("error") && (j.size() != 1 || !j["error"].is_string())) std::abort();
  return 0;
}
