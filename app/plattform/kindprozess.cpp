#include "plattform/kindprozess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void sigpipeIgnorieren() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { ::signal(SIGPIPE, SIG_IGN); });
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

}  // namespace

KindErgebnis kindLaufen(const KindAuftrag& auftrag) {
  sigpipeIgnorieren();
  KindErgebnis ergebnis;
  Ende ausLesen, ausSchreiben, fehlerLesen, fehlerSchreiben, einLesen, einSchreiben;
  const bool mitEingabe = auftrag.eingabe.has_value();
  const bool getrennt = auftrag.fehler == Fehlerausgabe::getrennt;
  if (!rohr(ausLesen, ausSchreiben) || (getrennt && !rohr(fehlerLesen, fehlerSchreiben)) ||
      (mitEingabe && !rohr(einLesen, einSchreiben))) {
    ergebnis.startFehler = errno;
    return ergebnis;
  }

  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  if (mitEingabe) {
    posix_spawn_file_actions_adddup2(&aktionen, einLesen.fd, 0);
  } else if (!auftrag.eingabeGeerbt) {
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&aktionen, ausSchreiben.fd, 1);
  switch (auftrag.fehler) {
    case Fehlerausgabe::verwerfen:
      posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
      break;
    case Fehlerausgabe::mitlesen:
      posix_spawn_file_actions_adddup2(&aktionen, ausSchreiben.fd, 2);
      break;
    case Fehlerausgabe::getrennt:
      posix_spawn_file_actions_adddup2(&aktionen, fehlerSchreiben.fd, 2);
      break;
  }
  if (!auftrag.ordner.empty()) posix_spawn_file_actions_addchdir_np(&aktionen, auftrag.ordner.c_str());
  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  // A session of its own: no controlling terminal for an interactive shell to take, and one group to stop.
  // Signal mask and dispositions start clean (SIGPIPE ignored here is default again there).
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t leer, alle;
  sigemptyset(&leer);
  sigfillset(&alle);
  posix_spawnattr_setsigmask(&attribute, &leer);
  posix_spawnattr_setsigdefault(&attribute, &alle);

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

  pid_t kind = -1;
  const int start = ::posix_spawn(&kind, auftrag.programm.c_str(), &aktionen, &attribute, argv.data(),
                                  envp.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attribute);
  ausSchreiben.schliessen();
  fehlerSchreiben.schliessen();
  einLesen.schliessen();
  if (start != 0) {
    ergebnis.startFehler = start;
    return ergebnis;
  }
  ergebnis.gestartet = true;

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
  int roh = 0;
  while (::waitpid(kind, &roh, 0) < 0 && errno == EINTR) {
  }
  ergebnis.status = statusVon(roh);
  return ergebnis;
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
