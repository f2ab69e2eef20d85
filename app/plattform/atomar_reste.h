// Removes what interrupted saves of one target left behind: the atomic writer's temporary files of that
// target (plattform/atomar_name.h) and, when asked, the "name.XXXXXX" files GLib's file writer left beside
// it (the settings were once saved that way; six characters of one kind, a word or a date, are taken for
// the user's own copy). Only regular files of exactly those names, last written
// before this process started, so a save running now, in this process or another, keeps its file. Any
// thread; failures are silent (the next call tries again).
#pragma once

#include <cstddef>
#include <filesystem>

namespace plattform {

enum class GlibReste { nein, auch };

// Answers how many files it removed.
std::size_t entferneAtomarReste(const std::filesystem::path& ziel, GlibReste glib = GlibReste::nein);

}  // namespace plattform
