// Removes what saves that died left behind: the atomic writer's temporary files (plattform/atomar.h) that no
// living writer holds. A writer locks its temporary file (flock) before it writes a byte and keeps the lock
// until the file has its place or is gone; a process that dies lets go of its locks. So a leftover is a
// regular file (no link) of exactly the writer's form of name, with bytes in it, whose lock this removal
// gets itself, and still the same file under that name while it holds the lock. A file still empty may be a
// writer's that has not taken its lock yet: it stays, as does every name of another form, earlier versions'
// names among them. Any thread; failures are silent (the next call tries again).
#pragma once

#include <cstddef>
#include <filesystem>

namespace plattform {

// The leftovers of one target, beside the file its links lead to. Answers how many files it removed.
std::size_t entferneAtomarReste(const std::filesystem::path& ziel);

// `datei` when it is a leftover, of any target. Answers whether it was removed.
bool entferneAtomarRest(const std::filesystem::path& datei);

}  // namespace plattform
