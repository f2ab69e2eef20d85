#include "sector/sector.h"

#include <stdexcept>

namespace sektor_cpu {

std::string run(int, const std::vector<ph::Gate>&, unsigned long, unsigned long, unsigned long,
                std::chrono::steady_clock::time_point, unsigned long) {
  throw std::invalid_argument("Series needs the graphics card");
}

}  // namespace sektor_cpu
