#include "plattform/eigener_temporaerordner.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "plattform/fehlergrund.h"
#include "plattform/fremd_aenderbar.h"
#include "plattform/ordner.h"

namespace plattform {

namespace fs = std::filesystem;

namespace {

// Whether the user may make and remove files in the folder.
bool beschreibbar(const fs::path& ordner) { return ::euidaccess(ordner.c_str(), W_OK | X_OK) == 0; }

// Nothing when `ordner` is a folder of the user's own as this file means it; else why not.
std::optional<std::string> ungeeignet(const fs::path& ordner) {
  struct stat st {};
  if (::stat(ordner.c_str(), &st) != 0) {
    const int nummer = errno;
    // A link to a folder that is not there (a disk not mounted now) is named with where it leads.
    return grundHinterVerweis(ordner / "phasenhof", ordner, fehlerGrund(nummer));
  }
  if (!S_ISDIR(st.st_mode)) return fehlerGrund(ENOTDIR);
  if (std::optional<std::string> grund = fremdAenderbar(ordner, true)) return grund;
  if (!beschreibbar(ordner)) return fehlerGrund(errno);
  return std::nullopt;
}

// The session's folder of the user: the user's own, closed to everyone else.
std::optional<fs::path> sitzungsOrdner() {
  const char* wert = std::getenv("XDG_RUNTIME_DIR");
  if (wert == nullptr || wert[0] != '/') return std::nullopt;
  const fs::path ordner = wert;
  struct stat st {};
  if (::stat(ordner.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  if (ungeeignet(ordner)) return std::nullopt;
  return ordner;
}

// `ordner` made where it is missing, when the folder nearest to it that is there already is one of the
// user's own: nothing is made where another user could change it.
bool anlegen(const fs::path& ordner) {
  fs::path da = ordner;
  struct stat st {};
  while (::lstat(da.c_str(), &st) != 0 && errno == ENOENT && da.has_relative_path()) da = da.parent_path();
  if (ungeeignet(da)) return false;
  return !ordnerAnlegen(ordner) && !ungeeignet(ordner);
}

}  // namespace

EigenerTemporaerOrdner eigenerTemporaerOrdner() {
  EigenerTemporaerOrdner ergebnis;
  const fs::path temporaer = temporaerOrdner();
  const std::optional<std::string> grund = ungeeignet(temporaer);
  if (!grund) {
    ergebnis.pfad = temporaer;
    return ergebnis;
  }
  if (const std::optional<fs::path> sitzung = sitzungsOrdner()) {
    const fs::path ordner = *sitzung / "phasenhof";
    if (anlegen(ordner)) {
      ergebnis.pfad = ordner;
      return ergebnis;
    }
  }
  std::error_code fehler;
  const fs::path cache = fs::absolute(cacheBasis() / "phasenhof" / "tmp", fehler);
  if (!fehler && anlegen(cache)) {
    ergebnis.pfad = cache;
    return ergebnis;
  }
  ergebnis.abgelehnt = temporaer;
  ergebnis.grund = *grund;
  ergebnis.ausweg = andererTemporaerOrdner(temporaer);
  return ergebnis;
}

std::string andererTemporaerOrdner(const fs::path& abgelehnt) {
  const fs::path heim = g_get_home_dir();
  std::error_code egal;
  const fs::path echt = fs::weakly_canonical(abgelehnt, egal);
  if (heim.is_absolute() && !fremdAenderbar(heim, true)) {
    for (const char* name : {"tmp", "tmp-phasenhof"}) {
      const fs::path ordner = heim / name;
      if (fs::weakly_canonical(ordner, egal) == echt || ordner == abgelehnt) continue;
      const std::string tilde = std::string("~/") + name;
      struct stat st {};
      if (::lstat(ordner.c_str(), &st) != 0 && errno == ENOENT)
        return "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst (etwa nach „mkdir -m 700 " + tilde +
               "“ mit „TMPDIR=" + tilde + "“).";
      if (!ungeeignet(ordner))
        return "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst (etwa mit „TMPDIR=" + tilde +
               "“).";
    }
  }
  return "Starte das Programm mit TMPDIR auf einem Ordner, den nur du ändern kannst und auf dessen Weg kein Ordner "
         "liegt, in den andere Benutzer schreiben dürfen.";
}

}  // namespace plattform
