// The application's read-only resources: ../share/phasenhof/ next to the folder of the running program
// (found through /proc/self/exe), in the install tree and the build tree alike. Fixed for the process.
#pragma once

#include <filesystem>
#include <string_view>

namespace plattform {

std::filesystem::path ressourcenOrdner();

// ressourcenOrdner() / name.
std::filesystem::path ressource(std::string_view name);

}  // namespace plattform
