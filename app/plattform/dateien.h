// Reading and removing files for the application's stores. Reading takes regular files only (never a FIFO,
// a device or a folder, which could block or never end) up to a size limit, and never changes a file.
// Removing a folder answers what stayed and why. Nothing here throws.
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

// What a removal left behind: its path (links on the way followed) and the cause in German
// (plattform/fehlergrund.h). `mitInhalt`: a folder of which nothing went, named once for its entries.
struct Geblieben {
  std::filesystem::path pfad;
  std::string grund;
  bool mitInhalt = false;
};

// Removes the folder `ordner` with everything in it and answers what stayed; nothing when all went or
// nothing was there. A link at `ordner` is followed as the system follows it (a chain too, each link's text
// read from the folder it lies in): what the folder it leads to holds goes, that folder and the link stay;
// a link that leads nowhere holds nothing. Links inside are removed, never followed: what they lead to lies
// outside and is not the folder's. Anything but a folder at `ordner` is removed itself. When two or more
// entries of a folder stay, none goes and all for one cause, the folder is named in their place.
std::vector<Geblieben> entferneOrdnerMitGrund(const std::filesystem::path& ordner);

// The same; false when something stayed.
bool entferneOrdner(const std::filesystem::path& ordner);

}  // namespace plattform
