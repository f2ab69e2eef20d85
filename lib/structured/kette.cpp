#include "structured/kette.h"

namespace kette {

uint64_t early_bound(int, const std::vector<netz::Gate>&) { return (uint64_t{63} << 32) | 63; }

void run(int, const std::vector<netz::Gate>&, const Options&, std::chrono::steady_clock::time_point, bool, uint64_t,
         int, ph::RegisterResult&) {
  throw netz::Refusal("kette_ungueltig", "Kette: in dieser Ausgabe nicht enthalten");
}

}  // namespace kette
