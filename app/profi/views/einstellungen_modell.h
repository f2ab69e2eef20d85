// The choices of the settings bar and the seed field's reading, as plain values: the five shot counts, the
// codes the precision and device pickers store with their German texts, and the whole numbers the seed
// field accepts. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profi/zahlform.h"

namespace einstellungen_modell {

inline constexpr std::array<int64_t, 5> kSchuesse = {1024, 2048, 10000, 100000, 1048576};

struct Wahl {
  const char* code;  // what the setting stores and the job receives
  const char* text;  // what the picker shows
};
inline constexpr std::array<Wahl, 2> kGenau = {{{"exact", "exakt"}, {"single", "einfach"}}};
inline constexpr std::array<Wahl, 3> kGeraet = {{{"auto", "automatisch"}, {"cpu", "Prozessor"}, {"gpu", "Grafikchip"}}};

// The shot counts as the picker shows them, grouped by the locale.
std::array<std::string, 5> schuesseTexte(const Zahlform& zahlform);

// The position of a value among the choices; nothing when it is none of them.
std::optional<size_t> schuesseStelle(int64_t schuesse);
template <size_t N>
std::optional<size_t> stelle(const std::array<Wahl, N>& wahl, std::string_view code) {
  for (size_t i = 0; i < N; ++i)
    if (code == wahl[i].code) return i;
  return std::nullopt;
}

// A whole number without group separators (blanks around it and a sign allowed); nothing for any other
// text, so the field keeps its old value.
std::optional<int64_t> startwertLesen(std::string_view text);
std::string startwertText(int64_t wert);

}  // namespace einstellungen_modell
