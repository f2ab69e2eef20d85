// Double-float values of the device layouts: a double v travels as the float pair hi = (float)v,
// lo = (float)(v - hi). Pure functions, any thread.
#pragma once

namespace ph {

// Splits v into its float pair. Kept in a file of its own and out of line: GCC 12's SLP vectoriser, when it
// vectorises two neighbouring splits, drops the rounding of hi and leaves lo at 0.
void split_double(double v, float* hi, float* lo);

}  // namespace ph
