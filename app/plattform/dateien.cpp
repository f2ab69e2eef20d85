#include "plattform/dateien.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace plattform {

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

bool entferneOrdner(const std::filesystem::path& ordner) {
  std::error_code fehler;
  std::filesystem::remove_all(ordner, fehler);
  return !fehler;
}

}  // namespace plattform
