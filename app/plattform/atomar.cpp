#include "plattform/atomar.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plattform {
namespace {

std::string systemFehler(int nummer) { return g_strerror(nummer); }

std::string zufallsBuchstaben() {
  static constexpr char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char roh[8];
  if (getrandom(roh, sizeof roh, 0) != static_cast<ssize_t>(sizeof roh)) {
    for (unsigned char& b : roh) b = static_cast<unsigned char>(g_random_int());
  }
  std::string text;
  for (unsigned char b : roh) text += zeichen[b % (sizeof zeichen - 1)];
  return text;
}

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

}  // namespace

std::optional<std::string> schreibeAtomar(const std::filesystem::path& gewaehlt, std::string_view inhalt) {
  // A link is written through: its target gets the new content, the link stays.
  std::filesystem::path ziel = gewaehlt;
  std::error_code fs;
  for (int tiefe = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(ziel, fs)); ++tiefe) {
    if (tiefe == 40) return systemFehler(ELOOP);
    const std::filesystem::path verweis = std::filesystem::read_symlink(ziel, fs);
    if (fs) return systemFehler(fs.value());
    ziel = verweis.is_absolute() ? verweis : (ziel.parent_path() / verweis).lexically_normal();
  }
  // Only a regular file is replaced; a device, a FIFO or a folder keeps its place.
  struct stat vorher {};
  if (::stat(ziel.c_str(), &vorher) == 0 && !S_ISREG(vorher.st_mode))
    return systemFehler(S_ISDIR(vorher.st_mode) ? EISDIR : EINVAL);

  const std::filesystem::path ordner = ziel.has_parent_path() ? ziel.parent_path() : ".";
  const std::string name = ziel.filename().string();
  if (name.empty() || name == "." || name == "..") return systemFehler(EISDIR);

  int fd = -1;
  std::filesystem::path temp;
  for (int versuch = 0; versuch < 100 && fd < 0; ++versuch) {
    temp = ordner / ("." + name + "." + zufallsBuchstaben());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return systemFehler(errno);
  }
  if (fd < 0) return systemFehler(EEXIST);

  if (S_ISREG(vorher.st_mode)) ::fchmod(fd, vorher.st_mode & 07777);

  const bool geschrieben = schreibeAlles(fd, inhalt) && ::fsync(fd) == 0;
  const int schreibFehler = errno;
  if (::close(fd) != 0 && geschrieben) {
    const int fehler = errno;
    ::unlink(temp.c_str());
    return systemFehler(fehler);
  }
  if (!geschrieben) {
    ::unlink(temp.c_str());
    return systemFehler(schreibFehler);
  }
  if (::rename(temp.c_str(), ziel.c_str()) != 0) {
    const int fehler = errno;
    ::unlink(temp.c_str());
    return systemFehler(fehler);
  }
  const int ordnerFd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ordnerFd >= 0) {
    ::fsync(ordnerFd);
    ::close(ordnerFd);
  }
  return std::nullopt;
}

}  // namespace plattform
