// Writes a whole file so that a reader sees the old content or the new, never a part: the bytes go to a
// temporary file in the same folder (named "." + name + "." + random letters, so it never ends in ".json"),
// are flushed to disk, renamed over the target, and the folder is flushed. An existing target keeps its
// permission bits; a link is written through to its target; a target that is not a regular file (a folder,
// a device, a FIFO) is refused. Answers nothing on success, else the system's error text; no temporary file
// stays behind (unless the process is killed while writing).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

std::optional<std::string> schreibeAtomar(const std::filesystem::path& ziel, std::string_view inhalt);

}  // namespace plattform
