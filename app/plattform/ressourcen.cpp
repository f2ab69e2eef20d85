/*
 * Finds the program's folder once and derives the resource paths from it as text, without checking
 * that they exist.
 */
#include "plattform/ressourcen.h"

#include <system_error>

namespace plattform {

const std::filesystem::path& programmOrdner() {
  static const std::filesystem::path ordner = [] {
    std::error_code fehler;
    std::filesystem::path programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
    // The last part "programm" is only there for parent_path() to strip, which leaves the working
    // folder itself.
    if (fehler) programm = std::filesystem::current_path(fehler) / "programm";
    return programm.parent_path();
  }();
  return ordner;
}

std::filesystem::path ressourcenOrdner() {
  // Normalising works on the text alone: /opt/x/bin gives /opt/x/share/phasenhof.
  static const std::filesystem::path ordner = (programmOrdner() / ".." / "share" / "phasenhof").lexically_normal();
  return ordner;
}

std::filesystem::path ressource(std::string_view name) { return ressourcenOrdner() / name; }

}  // namespace plattform
