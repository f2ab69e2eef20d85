#include "structured/netz.h"

namespace netz {

std::string run_netz(int, int, uint64_t, const std::vector<ph::Gate>&, const std::string&, const std::string&,
                     const std::string&, int, std::chrono::steady_clock::time_point, unsigned long) {
  throw std::invalid_argument("Tensor-network questions are not available in this build");
}

}  // namespace netz
