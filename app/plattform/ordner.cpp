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

bool istVerweis(const std::filesystem::path& pfad) {
  struct stat info {};
  return ::lstat(pfad.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whether the folder is missing (so that nothing can be made in it).
bool fehlt(const std::filesystem::path& ordner) {
  struct stat info {};
  return ::stat(ordner.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool derselbe(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

std::string grundHinterVerweis(const std::filesystem::path& datei, const std::filesystem::path& ordner,
                               const std::string& grund) {
  const std::filesystem::path genannt = datei.has_parent_path() ? datei.parent_path() : ".";
  // The link nearest the file: the file itself, unless it leads into the folder it lies in.
  if (istVerweis(datei) && !derselbe(genannt, ordner))
    return "die Verknüpfung „" + datei.string() + "“ führt in den Ordner „" + gefolgt(ordner).string() +
           (fehlt(ordner) ? "“, den es nicht gibt" : "“: " + grund);
  // Else the folder it lies in; a link higher up leads to the folder named, which is the one at fault.
  if (!istVerweis(genannt)) return grund;
  if (fehlt(ordner)) return insLeere(genannt);
  return "die Verknüpfung „" + genannt.string() + "“ führt zum Ordner „" + gefolgt(ordner).string() + "“: " + grund;
}

std::string insLeere(const std::filesystem::path& verweis) {
  int nummer = 0;
  const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(verweis, nummer);
  if (!ziel) return fehlerGrund(nummer);
  return "die Verknüpfung „" + verweis.string() + "“ führt zum Ordner „" + gefolgt(*ziel).string() +
         "“, den es nicht gibt";
}

std::filesystem::path konfigOrdner() { return xdgOrdner("XDG_CONFIG_HOME", ".config") / "phasenhof"; }

std::filesystem::path datenOrdner() { return xdgOrdner("XDG_DATA_HOME", ".local/share") / "phasenhof"; }

std::filesystem::path cacheBasis() { return xdgOrdner("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path temporaerOrdner() {
  const char* wert = std::getenv("TMPDIR");
  if (wert == nullptr || wert[0] == '\0') return "/tmp";
  std::error_code fehler;
  std::filesystem::path voll = std::filesystem::absolute(wert, fehler);
  return fehler ? std::filesystem::path(wert) : voll;
}

std::optional<std::string> ordnerAnlegen(const std::filesystem::path& ordner) {
  // One step at a time from the root, so that the cause is the one of the step that fails: a folder on the
  // way that cannot be entered, one that cannot be made, or a link to nowhere (which mkdir would take for
  // an existing name).
  std::filesystem::path weg;
  for (const std::filesystem::path& teil : ordner) {
    if (teil.empty()) continue;
    weg /= teil;
    // A step that cannot be looked at or made fails in the folder above it: through a link, that is the
    // folder the link leads to.
    const std::filesystem::path oben = weg.has_parent_path() ? weg.parent_path() : ".";
    struct stat info {};
    if (::stat(weg.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return fehlerGrund(ENOTDIR);
    }
    if (errno != ENOENT) return grundHinterVerweis(weg, oben, fehlerGrund(errno));
    if (::lstat(weg.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return insLeere(weg);
    if (::mkdir(weg.c_str(), 0700) == 0) continue;
    const int nummer = errno;
    // Made at the same moment by another process: as good.
    if (nummer == EEXIST && ::stat(weg.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return grundHinterVerweis(weg, oben, fehlerGrund(nummer));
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
  return grundHinterVerweis(datei, ordner, fehlerGrund(errno));
}

}  // namespace plattform
