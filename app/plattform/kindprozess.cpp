#include "plattform/kindprozess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "plattform/utf8.h"

extern char** environ;

namespace plattform {
namespace {

using Uhr = std::chrono::steady_clock;

int statusVon(int roh) {
  if (WIFEXITED(roh)) return WEXITSTATUS(roh);
  if (WIFSIGNALED(roh)) return -WTERMSIG(roh);
  return -1;
}

}  // namespace

KindLauf kindAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                        std::chrono::milliseconds grenze, Fehlerausgabe fehler, const std::string& ordner) {
  KindLauf lauf;
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) {
    lauf.ausgabe = std::system_category().message(errno);
    return lauf;
  }
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  if (fehler == Fehlerausgabe::mitlesen) {
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!ordner.empty()) posix_spawn_file_actions_addchdir_np(&aktionen, ordner.c_str());
  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  // A session of its own: no controlling terminal for an interactive shell to take, and one group to kill.
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t leer, alle;
  sigemptyset(&leer);
  sigfillset(&alle);
  posix_spawnattr_setsigmask(&attribute, &leer);
  posix_spawnattr_setsigdefault(&attribute, &alle);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programm.c_str()));
  for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t kind = -1;
  const int start = ::posix_spawn(&kind, programm.c_str(), &aktionen, &attribute, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attribute);
  ::close(rohr[1]);
  if (start != 0) {
    ::close(rohr[0]);
    lauf.ausgabe = std::system_category().message(start);
    return lauf;
  }
  lauf.gestartet = true;

  const Uhr::time_point ende = Uhr::now() + grenze;
  std::string bytes;
  char puffer[16384];
  int roh = 0;
  bool beendet = false;
  bool offen = true;
  // Reads until the pipe closes and the child has ended. A child that ended while something it started
  // still holds the pipe gives what is there now; the limit ends everything else.
  while (!beendet || offen) {
    if (!beendet) {
      const pid_t r = ::waitpid(kind, &roh, WNOHANG);
      beendet = r == kind || (r < 0 && errno != EINTR);
      if (beendet) ::fcntl(rohr[0], F_SETFL, O_NONBLOCK);
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now()).count();
    if (rest <= 0) break;
    if (!offen) {
      ::usleep(10000);
      continue;
    }
    pollfd p{rohr[0], POLLIN, 0};
    const int r = ::poll(&p, 1, beendet ? 0 : static_cast<int>(std::min<long long>(rest, 50)));
    if (r < 0 && errno != EINTR) break;
    if (r == 0 && beendet) break;
    if (r <= 0) continue;
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (beendet) break;
      continue;
    }
    if (n <= 0) {
      offen = false;
    } else {
      bytes.append(puffer, static_cast<size_t>(n));
    }
  }
  ::close(rohr[0]);

  if (beendet) {
    lauf.status = statusVon(roh);
  } else {
    // Past the limit: the child and whatever it started go at once.
    ::kill(-kind, SIGKILL);
    ::kill(kind, SIGKILL);
    while (::waitpid(kind, &roh, 0) < 0 && errno == EINTR) {
    }
    lauf.zeitUeberschritten = true;
    lauf.status = -9;
  }
  lauf.ausgabe = gueltigesUtf8(bytes);
  return lauf;
}

}  // namespace plattform
