// The experiments a page may ask for, each under its preset name on the wire ("flip", "suche", "wand", ...).
// Pure.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

enum class Versuchsart {
  // The table experiments with a fixed program.
  flip,
  coin,
  undo,
  bell,
  adder,
  grover,
  // The search and its lock mode, on the library's Grover path.
  suche,
  // A playground circuit, sampled or asked a network question.
  circuit,
  // The particle lab and its entanglement wall.
  teilchenlabor,
  wand,
};

// The experiment a preset names; none for a name no page offers.
std::optional<Versuchsart> versuchsart(std::string_view preset);
// The experiment of a request's "preset" member; none when it is missing, no text or unknown.
std::optional<Versuchsart> versuchsartVon(const nlohmann::json& anfrage);
const char* presetName(Versuchsart art);
