#include "plattform/dateien.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "plattform/atomar_name.h"
#include "plattform/atomar_reste.h"
#include "plattform/fehlergrund.h"
#include "plattform/ordner.h"

namespace plattform {

namespace {

// The link at or on the way to `pfad` whose target is missing, when that is why `pfad` is not there: each
// step from the root looked at as the system takes it.
std::optional<std::filesystem::path> verweisInsLeere(const std::filesystem::path& pfad) {
  std::filesystem::path weg;
  for (const std::filesystem::path& teil : pfad) {
    if (teil.empty()) continue;
    weg /= teil;
    struct stat st {};
    if (::stat(weg.c_str(), &st) == 0) continue;
    if (errno == ENOENT && ::lstat(weg.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return weg;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> eintraege(const std::filesystem::path& ordner) {
  std::vector<std::string> namen;
  DIR* d = ::opendir(ordner.c_str());
  if (d == nullptr) return namen;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    namen.emplace_back(e->d_name);
  }
  ::closedir(d);
  return namen;
}

std::optional<std::string> liesDatei(const std::filesystem::path& datei, size_t hoechstens) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then turns it away.
  const int fd = ::open(datei.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> inhalt;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= hoechstens) {
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    size_t gelesen = 0;
    bool gut = true;
    // The file may grow while it is read: read to its end, never past the limit.
    for (;;) {
      if (gelesen == text.size()) {
        if (text.size() >= hoechstens) {
          char probe;
          const ssize_t mehr = ::read(fd, &probe, 1);
          gut = mehr == 0;
          break;
        }
        text.resize(std::min(hoechstens, std::max<size_t>(text.size() * 2, 4096)));
      }
      const ssize_t n = ::read(fd, text.data() + gelesen, text.size() - gelesen);
      if (n < 0) {
        if (errno == EINTR) continue;
        gut = false;
        break;
      }
      if (n == 0) break;
      gelesen += static_cast<size_t>(n);
    }
    if (gut) {
      text.resize(gelesen);
      inhalt = std::move(text);
    }
  }
  ::close(fd);
  return inhalt;
}

std::optional<Geblieben> eigenesEntfernen(int ordner, const std::string& name, const std::filesystem::path& wo) {
  struct stat st {};
  if (::fstatat(ordner, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Geblieben{wo, fehlerGrund(errno)};
  }
  // A folder is never entered, nor emptied: another disk may be mounted there, or a person's files lie in it.
  if (S_ISDIR(st.st_mode)) return Geblieben{wo, fehlerGrund(EISDIR)};
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return Geblieben{wo, "an dieser Stelle liegt keine gewöhnliche Datei"};
  // Without AT_REMOVEDIR: a folder put here meanwhile stays, named by its cause.
  if (::unlinkat(ordner, name.c_str(), 0) != 0 && errno != ENOENT) return Geblieben{wo, fehlerGrund(errno)};
  return std::nullopt;
}

std::vector<Geblieben> entferneEigenes(const std::filesystem::path& ordner,
                                       const std::function<bool(std::string_view)>& eigen) {
  struct stat st {};
  if (::stat(ordner.c_str(), &st) != 0) {
    const int fehler = errno;
    if (fehler != ENOENT && fehler != ENOTDIR) return {{ordner, fehlerGrund(fehler)}};
    // Missing, as a store that never held anything is; or kept on a disk that is not there now.
    if (const std::optional<std::filesystem::path> verweis = verweisInsLeere(ordner))
      return {{ordner, insLeere(*verweis)}};
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {};
  const bool verweis = ::lstat(ordner.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  int fehler = 0;
  const std::optional<std::filesystem::path> echt = atomar_name::aufloesen(ordner, fehler);
  if (!echt) return {{ordner, fehlerGrund(fehler)}};
  const int fd = ::open(echt->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
  if (d == nullptr) {
    const int offen = errno;
    if (fd >= 0) ::close(fd);
    return {{*echt, fehlerGrund(offen)}};
  }
  // All names first: a listing that changes while it is read may skip entries.
  std::vector<std::string> namen;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    namen.emplace_back(e->d_name);
  }
  std::vector<Geblieben> geblieben;
  for (const std::string& name : namen) {
    const std::filesystem::path wo = *echt / name;
    if (!eigen(name)) {
      if (const std::optional<std::string> ziel = atomar_name::zielname(name); ziel && eigen(*ziel))
        entferneAtomarRest(wo);
      continue;
    }
    // Written through a link, a save that died left its file beside where the link leads.
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      entferneAtomarReste(wo);
    if (std::optional<Geblieben> bleibt = eigenesEntfernen(::dirfd(d), name, wo))
      geblieben.push_back(std::move(*bleibt));
  }
  ::closedir(d);
  // Emptied, the store's own folder goes; with anything else in it, or as a mount point, it stays.
  if (!verweis) ::rmdir(echt->c_str());
  return geblieben;
}

}  // namespace plattform
