/*
 * Formats a double by settling NaN and the infinities first, then whole values, and leaving the
 * rest to to_chars.
 */
#include "labor/zuzazid_zahltext.h"

#include <charconv>
#include <cmath>

#include "numtext/numtext.h"

namespace zuzazid {

std::string auftragsZahl(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  if (x == std::trunc(x) && std::fabs(x) < 1e16) return ph::fixed(x, 1);
  // The longest results, such as "-1.7976931348623157e+308", take 24 characters.
  char puffer[32];
  const std::to_chars_result ende = std::to_chars(puffer, puffer + sizeof puffer, x);  // shortest round trip
  return std::string(puffer, ende.ptr);
}

}  // namespace zuzazid
