// Locale-independent reading and writing of decimal numbers for steinaufbau's texts.
// Pure functions, safe on any thread; the process locale never changes what they read or write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuzazid {

// Reads the longest number at the start of `text` in the grammar of strtod (optional sign, decimal or
// "0x" hexadecimal form, exponent) but never the words for infinity or not-a-number. Returns the number
// of bytes used, 0 when no number starts there or the value is outside the double range.
std::size_t zahl_lesen(std::string_view text, double& wert);

// Like %.17g: enough digits to read the same double back.
std::string zahl17(double x);

// Like %.<stellen>g (%g is 6 digits).
std::string zahl_g(double x, int stellen = 6);

}  // namespace zuzazid
