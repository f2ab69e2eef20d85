/*
 * Cuts one line per call off the front of the remaining view, copying nothing; a flag, not an
 * empty rest, marks the end.
 */
#include "gemeinsam/zeilen.h"

namespace gemeinsam {

std::optional<std::string_view> Zeilen::naechste() {
  if (fertig_) return std::nullopt;
  ++nummer_;
  const size_t ende = rest_.find('\n');
  // An empty rest lands here too, so "a\n" gives "a", then "", and the third call nothing.
  if (ende == std::string_view::npos) {
    fertig_ = true;
    return rest_;
  }
  const std::string_view zeile = rest_.substr(0, ende);
  rest_.remove_prefix(ende + 1);
  return zeile;
}

std::string_view ohneWagenruecklauf(std::string_view zeile) {
  if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
  return zeile;
}

}  // namespace gemeinsam
