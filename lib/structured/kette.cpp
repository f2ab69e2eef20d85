#include "structured/kette.h"

namespace kette {

void run(int, const std::vector<netz::Gate>&, const Options&, std::chrono::steady_clock::time_point, bool, uint64_t,
         int, ph::RegisterResult&) {
  throw netz::Refusal("kette_ungueltig", "Kette: in dieser Ausgabe nicht enthalten");
}

}  // namespace kette
