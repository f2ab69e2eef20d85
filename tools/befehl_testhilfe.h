// Test helper of the command-line programs: runs a command line as a user's shell would and gathers what
// it printed on standard output; a folder of a test's own. Tests only.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "plattform/temporaerer_ordner_testhilfe.h"

struct Ergebnis {
  int status;  // the exit status; -1 when no shell started or the command did not exit normally
  std::string aus;
};

// Runs `befehl` through /bin/sh and waits for its end.
inline Ergebnis starte(const std::string& befehl) {
  Ergebnis e{-1, {}};
  FILE* p = popen(befehl.c_str(), "r");
  if (p == nullptr) return e;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) e.aus.append(puffer, n);
  const int rc = pclose(p);
  e.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return e;
}

// Statuses of starteHoechstens beside the exit status.
inline constexpr int kAngehalten = -2;  // ended by the test once its output held what it waited for
inline constexpr int kZuLange = -3;     // still running when the time was up, then ended

// Runs `befehl` through /bin/sh in a process group of its own and waits at most `frist`: for its end, or,
// when `bis` is given, until its standard output holds `bis`. A command still running then is ended with
// its whole group (SIGKILL), so a hanging program fails the test instead of stopping it.
inline Ergebnis starteHoechstens(const std::string& befehl, std::chrono::milliseconds frist,
                                 const std::string& bis = "") {
  Ergebnis e{-1, {}};
  int rohr[2];
  if (::pipe(rohr) != 0) return e;
  const pid_t kind = ::fork();
  if (kind < 0) {
    ::close(rohr[0]);
    ::close(rohr[1]);
    return e;
  }
  if (kind == 0) {
    ::setpgid(0, 0);
    ::dup2(rohr[1], 1);
    ::close(rohr[0]);
    ::close(rohr[1]);
    ::execl("/bin/sh", "sh", "-c", befehl.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(kind, kind);
  ::close(rohr[1]);
  const auto ende = std::chrono::steady_clock::now() + frist;
  int grund = 0;
  char puffer[4096];
  while (grund == 0) {
    if (!bis.empty() && e.aus.find(bis) != std::string::npos) {
      grund = kAngehalten;
      break;
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) {
      grund = kZuLange;
      break;
    }
    pollfd bereit{rohr[0], POLLIN, 0};
    if (::poll(&bereit, 1, static_cast<int>(std::min<long long>(rest.count(), 60000))) <= 0) continue;
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n > 0) e.aus.append(puffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(rohr[0]);
  if (grund != 0) ::kill(-kind, SIGKILL);
  int rc = 0;
  if (::waitpid(kind, &rc, 0) != kind) return e;
  e.status = grund != 0 ? grund : (WIFEXITED(rc) ? WEXITSTATUS(rc) : -1);
  return e;
}

// A fresh folder of the test's own in the temporary folder (TMPDIR), removed with everything in it when
// the object goes, also what the test took rights away from; no path when none could be made.
class EigenerOrdner {
 public:
  explicit EigenerOrdner(const std::string& name) {
    std::string muster = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
    if (::mkdtemp(muster.data()) != nullptr) pfad_ = muster;
  }
  ~EigenerOrdner() {
    if (!pfad_.empty()) plattform::testhilfe::wegraeumen(pfad_);
  }
  EigenerOrdner(const EigenerOrdner&) = delete;
  EigenerOrdner& operator=(const EigenerOrdner&) = delete;

  bool da() const { return !pfad_.empty(); }
  const std::filesystem::path& pfad() const { return pfad_; }
  std::string text() const { return pfad_.string(); }

 private:
  std::filesystem::path pfad_;
};
