// Reading and removing files for the application's stores. Reading takes regular files only (never a FIFO,
// a device or a folder, which could block or never end) up to a size limit, and never changes a file.
// Removing what a store wrote answers what stayed and why. Nothing here throws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plattform {

// The names of a folder's entries in the order the system lists them; empty when it cannot be listed.
std::vector<std::string> eintraege(const std::filesystem::path& ordner);

// The whole content of a regular file of at most `hoechstens` bytes; nothing for anything else.
std::optional<std::string> liesDatei(const std::filesystem::path& datei, size_t hoechstens);

// What a removal left behind: its path and the cause in German (plattform/fehlergrund.h).
struct Geblieben {
  std::filesystem::path pfad;
  std::string grund;
};

// Removes the entry `name` of the folder `ordner` (a descriptor, or AT_FDCWD with `name` a full path) that
// bears one of the program's own names, without ever opening or following it: a regular file, a link (as a
// link, its target untouched), a FIFO or a socket goes. A folder stays, never entered, and so does a device;
// each is answered as what stays, with `wo` as its path and the cause, as is one that cannot be removed.
// Nothing when it went or was not there.
std::optional<Geblieben> eigenesEntfernen(int ordner, const std::string& name, const std::filesystem::path& wo);

// Removes from the store folder `ordner` what the application itself wrote there, and nothing else: the
// entries whose names `eigen` accepts, as eigenesEntfernen does (a link goes as a link, the atomic writer's
// leftovers beside where it leads before it), and the writer's leftovers in the folder for such names
// (plattform/atomar_reste.h: a write in progress keeps its file). Never an entry of another name, nor
// anything below a folder in it: no other disk mounted there is entered. A link at `ordner` or on the way to
// it is followed as the system follows it, and stays a link; a plain folder at `ordner` goes when it is empty
// then (it stays silently when it cannot, as a mount point does). Answers what stayed: every own entry that
// could not be removed, by its real path, with the cause (an own name on a folder or a device too); the
// folder when it cannot be read; and when a link at or on the way to `ordner` leads to a folder that is not
// there (a disk not mounted now), `ordner` with the cause naming that link and where it leads
// (plattform/ordner.h insLeere). Nothing when all of it went, or when nothing is at `ordner` or no folder.
std::vector<Geblieben> entferneEigenes(const std::filesystem::path& ordner,
                                       const std::function<bool(std::string_view)>& eigen);

}  // namespace plattform
