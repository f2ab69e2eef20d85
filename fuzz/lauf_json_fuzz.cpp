// The run-record reader on arbitrary bytes: it either rejects the text or gives a run that writes and
// reads back to the same run.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profi/lauf_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Lauf> lauf = lauf_json::lesenText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!lauf) return 0;
  const std::optional<nlohmann::json> geschrieben = lauf_json::schreiben(*lauf);
  if (!geschrieben) std::abort();  // a record that reads must write
  const std::optional<Lauf> wieder = lauf_json::lesenText(geschrieben->dump());
  if (!wieder || !(*wieder == *lauf)) std::abort();
  return 0;
}
