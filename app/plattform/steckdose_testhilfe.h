// Test helper: a socket file at a path of any length, as a program that listened there and ended leaves it.
// A socket's address holds at most 107 bytes, less than a path in a long $TMPDIR may take, so the socket is
// bound by its name alone in a child that goes into its folder: the test's own working folder stays.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace plattform::testhilfe {

// Binds a socket at `pfad` and closes it, which leaves the socket file; answers whether it is there.
inline bool steckdose(const std::filesystem::path& pfad) {
  const std::string name = pfad.filename().string();
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof adresse.sun_path) return false;
  std::memcpy(adresse.sun_path, name.c_str(), name.size() + 1);
  const std::filesystem::path ordner = pfad.has_parent_path() ? pfad.parent_path() : ".";
  const int ordnerFd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ordnerFd < 0) return false;
  const pid_t kind = ::fork();
  if (kind == 0) {
    // Calls safe after a fork only: the test may run threads.
    const int s = ::fchdir(ordnerFd) == 0 ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    ::_exit(s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0 ? 0 : 1);
  }
  ::close(ordnerFd);
  if (kind < 0) return false;
  int status = 0;
  pid_t ende;
  while ((ende = ::waitpid(kind, &status, 0)) < 0 && errno == EINTR) {
  }
  return ende == kind && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plattform::testhilfe
