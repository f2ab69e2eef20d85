// The benchmark's case list: what makes a text one, and the reading of a list a person names on the command
// line, which may be a pipe or standard input and so can be read only once. Any thread; nothing here throws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tempo_faelle {

// A list is at most this many bytes; the bundled one is a few hundred kilobytes.
inline constexpr size_t kHoechstens = 64u << 20;

// The cases of `text`: a JSON array of objects; nothing for anything else.
std::optional<nlohmann::json> liste(const std::string& text);

// The bytes at `datei`, read once from where it opens to its end, whatever it is: a file, a named pipe,
// standard input (/dev/stdin) or a process substitution (/dev/fd/N); a pipe is waited for until its writer
// has ended. Nothing when they cannot be read or are no case list (`liste`), and `warum` then holds a German
// sentence naming `datei` as it is given and the cause: "Die Datei <datei> gibt es nicht.", "An der Stelle
// <datei> liegt ein Ordner.", "Die Schaltungen lassen sich nicht aus <datei> lesen (<cause>)." (as
// "keine Berechtigung", "Datei zu groß" beyond kHoechstens) or "Die Datei <datei> enthält keine Liste von
// Schaltungen."
std::optional<std::string> lesen(const std::filesystem::path& datei, std::string& warum);

}  // namespace tempo_faelle
