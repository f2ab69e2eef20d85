#include "structured/split.h"

#include <stdexcept>

namespace sp {

bool find(int, const std::vector<ph::Op>&, int, int, Plan&) { return false; }

void run_plan(const Plan&, int, const std::vector<ph::Op>&, bool, uint64_t, int, ph::Rng&, ph::RegisterResult&) {
  throw std::logic_error("split: no simulator in this build");
}

}  // namespace sp
