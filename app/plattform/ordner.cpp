#include "plattform/ordner.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>

#include "plattform/fehlergrund.h"

namespace plattform {
namespace {

std::filesystem::path xdgOrdner(const char* variable, const char* ersatz) {
  const char* wert = std::getenv(variable);
  if (wert != nullptr && wert[0] == '/') return wert;
  return std::filesystem::path(g_get_home_dir()) / ersatz;
}

}  // namespace

std::filesystem::path konfigOrdner() { return xdgOrdner("XDG_CONFIG_HOME", ".config") / "phasenhof"; }

std::filesystem::path datenOrdner() { return xdgOrdner("XDG_DATA_HOME", ".local/share") / "phasenhof"; }

std::filesystem::path temporaerOrdner() { return g_get_tmp_dir(); }

std::optional<std::string> ordnerAnlegen(const std::filesystem::path& ordner) {
  if (g_mkdir_with_parents(ordner.c_str(), 0700) != 0) return fehlerGrund(errno);
  return std::nullopt;
}

}  // namespace plattform
