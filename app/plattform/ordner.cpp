#include "plattform/ordner.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "plattform/atomar_name.h"
#include "plattform/fehlergrund.h"

namespace plattform {
namespace {

std::filesystem::path xdgOrdner(const char* variable, const char* ersatz) {
  const char* wert = std::getenv(variable);
  if (wert != nullptr && wert[0] == '/') return wert;
  return std::filesystem::path(g_get_home_dir()) / ersatz;
}

// A path as the user reads it: ".." steps and links resolved as far as the path exists.
std::filesystem::path gefolgt(const std::filesystem::path& pfad) {
  std::error_code fehler;
  const std::filesystem::path echt = std::filesystem::weakly_canonical(pfad, fehler);
  return fehler ? pfad : echt;
}

}  // namespace

std::string insLeere(const std::filesystem::path& verweis) {
  int nummer = 0;
  const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(verweis, nummer);
  if (!ziel) return fehlerGrund(nummer);
  return "die Verknüpfung „" + verweis.string() + "“ führt zum Ordner „" + gefolgt(*ziel).string() +
         "“, den es nicht gibt";
}

std::filesystem::path konfigOrdner() { return xdgOrdner("XDG_CONFIG_HOME", ".config") / "phasenhof"; }

std::filesystem::path datenOrdner() { return xdgOrdner("XDG_DATA_HOME", ".local/share") / "phasenhof"; }

std::filesystem::path temporaerOrdner() { return g_get_tmp_dir(); }

std::optional<std::string> ordnerAnlegen(const std::filesystem::path& ordner) {
  // One step at a time from the root, so that the cause is the one of the step that fails: a folder on the
  // way that cannot be entered, one that cannot be made, or a link to nowhere (which mkdir would take for
  // an existing name).
  std::filesystem::path weg;
  for (const std::filesystem::path& teil : ordner) {
    if (teil.empty()) continue;
    weg /= teil;
    struct stat info {};
    if (::stat(weg.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return fehlerGrund(ENOTDIR);
    }
    if (errno != ENOENT) return fehlerGrund(errno);
    if (::lstat(weg.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return insLeere(weg);
    if (::mkdir(weg.c_str(), 0700) == 0) continue;
    const int nummer = errno;
    // Made at the same moment by another process: as good.
    if (nummer == EEXIST && ::stat(weg.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return fehlerGrund(nummer);
  }
  return std::nullopt;
}

std::optional<std::string> ordnerAnlegenFuer(const std::filesystem::path& datei) {
  if (datei.has_parent_path()) {
    if (std::optional<std::string> grund = ordnerAnlegen(datei.parent_path())) return grund;
  }
  struct stat info {};
  if (::lstat(datei.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  int nummer = 0;
  const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(datei, nummer);
  if (!ziel) return fehlerGrund(nummer);
  const std::filesystem::path ordner = ziel->has_parent_path() ? ziel->parent_path() : ".";
  if (::stat(ordner.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return "die Verknüpfung „" + datei.string() + "“ führt nach „" + gefolgt(*ziel).string() + "“, aber „" +
           gefolgt(ordner).string() + "“ ist kein Ordner";
  }
  const int warum = errno;
  if (warum == ENOENT || warum == ENOTDIR)
    return "die Verknüpfung „" + datei.string() + "“ führt in den Ordner „" + gefolgt(ordner).string() +
           "“, den es nicht gibt";
  return "die Verknüpfung „" + datei.string() + "“ führt in den Ordner „" + gefolgt(ordner).string() + "“: " +
         fehlerGrund(warum);
}

}  // namespace plattform
