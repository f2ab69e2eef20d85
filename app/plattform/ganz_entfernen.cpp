#include "plattform/ganz_entfernen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "plattform/fehlergrund.h"

namespace plattform {

namespace {

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// The names in the folder open at `ordner`.
std::vector<std::string> namen(int ordner) {
  std::vector<std::string> alle;
  const int kopie = ::openat(ordner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (kopie < 0) return alle;
  DIR* d = ::fdopendir(kopie);
  if (d == nullptr) {
    ::close(kopie);
    return alle;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") alle.push_back(name);
  }
  ::closedir(d);
  return alle;
}

// The folder `name` in the folder open at `oben`, open for reading, and opened to its owner (read, write,
// search) where the child took that away; -1 where no folder is there (a link, a file) or it cannot be opened.
int oeffnen(int oben, const std::string& name) {
  // Pinned first without any permission: what is opened and changed below is this folder, whatever comes
  // to stand at its name meanwhile.
  Fd fest(::openat(oben, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fest.fd < 0) return -1;
  struct stat st {};
  if (::fstat(fest.fd, &st) != 0) return -1;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) {
    // fchmod does not take a descriptor opened with O_PATH; its entry in /proc is the folder itself.
    const std::string selbst = "/proc/self/fd/" + std::to_string(fest.fd);
    ::chmod(selbst.c_str(), (st.st_mode & 07777) | S_IRWXU);
  }
  return ::openat(fest.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Removes the entry `name` of the folder open at `oben`, a folder with everything in it; errno is set when it
// stays.
bool eintragEntfernen(int oben, const std::string& name) {
  if (::unlinkat(oben, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  {
    Fd ordner(oeffnen(oben, name));
    if (ordner.fd < 0) {
      // No folder at the name any more: what stands there now goes as it is.
      if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(oben, name.c_str(), 0) == 0 || errno == ENOENT;
      return errno == ENOENT;
    }
    for (const std::string& n : namen(ordner.fd)) eintragEntfernen(ordner.fd, n);
  }
  return ::unlinkat(oben, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

std::optional<std::string> ganzEntfernen(const std::filesystem::path& ordner) {
  const std::filesystem::path oben = ordner.has_parent_path() ? ordner.parent_path() : ".";
  Fd obenFd(::open(oben.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (obenFd.fd < 0) return errno == ENOENT ? std::nullopt : std::optional<std::string>(fehlerGrund(errno));
  const std::string name = ordner.filename().string();
  // A child that is still writing (or an entry that went meanwhile) may need another round; a few at most.
  constexpr int kRunden = 8;
  int nummer = 0;
  for (int runde = 0; runde < kRunden; ++runde) {
    if (eintragEntfernen(obenFd.fd, name)) return std::nullopt;
    nummer = errno;
  }
  return fehlerGrund(nummer);
}

}  // namespace plattform
