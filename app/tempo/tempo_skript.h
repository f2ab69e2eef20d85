// The bundled competitor script and case list, and a run of the script with a chosen Python interpreter.
// Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tempo/skript_lauf.h"

namespace tempo_skript {

// The bundled script and case list.
std::filesystem::path skript();
std::filesystem::path faelle();

// Runs the script with `python` and `argumente` under a time limit of `grenze` seconds (see
// skript_lauf.h); nothing when it could not be started. Blocks the calling thread.
std::optional<SkriptAntwort> ausfuehren(const std::string& python, const std::vector<std::string>& argumente,
                                        double grenze, const std::function<void(const std::string&)>& zeile = {});

}  // namespace tempo_skript
