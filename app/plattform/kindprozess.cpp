#include "plattform/kindprozess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "plattform/fehlergrund.h"
#include "plattform/kind_halt.h"
#include "plattform/kindwaechter.h"
#include "plattform/umgebung_voll.h"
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

// The guards of the children running now, for kinderBeenden. Lock-free, so that a signal handler may read
// it; 0 marks a free place. A child whose guard finds no place is still tied to this process's life, only
// its own tree is then left to its limit.
constexpr size_t kPlaetze = 256;
std::atomic<pid_t> waechterPlaetze[kPlaetze];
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

size_t eintragen(pid_t waechter) {
  for (size_t i = 0; i < kPlaetze; ++i) {
    pid_t frei = 0;
    if (waechterPlaetze[i].compare_exchange_strong(frei, waechter)) return i;
  }
  return kPlaetze;
}

// Frees the place. The guard's pid stays its own until the guard is reaped, which the caller does only
// after this returned: a kinderBeenden that may have read the pid is over by then, so it never signals a
// process that was given the number meanwhile.
void austragen(size_t platz) {
  if (platz >= kPlaetze) return;
  waechterPlaetze[platz].store(0);
  while (beendende.load() > 0) {
    const timespec kurz{0, 1'000'000};
    ::nanosleep(&kurz, nullptr);
  }
}

void allenSenden(int signal) {
  for (auto& w : waechterPlaetze) {
    const pid_t p = w.load();
    if (p > 0) ::kill(p, signal);
  }
}

