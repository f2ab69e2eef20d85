// The folder of the running program (found through /proc/self/exe) and the application's read-only
// resources, ../share/phasenhof/ next to it, in the install tree and the build tree alike. Fixed for the
// process.
#pragma once

#include <filesystem>
#include <string_view>

namespace plattform {

// The folder the running program lies in; the working folder when /proc/self/exe cannot be read.
const std::filesystem::path& programmOrdner();

std::filesystem::path ressourcenOrdner();

// ressourcenOrdner() / name.
std::filesystem::path ressource(std::string_view name);

}  // namespace plattform
