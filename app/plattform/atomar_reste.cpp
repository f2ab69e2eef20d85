#include "plattform/atomar_reste.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "plattform/atomar_name.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// Opens `pfad` (never through a link, never waiting on a FIFO) and takes its lock without waiting: the
// descriptor, or -1 when the file cannot be opened or someone holds the lock. Reading is tried first; a
// file that may only be written is opened for writing, as is one on a file system (NFS) that locks only
// files opened so.
int sperren(const char* pfad) {
  for (const int art : {O_RDONLY, O_WRONLY}) {
    const int fd = ::open(pfad, art | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == EACCES) continue;
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int fehler = errno;
    ::close(fd);
    if (fehler != EBADF) return -1;
  }
  return -1;
}

bool gleich(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool entferneAtomarRest(const fs::path& datei) {
  if (!atomar_name::zielname(datei.filename().string())) return false;
  struct stat vorher {};
  if (::lstat(datei.c_str(), &vorher) != 0 || !S_ISREG(vorher.st_mode) || vorher.st_size == 0) return false;
  const int fd = sperren(datei.c_str());
  if (fd < 0) return false;
  // Under the lock: bytes were written, so a writer held it and holds it no more. Its file may have
  // taken its place meanwhile; then the name is gone or another file's.
  struct stat offen {}, jetzt {};
  const bool rest = ::fstat(fd, &offen) == 0 && S_ISREG(offen.st_mode) && offen.st_size > 0 &&
                    ::lstat(datei.c_str(), &jetzt) == 0 && S_ISREG(jetzt.st_mode) && gleich(offen, jetzt);
  const bool entfernt = rest && ::unlink(datei.c_str()) == 0;
  ::close(fd);
  return entfernt;
}

std::size_t entferneAtomarReste(const fs::path& gewaehlt) {
  int egal = 0;
  // The writer's temporary files lie beside the file the links lead to.
  const std::optional<fs::path> ziel = atomar_name::aufloesen(gewaehlt, egal);
  if (!ziel) return 0;
  const fs::path ordner = ziel->has_parent_path() ? ziel->parent_path() : ".";
  const std::string praefix = atomar_name::praefix(ordner, ziel->filename().string());
  std::size_t entfernt = 0;
  std::error_code fehler;
  fs::directory_iterator it(ordner, fehler);
  for (; !fehler && it != fs::directory_iterator(); it.increment(fehler)) {
    if (atomar_name::istTemporaer(it->path().filename().string(), praefix) && entferneAtomarRest(it->path()))
      ++entfernt;
  }
  return entfernt;
}

}  // namespace plattform
