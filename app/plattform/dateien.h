// Reading and removing files for the application's stores. Reading takes regular files only (never a FIFO,
// a device or a folder, which could block or never end) up to a size limit, and never changes a file.
// Removing ignores errors. Nothing here throws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plattform {

// The names of a folder's entries in the order the system lists them; empty when it cannot be listed.
std::vector<std::string> eintraege(const std::filesystem::path& ordner);

// The whole content of a regular file of at most `hoechstens` bytes; nothing for anything else.
std::optional<std::string> liesDatei(const std::filesystem::path& datei, size_t hoechstens);

// Replaces `ziel` by a copy of the file `quelle` (what stood at `ziel` is removed first); false when the
// copy could not be made.
bool kopiereDatei(const std::filesystem::path& quelle, const std::filesystem::path& ziel);

// Removes one file (not a folder); false when it could not.
bool entferneDatei(const std::filesystem::path& datei);

// Removes a folder with everything in it; false when something stayed.
bool entferneOrdner(const std::filesystem::path& ordner);

}  // namespace plattform
