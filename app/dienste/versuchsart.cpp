/*
 * Translates between experiments and their preset names through one table, so both directions
 * agree. A request goes through versuchsartVon, which accepts only an object with a text preset,
 * and on to versuchsart.
 */
#include "dienste/versuchsart.h"

#include <array>
#include <utility>

namespace {

// A new Versuchsart needs a row here and a larger array size; without its row, presetName returns
// "" and its name is not recognised.
constexpr std::array<std::pair<Versuchsart, std::string_view>, 10> kNamen = {{
    {Versuchsart::flip, "flip"},
    {Versuchsart::coin, "coin"},
    {Versuchsart::undo, "undo"},
    {Versuchsart::bell, "bell"},
    {Versuchsart::adder, "adder"},
    {Versuchsart::grover, "grover"},
    {Versuchsart::suche, "suche"},
    {Versuchsart::circuit, "circuit"},
    {Versuchsart::teilchenlabor, "teilchenlabor"},
    {Versuchsart::wand, "wand"},
}};

}  // namespace

std::optional<Versuchsart> versuchsart(std::string_view preset) {
  for (const auto& [art, name] : kNamen)
    if (name == preset) return art;
  return std::nullopt;
}

std::optional<Versuchsart> versuchsartVon(const nlohmann::json& anfrage) {
  if (!anfrage.is_object()) return std::nullopt;
  const auto it = anfrage.find("preset");
  if (it == anfrage.end() || !it->is_string()) return std::nullopt;
  return versuchsart(it->get_ref<const std::string&>());
}

const char* presetName(Versuchsart art) {
  for (const auto& [a, name] : kNamen)
    if (a == art) return name.data();  // each a literal, so ended by its zero
  return "";
}
