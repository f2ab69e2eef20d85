// Removes what interrupted saves of one target left behind: the atomic writer's temporary files of that
// target (plattform/atomar_name.h), beside the file its links lead to. Only regular files of exactly those
// names, last written before this process started, so a save running now, in this process or another, keeps
// its file; a name a person may have given a copy is never one of them. Any thread; failures are silent
// (the next call tries again).
#pragma once

#include <cstddef>
#include <filesystem>

namespace plattform {

// Answers how many files it removed.
std::size_t entferneAtomarReste(const std::filesystem::path& ziel);

}  // namespace plattform
