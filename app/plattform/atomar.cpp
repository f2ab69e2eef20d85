#include "plattform/atomar.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "plattform/atomar_name.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"

namespace plattform {
namespace {

std::string zufallsEnde() {
  unsigned char roh[atomar_name::kZufallsZeichen];
  if (getrandom(roh, sizeof roh, 0) != static_cast<ssize_t>(sizeof roh)) {
    for (unsigned char& b : roh) b = static_cast<unsigned char>(g_random_int());
  }
  std::string text;
  for (unsigned char b : roh) text += atomar_name::kZeichen[b % atomar_name::kZeichen.size()];
  return text;
}

// Takes the lock that tells the removal of leftovers (plattform/atomar_reste.h) that this file's writer
// lives. False when someone holds it already (the removal never locks a file still empty, another program
// might): the writer then takes another name rather than wait. A file system that keeps no locks: true, as
// the removal takes none there either and so removes nothing.
bool halten(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

bool schreibeAlles(int fd, std::string_view inhalt) {
  const char* p = inhalt.data();
  size_t rest = inhalt.size();
  while (rest > 0) {
    const ssize_t n = ::write(fd, p, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    rest -= static_cast<size_t>(n);
  }
  return true;
}

// Where the bytes go, and the temporary file opened beside it.
struct Offen {
  std::filesystem::path gewaehlt;  // as the caller named it
  std::filesystem::path ziel;
  std::filesystem::path ordner;
  std::filesystem::path temp;
  int fd = -1;    // the bytes go here
  int halt = -1;  // holds the lock from before the first byte until the file has its place or is gone
  struct stat vorher {};

  // A failure in the folder the bytes go to, which links may have led elsewhere than the path names.
  std::string imOrdner(const std::string& grund) const { return grundHinterVerweis(gewaehlt, ordner, grund); }
};

// Follows the links, refuses what is no regular file and opens a fresh temporary file; else the cause.
std::variant<Offen, std::string> oeffnen(const std::filesystem::path& gewaehlt) {
  Offen o;
  o.gewaehlt = gewaehlt;
  int fehler = 0;
  const std::optional<std::filesystem::path> ziel = atomar_name::aufloesen(gewaehlt, fehler);
  if (!ziel) return fehlerGrund(fehler);
  o.ziel = *ziel;
  // Only a regular file is replaced; a device, a FIFO or a folder keeps its place.
  if (::stat(o.ziel.c_str(), &o.vorher) == 0 && !S_ISREG(o.vorher.st_mode))
    return S_ISDIR(o.vorher.st_mode) ? fehlerGrund(EISDIR) : "an dieser Stelle liegt keine gewöhnliche Datei";

  o.ordner = o.ziel.has_parent_path() ? o.ziel.parent_path() : ".";
  const std::string name = o.ziel.filename().string();
  if (name.empty() || name == "." || name == "..") return fehlerGrund(EISDIR);
  // Refused now, not only by the rename after all the bytes are written.
  if (name.size() > atomar_name::namensGrenze(o.ordner)) return o.imOrdner(fehlerGrund(ENAMETOOLONG));

  const std::string praefix = atomar_name::praefix(o.ordner, name);
  for (int versuch = 0; versuch < 100 && o.fd < 0; ++versuch) {
    o.temp = o.ordner / (praefix + zufallsEnde());
    o.fd = ::open(o.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (o.fd >= 0) {
      if (!halten(o.fd)) {
        ::unlink(o.temp.c_str());
        ::close(o.fd);
        o.fd = -1;
        continue;
      }
      // The same open file, so the same lock: it stays when the writing descriptor is closed.
      o.halt = ::fcntl(o.fd, F_DUPFD_CLOEXEC, 0);
      if (o.halt >= 0) continue;
      const int nummer = errno;
      ::unlink(o.temp.c_str());
      ::close(o.fd);
      return o.imOrdner(fehlerGrund(nummer));
    }
    if (errno == EEXIST) continue;
    const int nummer = errno;
    // A folder that exists but takes no new names (as /proc): "no such folder" would mislead.
    std::error_code egal;
    if (nummer == ENOENT && std::filesystem::is_directory(o.ordner, egal))
      return o.imOrdner("in diesem Ordner lassen sich keine Dateien anlegen");
    return o.imOrdner(fehlerGrund(nummer));
  }
  if (o.fd < 0) return o.imOrdner(fehlerGrund(EEXIST));
  return o;
}

// Gives the temporary file up after a failure: its name goes before its lock.
std::string aufgeben(const Offen& o, int nummer) {
  ::unlink(o.temp.c_str());
  ::close(o.halt);
  return o.imOrdner(fehlerGrund(nummer));
}

}  // namespace

std::optional<std::string> schreibeAtomar(const std::filesystem::path& gewaehlt, std::string_view inhalt) {
  std::variant<Offen, std::string> geoeffnet = oeffnen(gewaehlt);
  if (std::string* grund = std::get_if<std::string>(&geoeffnet)) return *grund;
  const Offen& o = std::get<Offen>(geoeffnet);

  if (S_ISREG(o.vorher.st_mode)) ::fchmod(o.fd, o.vorher.st_mode & 07777);

  const bool geschrieben = schreibeAlles(o.fd, inhalt) && ::fsync(o.fd) == 0;
  const int schreibFehler = errno;
  // Closing says what some file systems (NFS) say only then; the lock stays with the second descriptor.
  if (::close(o.fd) != 0 && geschrieben) return aufgeben(o, errno);
  if (!geschrieben) return aufgeben(o, schreibFehler);
  if (::rename(o.temp.c_str(), o.ziel.c_str()) != 0) {
    const int fehler = errno;
    // The folder is there, so the file was taken away while it was written: by another program, or a
    // person, who took it for left over. "No such folder" would mislead.
    std::error_code egal;
    if (fehler == ENOENT && std::filesystem::is_directory(o.ordner, egal)) {
      ::close(o.halt);
      return o.imOrdner("die Datei wurde während des Schreibens entfernt");
    }
    return aufgeben(o, fehler);
  }
  ::close(o.halt);
  const int ordnerFd = ::open(o.ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ordnerFd >= 0) {
    ::fsync(ordnerFd);
    ::close(ordnerFd);
  }
  return std::nullopt;
}

std::optional<std::string> pruefeAtomar(const std::filesystem::path& ziel) {
  std::variant<Offen, std::string> geoeffnet = oeffnen(ziel);
  if (std::string* grund = std::get_if<std::string>(&geoeffnet)) return *grund;
  const Offen& o = std::get<Offen>(geoeffnet);
  ::unlink(o.temp.c_str());
  ::close(o.fd);
  ::close(o.halt);
  return std::nullopt;
}

}  // namespace plattform
