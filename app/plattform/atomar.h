// Writes a whole file so that a reader sees the old content or the new, never a part: the bytes go to a
// temporary file in the same folder (named "." + name + ".phasenhof-tmp-" + a random ending, so it never
// ends in ".json"; a long name is cut so the temporary name stays within the folder's limit:
// plattform/atomar_name.h), are flushed to disk, renamed over the target, and the folder is flushed. The
// writer locks its temporary file before it writes a byte and holds the lock until the rename, so that the
// removal of leftovers (plattform/atomar_reste.h) never takes a save in progress for a dead one. An
// existing target keeps its permission bits; a link is written through to the file the system opens
// through it; a target that is not a regular file (a folder, a device, a FIFO) is refused. Answers nothing
// on success, else the cause in German (plattform/fehlergrund.h), which for a failure in a folder reached
// through a link (the file itself, or the folder it lies in) names the link and that folder
// (plattform/ordner.h, grundHinterVerweis); no temporary file stays behind (unless the process is killed
// while writing).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

std::optional<std::string> schreibeAtomar(const std::filesystem::path& ziel, std::string_view inhalt);

// Whether schreibeAtomar could write `ziel` now, asked before long work whose result goes there: creates and
// removes one of its temporary files. Answers nothing when it could, else the cause as schreibeAtomar does.
// A full disk shows only when the bytes are written.
std::optional<std::string> pruefeAtomar(const std::filesystem::path& ziel);

}  // namespace plattform
