#include "plattform/kindwaechter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace plattform::kindwaechter {
namespace {

// In the child, started by the guard: a session of its own (no controlling terminal for an interactive
// shell to take, and one group to signal), tied to the guard's life, default signal handling, the
// descriptors in place; then the program. Reports a failure's errno through `meldung` and exits.
[[noreturn]] void imKind(const Start& s, pid_t waechter, int meldung) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  ::setsid();
  // If the guard has ended before this line, the signal will never come: give up instead.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != waechter) ::_exit(127);
  int fehler = 0;
  const int ziele[3] = {s.ein, s.aus, s.fehler};
  int quellen[3] = {Start::kGeerbt, Start::kGeerbt, Start::kGeerbt};
  // Copies above 2 first, so that no descriptor is overwritten before it is copied.
  for (int i = 0; i < 3 && fehler == 0; ++i) {
    if (ziele[i] == Start::kGeerbt) continue;
    int fd = ziele[i];
    if (fd == Start::kNichts) {
      fd = ::open("/dev/null", (i == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (fd < 0) fehler = errno;
    }
    if (fehler == 0 && (quellen[i] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) fehler = errno;
  }
  for (int i = 0; i < 3 && fehler == 0; ++i) {
    if (quellen[i] != Start::kGeerbt && ::dup2(quellen[i], i) < 0) fehler = errno;
  }
  if (fehler == 0 && s.ordner && ::chdir(s.ordner) != 0) fehler = errno;
  if (fehler == 0) {
    sigset_t leer;
    sigemptyset(&leer);
    ::sigprocmask(SIG_SETMASK, &leer, nullptr);
    ::execve(s.programm, s.argv, s.envp);
    fehler = errno;
  }
  while (::write(meldung, &fehler, sizeof fehler) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

void melden(int bericht, Meldung::Art art, int wert) {
  const Meldung m{art, wert};
  while (::write(bericht, &m, sizeof m) < 0 && errno == EINTR) {
  }
}

// Closes the descriptors from `von` to `bis`.
void schliessen(unsigned von, unsigned bis) {
  if (::close_range(von, bis, 0) == 0) return;
  // Without close_range (kernels before 5.9): one by one, up to the limit of open files.
  rlimit grenze{};
  const unsigned ende =
      ::getrlimit(RLIMIT_NOFILE, &grenze) == 0 && grenze.rlim_cur < (1u << 20) ? static_cast<unsigned>(grenze.rlim_cur)
                                                                                : (1u << 20);
  for (unsigned fd = von; fd <= bis && fd < ende; ++fd) ::close(static_cast<int>(fd));
}

// Closes every descriptor but the ones in `behalten` (negative numbers stand for none): the fork left
// copies of all of the program's descriptors here, and another run's pipe held by this process would keep
// that run waiting.
void alleSchliessenAusser(int* behalten, int anzahl) {
  for (int i = 1; i < anzahl; ++i)
    for (int j = i; j > 0 && behalten[j - 1] > behalten[j]; --j) {
      const int t = behalten[j];
      behalten[j] = behalten[j - 1];
      behalten[j - 1] = t;
    }
  unsigned von = 0;
  for (int i = 0; i < anzahl; ++i) {
    if (behalten[i] < 0) continue;
    const auto fd = static_cast<unsigned>(behalten[i]);
    if (fd > von) schliessen(von, fd - 1);
    if (fd + 1 > von) von = fd + 1;
  }
  schliessen(von, ~0u);
}

int64_t jetztMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Decimal digits of a positive number at `ziel`; answers the end.
char* zahlSchreiben(char* ziel, unsigned long zahl) {
  char ziffern[24];
  int n = 0;
  do {
    ziffern[n++] = static_cast<char>('0' + zahl % 10);
    zahl /= 10;
  } while (zahl > 0);
  while (n > 0) *ziel++ = ziffern[--n];
  return ziel;
}

// The parent of process `pid` (from /proc/<pid>/stat), or -1.
pid_t elternVon(pid_t pid) {
  char pfad[32] = "/proc/";
  char* ende = zahlSchreiben(pfad + 6, static_cast<unsigned long>(pid));
  const char rest[] = "/stat";
  for (const char c : rest) *ende++ = c;
  const int fd = ::open(pfad, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[1024];
  ssize_t n;
  while ((n = ::read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n <= 0) return -1;
  // "pid (name) state ppid ...": the name may hold anything, so the last ')' ends it.
  ssize_t i = n - 1;
  while (i >= 0 && text[i] != ')') --i;
  if (i < 0) return -1;
  i += 2;                                        // the state
  while (i < n && text[i] != ' ') ++i;
  ++i;
  long eltern = 0;
  bool ziffer = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    eltern = eltern * 10 + (text[i] - '0');
    ziffer = true;
  }
  return ziffer ? static_cast<pid_t>(eltern) : -1;
}

// The processes below the guard, found through /proc by their parents. Its memory is mapped on first use
// (pages are only taken as they are touched).
class Baum {
 public:
  // Sends `signal` to every process below the guard; answers how many got it. A process is signalled
  // through a pidfd after its parent was seen once more to be one of the tree: a number that has meanwhile
  // gone to another process is never signalled.
  int senden(int signal) {
    if (!sammeln()) return 0;
    int gesendet = 0;
    for (size_t i = 1; i < anzahl_; ++i) {
      const pid_t pid = liste_[i];
      const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      if (pidfd < 0 && errno != ENOSYS) continue;  // gone
      const pid_t eltern = elternVon(pid);
      if (eltern > 0 && drin(eltern)) {
        const long r = pidfd >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) : ::kill(pid, signal);
        if (r == 0) ++gesendet;
      }
      if (pidfd >= 0) ::close(pidfd);
    }
    return gesendet;
  }

 private:
  static constexpr size_t kPids = size_t{1} << 22;  // the kernel's largest pid_max

  bool drin(pid_t pid) const {
    const auto p = static_cast<size_t>(pid);
    return p < kPids && (bits_[p / 8] >> (p % 8)) & 1;
  }
  void dazu(pid_t pid) {
    const auto p = static_cast<size_t>(pid);
    bits_[p / 8] = static_cast<uint8_t>(bits_[p / 8] | (1u << (p % 8)));
    liste_[anzahl_++] = pid;
  }

  // Gathers the guard and everything below it into the list, the guard first; false when /proc is not
  // there to read.
  bool sammeln() {
    if (!bits_) {
      void* b = ::mmap(nullptr, kPids / 8 + kPids * sizeof(pid_t), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (b == MAP_FAILED) return false;
      bits_ = static_cast<uint8_t*>(b);
      liste_ = reinterpret_cast<pid_t*>(bits_ + kPids / 8);
    }
    for (size_t i = 0; i < anzahl_; ++i) {
      const auto p = static_cast<size_t>(liste_[i]);
      bits_[p / 8] = 0;
    }
    anzahl_ = 0;
    const pid_t selbst = ::getpid();
    dazu(selbst);
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    // A child listed before its parent is found on the next pass; a pass that finds nothing new ends it.
    for (bool neu = true; neu;) {
      neu = false;
      ::lseek(proc, 0, SEEK_SET);
      alignas(8) char puffer[8192];
      ssize_t n;
      while ((n = ::getdents64(proc, puffer, sizeof puffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const dirent64*>(puffer + at);
          at += e->d_reclen;
          long pid = 0;
          const char* c = e->d_name;
          for (; *c >= '0' && *c <= '9' && pid < static_cast<long>(kPids); ++c) pid = pid * 10 + (*c - '0');
          if (*c != '\0' || pid <= 0 || pid >= static_cast<long>(kPids) || drin(static_cast<pid_t>(pid))) continue;
          const pid_t eltern = elternVon(static_cast<pid_t>(pid));
          if (eltern > 0 && drin(eltern)) {
            dazu(static_cast<pid_t>(pid));
            neu = true;
          }
        }
      }
    }
    ::close(proc);
    return true;
  }

  uint8_t* bits_ = nullptr;  // one bit per pid: in the list
  pid_t* liste_ = nullptr;
  size_t anzahl_ = 0;
};

struct Waechter {
  int bericht = -1;
  pid_t kind = -1;
  bool kindGeerntet = false;
  Baum baum;

  // Reaps every child that has ended (the child, and processes of the tree whose parents died before
  // them: they came to the guard); answers whether any child is left.
  bool ernten() {
    for (;;) {
      int roh = 0;
      const pid_t p = ::waitpid(-1, &roh, WNOHANG);
      if (p > 0) {
        if (p == kind) {
          kindGeerntet = true;
          melden(bericht, Meldung::kindEnde, roh);
        }
        continue;
      }
      if (p == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  // Kills everything below the guard and reaps it, until no process is left below it (whatever forks
  // meanwhile comes to the guard when its parent dies, and goes on the next round), for 5 s at most.
  void allesBeenden() {
    // The child's group first, while its number is surely the child's (it is not reaped yet).
    if (!kindGeerntet) ::kill(-kind, SIGKILL);
    const int64_t frist = jetztMs() + 5000;
    sigset_t kindSignal;
    sigemptyset(&kindSignal);
    sigaddset(&kindSignal, SIGCHLD);
    while (ernten() && jetztMs() < frist) {
      baum.senden(SIGKILL);
      if (!ernten()) break;
      const timespec kurz{0, 10'000'000};
      ::sigtimedwait(&kindSignal, nullptr, &kurz);
    }
    if (!kindGeerntet) melden(bericht, Meldung::kindEnde, SIGKILL);  // as if killed: it could not be reaped
  }
};

}  // namespace

void waechterLaufen(const Start& s, pid_t eltern, int bericht) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  // A session of its own: no signal of the program's terminal reaches it.
  ::setsid();
  // Orphans below it come to it, not to init; the end of the thread that started it ends its tree.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ::prctl(PR_SET_PDEATHSIG, kHart) != 0 || ::getppid() != eltern)
    ::_exit(127);
  // Its own name in process lists, not the program's (of which it is a copy).
  ::prctl(PR_SET_NAME, "ph-kindwaechter");
  if (bericht <= 2) bericht = ::fcntl(bericht, F_DUPFD_CLOEXEC, 3);
  int behalten[] = {0, 1, 2, s.ein, s.aus, s.fehler, bericht};
  alleSchliessenAusser(behalten, sizeof behalten / sizeof behalten[0]);

  int meldung[2];
  if (::pipe2(meldung, O_CLOEXEC) != 0) {
    melden(bericht, Meldung::startFehler, errno);
    ::_exit(0);
  }
  const pid_t selbst = ::getpid();
  const pid_t kind = ::fork();
  if (kind == 0) imKind(s, selbst, meldung[1]);
  const int forkFehler = kind < 0 ? errno : 0;
  ::close(meldung[1]);
  // The child's ends are the child's alone now: its pipes close when it (and what it started) has ended.
  for (const int fd : {s.ein, s.aus, s.fehler})
    if (fd > 2) ::close(fd);
  const int nichts = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2 && nichts >= 0; ++fd) ::dup2(nichts, fd);
  if (nichts > 2) ::close(nichts);
  if (forkFehler != 0) {
    melden(bericht, Meldung::startFehler, forkFehler);
    ::_exit(0);
  }
  // The pipe closes at the exec (close-on-exec) or carries the reason it failed.
  int fehler = 0;
  ssize_t n;
  while ((n = ::read(meldung[0], &fehler, sizeof fehler)) < 0 && errno == EINTR) {
  }
  ::close(meldung[0]);
  if (n == static_cast<ssize_t>(sizeof fehler)) {
    while (::waitpid(kind, nullptr, 0) < 0 && errno == EINTR) {
    }
    melden(bericht, Meldung::startFehler, fehler);
    ::_exit(0);
  }
  melden(bericht, Meldung::gestartet, kind);

  Waechter w;
  w.bericht = bericht;
  w.kind = kind;
  sigset_t menge;
  sigemptyset(&menge);
  for (const int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT, kHart}) sigaddset(&menge, sig);
  for (;;) {
    const int sig = ::sigwaitinfo(&menge, nullptr);
    if (sig == SIGCHLD) {
      w.ernten();
    } else if (sig == kHart) {
      break;
    } else if (sig > 0) {
      w.baum.senden(SIGTERM);
    }
  }
  w.allesBeenden();
  ::_exit(0);
}

}  // namespace plattform::kindwaechter
