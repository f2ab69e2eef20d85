// Removes a folder of the program's own with everything in it, through descriptors, following no link: each
// folder is opened relative to the one above it with O_NOFOLLOW, so that a link found in place of an entry,
// or put there while the removal runs, is removed as a link and never leads out of the folder. A folder that
// a child closed to itself is opened again through its descriptor (never by its path). Nothing outside the
// folder is changed. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plattform {

// Removes `ordner` (the folder it lies in is taken as it is, links on the way followed) and what is in it.
// Nothing when it is gone (or was not there); else why it stays (plattform/fehlergrund.h).
std::optional<std::string> ganzEntfernen(const std::filesystem::path& ordner);

}  // namespace plattform
