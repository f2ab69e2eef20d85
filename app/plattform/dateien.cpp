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
#include "plattform/fehlergrund.h"

namespace plattform {

namespace {

// Folders nested deeper than this are not entered: each level holds a descriptor open while it is emptied,
// and a store's folder holds files, not trees.
constexpr int kTiefe = 128;

// What emptying a folder did: how many entries went (with those of the folders inside), and what stayed.
struct Stand {
  size_t weg = 0;
  std::vector<Geblieben> geblieben;
};

// Whether what stayed of a folder is better named by the folder: two or more entries, none went, one cause.
bool alsGanzes(const Stand& s) {
  if (s.weg != 0 || s.geblieben.size() < 2) return false;
  return std::all_of(s.geblieben.begin(), s.geblieben.end(),
                     [&](const Geblieben& g) { return g.grund == s.geblieben.front().grund; });
}

Stand leeren(int fd, const std::filesystem::path& pfad, int tiefe);

// Removes the entry `name` of the folder open as `fd` (at `pfad`) into `stand`; a folder with its entries.
// Nothing is followed: a link goes as a link, and a folder is entered only if it still is one.
void entfernen(int fd, const std::filesystem::path& pfad, const std::string& name, int tiefe, Stand& stand) {
  const std::filesystem::path wo = pfad / name;
  struct stat st {};
  if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) stand.geblieben.push_back({wo, fehlerGrund(errno)});
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) {
      ++stand.weg;
    } else {
      stand.geblieben.push_back({wo, fehlerGrund(errno)});
    }
    return;
  }
  const int kind = tiefe < kTiefe ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (kind < 0) {
    // Not to be read (or too deep): it goes only when it is empty.
    const std::string grund = tiefe < kTiefe ? fehlerGrund(errno) : "zu tief verschachtelt";
    if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
      ++stand.weg;
    } else {
      stand.geblieben.push_back({wo, grund});
    }
    return;
  }
  Stand innen = leeren(kind, wo, tiefe + 1);
  if (innen.geblieben.empty()) {
    if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
      ++innen.weg;
    } else {
      innen.geblieben.push_back({wo, fehlerGrund(errno)});
    }
  } else if (alsGanzes(innen)) {
    innen.geblieben = {{wo, innen.geblieben.front().grund, true}};
  }
  stand.weg += innen.weg;
  stand.geblieben.insert(stand.geblieben.end(), innen.geblieben.begin(), innen.geblieben.end());
}

// Removes every entry of the folder open as `fd` (at `pfad`, `tiefe` levels below the one removed) and
// closes `fd`.
Stand leeren(int fd, const std::filesystem::path& pfad, int tiefe) {
  Stand stand;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    stand.geblieben.push_back({pfad, fehlerGrund(errno)});
    ::close(fd);
    return stand;
  }
  // All names first: a listing that changes while it is read may skip entries.
  std::vector<std::string> namen;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    namen.emplace_back(e->d_name);
  }
  for (const std::string& name : namen) entfernen(::dirfd(d), pfad, name, tiefe, stand);
  ::closedir(d);
  return stand;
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

bool kopiereDatei(const std::filesystem::path& quelle, const std::filesystem::path& ziel) {
  std::error_code fehler;
  std::filesystem::remove(ziel, fehler);
  return std::filesystem::copy_file(quelle, ziel, fehler) && !fehler;
}

bool entferneDatei(const std::filesystem::path& datei) { return ::unlink(datei.c_str()) == 0; }

std::vector<Geblieben> entferneOrdnerMitGrund(const std::filesystem::path& ordner) {
  struct stat st {};
  if (::lstat(ordner.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return {{ordner, fehlerGrund(errno)}};
  }
  const bool verweis = S_ISLNK(st.st_mode);
  int fehler = 0;
  const std::optional<std::filesystem::path> echt = atomar_name::aufloesen(ordner, fehler);
  if (!echt) return {{ordner, fehlerGrund(fehler)}};
  if (::lstat(echt->c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return {{*echt, fehlerGrund(errno)}};
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(ordner.c_str()) == 0 || errno == ENOENT) return {};
    return {{ordner, fehlerGrund(errno)}};
  }
  const int fd = ::open(echt->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int offen = errno;
    if (!verweis && (::rmdir(echt->c_str()) == 0 || errno == ENOENT)) return {};
    return {{*echt, fehlerGrund(offen)}};
  }
  Stand stand = leeren(fd, *echt, 1);
  if (alsGanzes(stand)) return {{*echt, stand.geblieben.front().grund, true}};
  // A linked folder stays with its link; the folder itself goes.
  if (!verweis && stand.geblieben.empty() && ::rmdir(echt->c_str()) != 0 && errno != ENOENT)
    stand.geblieben.push_back({*echt, fehlerGrund(errno)});
  return stand.geblieben;
}

bool entferneOrdner(const std::filesystem::path& ordner) { return entferneOrdnerMitGrund(ordner).empty(); }

}  // namespace plattform
