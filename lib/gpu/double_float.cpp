/*
 * Rounds v to float first, then stores the rounding error as lo.
 */
#include "gpu/double_float.h"

namespace ph {

[[gnu::noinline]] void split_double(double v, float* hi, float* lo) {
  const float h = static_cast<float>(v);
  *hi = h;
  *lo = static_cast<float>(v - static_cast<double>(h));
}

}  // namespace ph
