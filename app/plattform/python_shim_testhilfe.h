// For tests: a version manager's shim as pyenv's works. Started anywhere, it runs
// `<versionen>/<name>/bin/python3` for the name in the first ".python-version" upward from the folder it
// starts in, else the interpreter `standard`, with the arguments it was given.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace plattform::testhilfe {

// Writes the shim to `pfad` (its folder made) and makes it executable for the user.
inline void versionsShimSchreiben(const std::filesystem::path& pfad, const std::filesystem::path& versionen,
                                  const std::string& standard) {
  std::filesystem::create_directories(pfad.parent_path());
  std::ofstream(pfad) << "#!/bin/sh\n"
                         "d=$(pwd -P)\n"
                         "while :; do\n"
                         "  if [ -f \"$d/.python-version\" ]; then exec "
                      << versionen.string() << "/$(cat \"$d/.python-version\")/bin/python3 \"$@\"; fi\n"
                      << "  [ \"$d\" = / ] && break\n"
                         "  d=$(dirname \"$d\")\n"
                         "done\n"
                         "exec "
                      << standard << " \"$@\"\n";
  std::filesystem::permissions(pfad, std::filesystem::perms::owner_all);
}

}  // namespace plattform::testhilfe
