/*
 * Reads a 64-bit signed integer by the kind the JSON value is stored as: unsigned, signed, then
 * floating point. The member form only finds the value and passes it on.
 */
#include "gemeinsam/json_ganzzahl.h"

#include <cmath>
#include <limits>

namespace gemeinsam {

std::optional<int64_t> ganzzahl(const nlohmann::json& wert, Ganzzahlregel regel) {
  constexpr int64_t kGroesste = std::numeric_limits<int64_t>::max();
  constexpr int64_t kKleinste = std::numeric_limits<int64_t>::min();
  // Must come before the signed test: is_number_integer() is true for unsigned values too, and
  // 9223372036854775808 would come out negative there.
  if (wert.is_number_unsigned()) {
    const uint64_t u = wert.get<uint64_t>();
    if (u <= static_cast<uint64_t>(kGroesste)) return static_cast<int64_t>(u);
    if (regel == Ganzzahlregel::begrenzt) return kGroesste;
    return std::nullopt;
  }
  if (wert.is_number_integer()) return wert.get<int64_t>();
  if (regel == Ganzzahlregel::nurGanzzahl || !wert.is_number_float()) return std::nullopt;
  const double d = wert.get<double>();
  // 16.5 truncates to 16 and is refused; infinity is refused even under `begrenzt`.
  if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
  // 2^63 is the first double past the range; -2^63 is its lowest value.
  if (d >= 9223372036854775808.0) return regel == Ganzzahlregel::begrenzt ? std::optional(kGroesste) : std::nullopt;
  // -2^63 itself passes and converts exactly.
  if (d < -9223372036854775808.0) return regel == Ganzzahlregel::begrenzt ? std::optional(kKleinste) : std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<int64_t> ganzzahl(const nlohmann::json& objekt, const char* schluessel, Ganzzahlregel regel) {
  if (!objekt.is_object()) return std::nullopt;
  const auto it = objekt.find(schluessel);
  if (it == objekt.end()) return std::nullopt;
  return ganzzahl(*it, regel);
}

}  // namespace gemeinsam