bool alleFort() {
  for (auto& w : waechterPlaetze)
    if (w.load() != 0) return false;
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

// What a child that works in another folder must be given of this process's environment (other than what
// the caller sets), each variable as umgebungVoll makes it; or the first variable with an element that
// cannot be made full, and why not (errno).
struct FuerAnderenOrdner {
  std::vector<std::pair<std::string, std::string>> setzen;
  std::optional<std::string> name;  // the variable whose element cannot be made full
  UmgebungVoll voll;                // and what kind of element it is
  int nummer = 0;
};
FuerAnderenOrdner vollFuerAnderenOrdner(const std::vector<std::pair<std::string, std::string>>& gesetzt) {
  FuerAnderenOrdner ergebnis;
  std::error_code fehler;
  std::optional<std::filesystem::path> ordner = std::filesystem::current_path(fehler);
  if (fehler) ordner.reset();
  for (char** e = environ; e && *e; ++e) {
    const std::string_view eintrag(*e);
    const size_t gleich = eintrag.find('=');
    if (gleich == std::string_view::npos) continue;
    const std::string_view name = eintrag.substr(0, gleich);
    if (std::any_of(gesetzt.begin(), gesetzt.end(), [&](const auto& p) { return p.first == name; })) continue;
    UmgebungVoll voll = umgebungVoll(name, eintrag.substr(gleich + 1), ordner);
    if (voll.offen != UmgebungVoll::Offen::nein) {
      ergebnis.name = std::string(name);
      ergebnis.voll = std::move(voll);
      ergebnis.nummer = fehler.value();
      return ergebnis;
    }
    if (voll.wert) ergebnis.setzen.emplace_back(name, std::move(*voll.wert));
  }
  return ergebnis;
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

using kindwaechter::Meldung;
using kindwaechter::Start;

// Reads one message of the guard: true with one in `m`; false when there is none now (a non-blocking end)
// or none any more (the pipe is then closed).
bool meldungLesen(Ende& bericht, Meldung& m) {
  for (;;) {
    const ssize_t n = ::read(bericht.fd, &m, sizeof m);
    if (n == static_cast<ssize_t>(sizeof m)) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    bericht.schliessen();
    return false;
  }
}

// Starts the child's guard, and through it the child; 0, or the errno of why the child could not start
// (the guard is then gone and reaped). `bericht` is the guard's report pipe.
int starten(const Start& s, pid_t& waechter, Ende& bericht) {
  Ende schreiben;
  if (!rohr(bericht, schreiben)) return errno;
  // No handler of this process may run in the new one; the guard keeps them all blocked.
  sigset_t alle, vorher;
  sigfillset(&alle);
  ::pthread_sigmask(SIG_SETMASK, &alle, &vorher);
  const pid_t eltern = ::getpid();
  waechter = ::fork();
  if (waechter == 0) kindwaechter::waechterLaufen(s, eltern, schreiben.fd);
  const int forkFehler = waechter < 0 ? errno : 0;
  ::pthread_sigmask(SIG_SETMASK, &vorher, nullptr);
  schreiben.schliessen();
  if (forkFehler != 0) return forkFehler;
  Meldung m{};
  if (meldungLesen(bericht, m) && m.art == Meldung::gestartet) return 0;
  while (::waitpid(waechter, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A guard that ended before it could tell has failed in setting itself up.
  return bericht.offen() && m.art == Meldung::startFehler ? m.wert : ECHILD;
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

  // A relative program lies in this process's working folder, wherever the child is to work: the child
  // changes its folder before it starts the program, and the program may read its own name (a Python finds
  // its environment that way). With that folder gone it names nothing: ".." of a removed folder, or the
  // child's own folder, would lead elsewhere.
  std::string programm = auftrag.programm;
  if (!programm.empty() && programm.front() != '/') {
    std::error_code fehler;
    const std::filesystem::path voll = std::filesystem::absolute(programm, fehler);
    if (fehler) {
      ergebnis.startFehler = fehler.value();
      return ergebnis;
    }
    if (!auftrag.ordner.empty()) programm = voll.string();
  }
  std::vector<char*> argv;
  argv.push_back(programm.data());
  for (const std::string& a : auftrag.argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::pair<std::string, std::string>> setzen = auftrag.umgebung;
  if (!auftrag.ordner.empty()) {
    FuerAnderenOrdner voll = vollFuerAnderenOrdner(auftrag.umgebung);
    if (voll.name) {
      ergebnis.startFehler = voll.nummer;
      return ergebnis;
    }
    setzen.insert(setzen.end(), voll.setzen.begin(), voll.setzen.end());
  }
  std::vector<std::string> umgebung;
  std::vector<char*> envp;
  if (!setzen.empty()) {
    umgebung = umgebungFuer(setzen);
    for (std::string& e : umgebung) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  Start start;
  start.programm = programm.c_str();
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
  KindHalt* const halt = aktuellerHalt();
  if (halt && halt->angehalten()) {
    ergebnis.angehalten = true;
    return ergebnis;
  }
  pid_t waechter = -1;
  Ende bericht;
  const int startFehler = starten(start, waechter, bericht);
  ausSchreiben.schliessen();
  fehlerSchreiben.schliessen();
  einLesen.schliessen();
  if (startFehler != 0) {
    ergebnis.startFehler = startFehler;
    return ergebnis;
  }
  ergebnis.gestartet = true;
  // Entered before the check, so that a kinderBeenden running now either sees the guard or is seen here.
  const size_t platz = eintragen(waechter);
  if (geschlossen.load()) ::kill(waechter, kindwaechter::kHart);

  const Uhr::time_point ende = Uhr::now() + auftrag.grenze;
  size_t geschrieben = 0;
  ::fcntl(ausLesen.fd, F_SETFL, O_NONBLOCK);
  if (fehlerLesen.offen()) ::fcntl(fehlerLesen.fd, F_SETFL, O_NONBLOCK);
  if (mitEingabe) {
    ::fcntl(einSchreiben.fd, F_SETFL, O_NONBLOCK);
    if (auftrag.eingabe->empty()) einSchreiben.schliessen();
  }
  ::fcntl(bericht.fd, F_SETFL, O_NONBLOCK);
  std::string* const ausgabeZiel = auftrag.ausgabeSammeln ? &ergebnis.ausgabe : nullptr;
  // The child's end as the guard reports it (it reaps the child); a guard gone without a word has taken
  // the child with it.
  bool kindEnde = false;
  int roh = SIGKILL;
  const auto berichtLesen = [&] {
    Meldung m{};
    while (meldungLesen(bericht, m)) {
      if (m.art == Meldung::kindEnde) {
        kindEnde = true;
        roh = m.wert;
      }
    }
    if (!bericht.offen()) kindEnde = true;
  };
  for (;;) {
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
    if (halt && halt->angehalten()) {
      ergebnis.angehalten = true;
      break;
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now()).count();
    if (rest <= 0) {
      ergebnis.zeitUeberschritten = true;
      break;
    }
    pollfd p[5];
    Ende* zu[5];
    nfds_t n = 0;
    for (Ende* e : {&ausLesen, &fehlerLesen, &bericht}) {
      if (e->offen()) {
        p[n] = {e->fd, POLLIN, 0};
        zu[n++] = e;
      }
    }
    if (einSchreiben.offen()) {
      p[n] = {einSchreiben.fd, POLLOUT, 0};
      zu[n++] = &einSchreiben;
    }
    // A halt without a descriptor is looked at every 50 ms.
    const int warte = static_cast<int>(std::min<long long>(rest, halt && halt->fd() < 0 ? 50 : 60000));
    if (n == 0) {
      ::usleep(static_cast<useconds_t>(std::min(warte, 50)) * 1000);
      continue;
    }
    if (halt && halt->fd() >= 0) {
      // Read by nobody: a called halt stays readable, and the loop's first check above ends the wait.
      p[n] = {halt->fd(), POLLIN, 0};
      zu[n++] = nullptr;
    }
    const int r = ::poll(p, n, warte);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (p[i].revents == 0 || zu[i] == nullptr) continue;
      if (zu[i] == &bericht) {
        berichtLesen();
        continue;
      }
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

  if ((ergebnis.zeitUeberschritten || ergebnis.angehalten) && auftrag.nachfrist.count() > 0) {
    ::kill(waechter, kindwaechter::kSanft);
    const Uhr::time_point frist = Uhr::now() + auftrag.nachfrist;
    for (;;) {
      berichtLesen();
      const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now()).count();
      if (kindEnde || rest <= 0) break;
      pollfd p{bericht.fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(rest));
    }
  }
  // Whatever is left goes now, wherever in the tree it is: the child past its limit, a process that
  // ignored SIGTERM, outlived its parent or left the child's group or session. The guard reports the
  // child's end, if it has not yet, and ends; it is not reaped before its place is free, so its number is
  // still its own.
  ::kill(waechter, kindwaechter::kHart);
  ::fcntl(bericht.fd, F_SETFL, 0);
  while (bericht.offen()) berichtLesen();
  austragen(platz);
  while (::waitpid(waechter, nullptr, 0) < 0 && errno == EINTR) {
  }
  ergebnis.status = statusVon(roh);
  ergebnis.beendet = !ergebnis.zeitUeberschritten && !ergebnis.angehalten && WIFSIGNALED(roh) && geschlossen.load();
  return ergebnis;
}

std::optional<std::string> kindUmgebungFehler() {
  const FuerAnderenOrdner voll = vollFuerAnderenOrdner({});
  if (!voll.name) return std::nullopt;
  // Named by the variable alone: its value may be anything, a key too.
  const std::string& name = *voll.name;
  const std::string was = voll.voll.offen == UmgebungVoll::Offen::leer
                              ? "Der leere Eintrag in " + name
                          : voll.voll.offen == UmgebungVoll::Offen::ganz
                              ? name + " ist ein relativer Pfad und"
                              : "Ein Eintrag in " + name + " ist ein relativer Pfad und";
  return was + " lässt sich nicht zum vollen Pfad machen (" + ohneAktuellenOrdner(voll.nummer) + ").";
}

std::string ohneAktuellenOrdner(int nummer) {
  return nummer == ENOENT ? "der aktuelle Ordner ist gelöscht"
                          : "der aktuelle Ordner lässt sich nicht bestimmen: " + fehlerGrund(nummer);
}

namespace {

// Waits until every place is free or `ms` milliseconds have passed. Safe in a signal handler.
void warteAufAlle(long ms) {
  timespec jetzt{}, ende{};
  ::clock_gettime(CLOCK_MONOTONIC, &ende);
  ende.tv_sec += ms / 1000;
  ende.tv_nsec += (ms % 1000) * 1'000'000;
  if (ende.tv_nsec >= 1'000'000'000) {
    ende.tv_nsec -= 1'000'000'000;
    ++ende.tv_sec;
  }
  for (;;) {
    if (alleFort()) return;
    ::clock_gettime(CLOCK_MONOTONIC, &jetzt);
    if (jetzt.tv_sec > ende.tv_sec || (jetzt.tv_sec == ende.tv_sec && jetzt.tv_nsec >= ende.tv_nsec)) return;
    const timespec kurz{0, 5'000'000};
    ::nanosleep(&kurz, nullptr);
  }
}

}  // namespace

void kinderBeenden() {
  if (eigenerProzess.load() != ::getpid()) return;  // nothing started here, or a copy made by fork
  geschlossen.store(true);
  ++beendende;
  // Every process below each guard gets SIGTERM; each caller of kindLaufen frees its place once the child
  // has ended and its guard has ended the rest of its tree.
  allenSenden(kindwaechter::kSanft);
  warteAufAlle(500);
  // What is left is killed, the guards end with their trees.
  allenSenden(kindwaechter::kHart);
  warteAufAlle(2000);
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
