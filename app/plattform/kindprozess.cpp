#include "plattform/kindprozess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// The process groups of the children running now, for kinderBeenden. Lock-free, so that a signal handler
// may read it; 0 marks a free place. A child that finds no place is still tied to this process's life, only
// its own children are then left to its limit.
constexpr size_t kPlaetze = 256;
std::atomic<pid_t> gruppen[kPlaetze];
std::atomic<int> beendende{0};           // calls of kinderBeenden under way
std::atomic<bool> geschlossen{false};    // the program is ending: no more children
std::atomic<pid_t> eigenerProzess{0};    // the process the places belong to (a fork without exec copies them)
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void einmalEinrichten() {
  static std::once_flag einmal;
  std::call_once(einmal, [] {
    ::signal(SIGPIPE, SIG_IGN);
    eigenerProzess.store(::getpid());
    std::atexit([] { kinderBeenden(); });
  });
}

size_t eintragen(pid_t gruppe) {
  for (size_t i = 0; i < kPlaetze; ++i) {
    pid_t frei = 0;
    if (gruppen[i].compare_exchange_strong(frei, gruppe)) return i;
  }
  return kPlaetze;
}

// Frees the place. The group's id stays valid until the child is reaped, which the caller does only after
// this returned: a kinderBeenden that may have read the id is over by then, so it never signals a group
// whose id was given to another process meanwhile.
void austragen(size_t platz) {
  if (platz >= kPlaetze) return;
  gruppen[platz].store(0);
  while (beendende.load() > 0) ::sched_yield();
}

void allenSenden(int signal) {
  for (auto& g : gruppen) {
    const pid_t p = g.load();
    if (p > 0) ::kill(-p, signal);
  }
}

bool alleFort() {
  for (auto& g : gruppen)
    if (g.load() != 0) return false;
  return true;
}

// One end of a pipe, closed when it goes out of scope.
struct Ende {
  int fd = -1;
  Ende() = default;
  Ende(const Ende&) = delete;
  Ende& operator=(const Ende&) = delete;
  ~Ende() { schliessen(); }
  void schliessen() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool offen() const { return fd >= 0; }
};

bool rohr(Ende& lesen, Ende& schreiben) {
  int r[2];
  if (::pipe2(r, O_CLOEXEC) != 0) return false;
  lesen.fd = r[0];
  schreiben.fd = r[1];
  return true;
}

// The child's environment: this process's, with the given names set.
std::vector<std::string> umgebungFuer(const std::vector<std::pair<std::string, std::string>>& setzen) {
  std::vector<std::string> alle;
  for (char** e = environ; e && *e; ++e) {
    std::string_view eintrag(*e);
    const std::string_view name = eintrag.substr(0, eintrag.find('='));
    const bool ersetzt = std::any_of(setzen.begin(), setzen.end(), [&](const auto& p) { return p.first == name; });
    if (!ersetzt) alle.emplace_back(eintrag);
  }
  for (const auto& [name, wert] : setzen) alle.push_back(name + "=" + wert);
  return alle;
}

// True when the child has ended; it stays a zombie (not reaped), so its process group id cannot be given to
// another process while the group is still being cleaned up.
bool beendet(pid_t kind) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(kind), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == kind;
}

