// A whole number read out of a JSON value, by one of three rules its readers hold to. Pure.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace gemeinsam {

enum class Ganzzahlregel {
  // A JSON integer (16, not 16.0) that fits 64 signed bits; anything else is none.
  nurGanzzahl,
  // Also a number with a whole value in [-2^63, 2^63) written with a point or exponent (16.0, 1.6e1).
  ganzerWert,
  // Any integer or whole number; beyond 64 signed bits it stops at the nearest end of the range.
  begrenzt,
};

std::optional<int64_t> ganzzahl(const nlohmann::json& wert, Ganzzahlregel regel = Ganzzahlregel::nurGanzzahl);

// The member `schluessel` of an object read as above; none when `objekt` has no such member.
std::optional<int64_t> ganzzahl(const nlohmann::json& objekt, const char* schluessel,
                                Ganzzahlregel regel = Ganzzahlregel::nurGanzzahl);

}  // namespace gemeinsam
