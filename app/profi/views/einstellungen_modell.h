// The choices of the settings bar and the seed field's reading, as plain values: the five shot counts, the
// precisions and devices of the pickers with their German texts, and the whole numbers the seed field
// accepts. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kern/auftrag.h"
#include "profi/zahlform.h"

namespace einstellungen_modell {

inline constexpr std::array<int64_t, 5> kSchuesse = {1024, 2048, 10000, 100000, 1048576};

template <typename T>
struct Wahl {
  T wert;            // what the setting stores and the job receives
  const char* text;  // what the picker shows
};
inline constexpr std::array<Wahl<Kern::Genauigkeit>, 2> kGenau = {
    {{Kern::Genauigkeit::exakt, "exakt"}, {Kern::Genauigkeit::einfach, "einfach"}}};
inline constexpr std::array<Wahl<Kern::Geraet>, 3> kGeraet = {{{Kern::Geraet::automatisch, "automatisch"},
                                                               {Kern::Geraet::prozessor, "Prozessor"},
                                                               {Kern::Geraet::grafikchip, "Grafikchip"}}};

// The shot counts as the picker shows them, grouped by the locale.
std::array<std::string, 5> schuesseTexte(const Zahlform& zahlform);

// The position of a value among the choices; nothing when it is none of them.
std::optional<size_t> schuesseStelle(int64_t schuesse);
template <typename T, size_t N>
std::optional<size_t> stelle(const std::array<Wahl<T>, N>& wahl, T wert) {
  for (size_t i = 0; i < N; ++i)
    if (wert == wahl[i].wert) return i;
  return std::nullopt;
}

// A whole number without group separators (blanks around it and a sign allowed); nothing for any other
// text, so the field keeps its old value.
std::optional<int64_t> startwertLesen(std::string_view text);
std::string startwertText(int64_t wert);

}  // namespace einstellungen_modell