// Reads what is there now (the end is non-blocking) into `ziel` (when there is one); false at end of file or
// on an error.
bool lesenWasDaIst(Ende& e, std::string* ziel, const std::function<void(std::string_view)>* melden) {
  char puffer[16384];
  for (;;) {
    const ssize_t n = ::read(e.fd, puffer, sizeof puffer);
    if (n > 0) {
      if (ziel) ziel->append(puffer, static_cast<size_t>(n));
      if (melden && *melden) (*melden)(std::string_view(puffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    e.schliessen();
    return false;
  }
}

// What the new process needs, prepared before the fork: after it, in the child, only calls that are safe
// between fork and exec in a threaded program.
struct Start {
  static constexpr int kNichts = -1;   // /dev/null
  static constexpr int kGeerbt = -2;   // this process's own descriptor
  const char* programm = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* ordner = nullptr;        // nullptr: this process's
  int ein = kNichts, aus = kNichts, fehler = kNichts;
};

// In the new process: a session of its own (no controlling terminal for an interactive shell to take, and
// one group to stop), tied to the life of the thread that started it, default signal handling, the
// descriptors in place; then the program. Reports a failure's errno through `meldung` and exits.
[[noreturn]] void imKind(const Start& s, pid_t eltern, int meldung) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  ::setsid();
  // If the parent has ended before this line, the signal will never come: give up instead.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != eltern) ::_exit(127);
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

// Starts the child; 0, or the errno of why it could not start (the child is then gone and reaped).
int starten(const Start& s, pid_t& kind) {
  int meldung[2];
  if (::pipe2(meldung, O_CLOEXEC) != 0) return errno;
  // No handler of this process may run in the child before it has reset them all.
  sigset_t alle, vorher;
  sigfillset(&alle);
  ::pthread_sigmask(SIG_SETMASK, &alle, &vorher);
  const pid_t eltern = ::getpid();
  kind = ::fork();
  if (kind == 0) imKind(s, eltern, meldung[1]);
  const int forkFehler = kind < 0 ? errno : 0;
  ::pthread_sigmask(SIG_SETMASK, &vorher, nullptr);
  ::close(meldung[1]);
  if (forkFehler != 0) {
    ::close(meldung[0]);
    return forkFehler;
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
    return fehler;
  }
  return 0;
}

}  // namespace

KindErgebnis kindLaufen(const KindAuftrag& auftrag) {
  einmalEinrichten();
  KindErgebnis ergebnis;
  Ende ausLesen, ausSchreiben, fehlerLesen, fehlerSchreiben, einLesen, einSchreiben;
  const bool mitEingabe = auftrag.eingabe.has_value();
  const bool getrennt = auftrag.fehler == Fehlerausgabe::getrennt;
  if (!rohr(ausLesen, ausSchreiben) || (getrennt && !rohr(fehlerLesen, fehlerSchreiben)) ||
      (mitEingabe && !rohr(einLesen, einSchreiben))) {
    ergebnis.startFehler = errno;
    return ergebnis;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(auftrag.programm.c_str()));
  for (const std::string& a : auftrag.argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> umgebung;
  std::vector<char*> envp;
  if (!auftrag.umgebung.empty()) {
    umgebung = umgebungFuer(auftrag.umgebung);
    for (std::string& e : umgebung) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  Start start;
  start.programm = auftrag.programm.c_str();
  start.argv = argv.data();
  start.envp = envp.empty() ? environ : envp.data();
  start.ordner = auftrag.ordner.empty() ? nullptr : auftrag.ordner.c_str();
  start.ein = mitEingabe ? einLesen.fd : (auftrag.eingabeGeerbt ? Start::kGeerbt : Start::kNichts);
  start.aus = ausSchreiben.fd;
  start.fehler = auftrag.fehler == Fehlerausgabe::verwerfen  ? Start::kNichts
                 : auftrag.fehler == Fehlerausgabe::mitlesen ? ausSchreiben.fd
                                                              : fehlerSchreiben.fd;

  if (geschlossen.load()) {
    ergebnis.beendet = true;
    return ergebnis;
  }
  pid_t kind = -1;
  const int startFehler = starten(start, kind);
  ausSchreiben.schliessen();
  fehlerSchreiben.schliessen();
  einLesen.schliessen();
  if (startFehler != 0) {
    ergebnis.startFehler = startFehler;
    return ergebnis;
  }
  ergebnis.gestartet = true;
  // Entered before the check, so that a kinderBeenden running now either sees the group or is seen here.
  const size_t platz = eintragen(kind);
  if (geschlossen.load()) ::kill(-kind, SIGKILL);

  const Uhr::time_point ende = Uhr::now() + auftrag.grenze;
  size_t geschrieben = 0;
  ::fcntl(ausLesen.fd, F_SETFL, O_NONBLOCK);
  if (fehlerLesen.offen()) ::fcntl(fehlerLesen.fd, F_SETFL, O_NONBLOCK);
  if (mitEingabe) {
    ::fcntl(einSchreiben.fd, F_SETFL, O_NONBLOCK);
    if (auftrag.eingabe->empty()) einSchreiben.schliessen();
  }
  std::string* const ausgabeZiel = auftrag.ausgabeSammeln ? &ergebnis.ausgabe : nullptr;
  bool kindEnde = false;
  for (;;) {
    if (!kindEnde) kindEnde = beendet(kind);
    if (kindEnde && !auftrag.bisAusgabeZu) {
      // What the child left in the pipes; a grandchild that holds them is not waited for.
      for (Ende* e : {&ausLesen, &fehlerLesen}) {
        if (!e->offen()) continue;
        lesenWasDaIst(*e, e == &ausLesen ? ausgabeZiel : &ergebnis.fehlerausgabe,
                      e == &ausLesen ? &auftrag.beiAusgabe : nullptr);
      }
      break;
    }
    if (kindEnde && !ausLesen.offen() && !fehlerLesen.offen()) break;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now()).count();
    if (rest <= 0) {
      ergebnis.zeitUeberschritten = true;
      break;
    }
    pollfd p[3];
    Ende* zu[3];
    nfds_t n = 0;
    for (Ende* e : {&ausLesen, &fehlerLesen}) {
      if (e->offen()) {
        p[n] = {e->fd, POLLIN, 0};
        zu[n++] = e;
      }
    }
    if (einSchreiben.offen()) {
      p[n] = {einSchreiben.fd, POLLOUT, 0};
      zu[n++] = &einSchreiben;
    }
    // Short waits: the child's exit is noticed by asking, not by a signal.
    const int warte = static_cast<int>(std::min<long long>(rest, kindEnde ? 50 : 20));
    if (n == 0) {
      ::usleep(static_cast<useconds_t>(warte) * 1000);
      continue;
    }
    const int r = ::poll(p, n, warte);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (p[i].revents == 0) continue;
      if (zu[i] == &einSchreiben) {
        if (p[i].revents & (POLLERR | POLLHUP)) {
          einSchreiben.schliessen();  // the child stopped reading: the rest of the input is dropped
          continue;
        }
        const std::string& text = *auftrag.eingabe;
        const ssize_t w = ::write(einSchreiben.fd, text.data() + geschrieben,
                                  std::min<size_t>(text.size() - geschrieben, 65536));
        if (w > 0) geschrieben += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || geschrieben == text.size()) einSchreiben.schliessen();
        continue;
      }
      const bool aus = zu[i] == &ausLesen;
      lesenWasDaIst(*zu[i], aus ? ausgabeZiel : &ergebnis.fehlerausgabe, aus ? &auftrag.beiAusgabe : nullptr);
    }
  }
  einSchreiben.schliessen();
  ausLesen.schliessen();
  fehlerLesen.schliessen();

  if (ergebnis.zeitUeberschritten && auftrag.nachfrist.count() > 0) {
    ::kill(-kind, SIGTERM);
    const Uhr::time_point frist = Uhr::now() + auftrag.nachfrist;
    while (!beendet(kind) && Uhr::now() < frist) ::usleep(10000);
  }
  // Whatever is left of the group goes now: the child past its limit, a grandchild that ignored SIGTERM or
  // outlived its parent. The child is still unreaped here, so the group id is still its own.
  ::kill(-kind, SIGKILL);
  austragen(platz);
  int roh = 0;
  while (::waitpid(kind, &roh, 0) < 0 && errno == EINTR) {
  }
  ergebnis.status = statusVon(roh);
  ergebnis.beendet = !ergebnis.zeitUeberschritten && WIFSIGNALED(roh) && geschlossen.load();
  return ergebnis;
}

void kinderBeenden() {
  if (eigenerProzess.load() != ::getpid()) return;  // nothing started here, or a copy made by fork
  geschlossen.store(true);
  ++beendende;
  allenSenden(SIGTERM);
  // Each caller of kindLaufen frees its place once its child has ended and the group is killed.
  timespec jetzt{}, ende{};
  ::clock_gettime(CLOCK_MONOTONIC, &ende);
  ende.tv_nsec += 500'000'000;
  if (ende.tv_nsec >= 1'000'000'000) {
    ende.tv_nsec -= 1'000'000'000;
    ++ende.tv_sec;
  }
  for (;;) {
    if (alleFort()) break;
    ::clock_gettime(CLOCK_MONOTONIC, &jetzt);
    if (jetzt.tv_sec > ende.tv_sec || (jetzt.tv_sec == ende.tv_sec && jetzt.tv_nsec >= ende.tv_nsec)) break;
    const timespec kurz{0, 5'000'000};
    ::nanosleep(&kurz, nullptr);
  }
  allenSenden(SIGKILL);
  --beendende;
}

KindLauf kindAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                        std::chrono::milliseconds grenze, Fehlerausgabe fehler, const std::string& ordner) {
  KindAuftrag auftrag;
  auftrag.programm = programm;
  auftrag.argumente = argumente;
  auftrag.ordner = ordner;
  auftrag.fehler = fehler;
  auftrag.grenze = grenze;
  auftrag.nachfrist = std::chrono::milliseconds(0);
  auftrag.bisAusgabeZu = false;
  const KindErgebnis e = kindLaufen(auftrag);
  KindLauf lauf;
  lauf.gestartet = e.gestartet;
  if (!e.gestartet) {
    lauf.ausgabe = std::system_category().message(e.startFehler);
    return lauf;
  }
  lauf.zeitUeberschritten = e.zeitUeberschritten;
  lauf.status = e.zeitUeberschritten ? -9 : e.status;
  lauf.ausgabe = gueltigesUtf8(e.ausgabe);
  return lauf;
}

}  // namespace plattform
