#include "dienste/dienst_reaktor.h"

#include <cerrno>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "dienste/dienst_anfrage.h"
#include "dienste/dienst_speicher.h"
#include "dienste/dienst_wege.h"
#include "kern/kern.h"
#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"

static_assert(std::is_same_v<decltype(LokalerDienst::Optionen::vorab), dienst::Vorab>);

namespace {

using Uhr = std::chrono::steady_clock;

constexpr size_t kLeseHoechstens = 1'048'576;
// After the reply the peer gets this long to close its end, so that its unread bytes never turn our close
// into a reset that could swallow the reply.
constexpr std::chrono::milliseconds kAuslaufen{2000};
// A buffer or reply this large is given back to the system once its connection is gone.
constexpr size_t kGrosserPuffer = 1 << 20;
// Connections waiting for or reading their head when the options name no number: as many as this, and no
// more than a quarter of the descriptors the process may open.
constexpr int kKoepfeHoechstens = 4096;
// A reader waiting this long for its head may lose its place to a fresh connection; a younger one is most
// likely a client between connecting and sending.
constexpr std::chrono::milliseconds kVerdraengenAb{50};
// The least rate of a body, in bytes per second: its time limit grows by a second per MiB announced, and a
// reader whose body falls behind it after a grace may lose its place. The grace covers a client that waits
// a second for an interim reply before it sends its body.
constexpr uint64_t kMindestRate = 1 << 20;
constexpr std::chrono::milliseconds kKoerperGnade{2000};

// How long `bytes` take at the least rate.
std::chrono::microseconds mindestDauer(uint64_t bytes) {
  return std::chrono::microseconds(bytes * 1'000'000 / kMindestRate);
}

// Connections one I/O thread takes from the backlog per wake-up, so that the others get theirs.
constexpr int kAnnehmenJeRunde = 16;

// The threads of the requests that need no library: few, as such requests never wait long.
plattform::ElastischerPool& nebenPool() {
  static auto* pool = new plattform::ElastischerPool(std::chrono::seconds(10), 8);  // never destroyed, as the global one
  return *pool;
}

// The head places by default. Idle connections need descriptors, not memory: the process's soft limit of
// open files is raised towards its hard limit first (the application polls, it never uses select).
int koepfeFuer(int gewuenscht) {
  if (gewuenscht > 0) return gewuenscht;
  rlimit grenze{};
  if (getrlimit(RLIMIT_NOFILE, &grenze) != 0) return 64;
  const rlim_t gewollt = std::min<rlim_t>(grenze.rlim_max, 4 * kKoepfeHoechstens);
  if (grenze.rlim_cur != RLIM_INFINITY && grenze.rlim_cur < gewollt) {
    rlimit mehr = grenze;
    mehr.rlim_cur = gewollt;
    if (setrlimit(RLIMIT_NOFILE, &mehr) == 0) grenze = mehr;
  }
  if (grenze.rlim_cur == RLIM_INFINITY) return kKoepfeHoechstens;
  return static_cast<int>(std::clamp<rlim_t>(grenze.rlim_cur / 4, 64, kKoepfeHoechstens));
}

// Once the service has been idle this long, the memory its requests left in the allocator goes back.
constexpr std::chrono::milliseconds kAufraeumenNach{2000};

int faedenFuer(int gewuenscht) {
  if (gewuenscht > 0) return gewuenscht;
  const int kerne = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(kerne / 2, 1, 4);
}

// The epoll data of the two descriptors that are no connection.
constexpr uint64_t kWecker = 0;
constexpr uint64_t kLauscher = 1;
}  // namespace

// One I/O thread with its epoll set and its connections.
class DienstReaktor::Faden {
 public:
  explicit Faden(DienstReaktor& lauf) : lauf_(lauf) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wecker_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wecker_ < 0) {
      const int nummer = errno;
      schliessenAlle();
      throw std::system_error(nummer, std::system_category());
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = kWecker;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wecker_, &e) != 0) {
      const int nummer = errno;
      schliessenAlle();
      throw std::system_error(nummer, std::system_category());
    }
  }
  ~Faden() {
    if (faden_.joinable()) {
      {
        std::lock_guard<std::mutex> h(postLock_);
        endeBitte_ = true;
      }
      wecken();
      faden_.join();
    }
    schliessenAlle();
  }

  void beginnen(LokalerDienst::Fertig fertig) {
    faden_ = std::thread([this, fertig = std::move(fertig)]() mutable { schleife(std::move(fertig)); });
  }
  void verbinden() {
    if (faden_.joinable()) faden_.join();
  }
  void wecken() {
    const uint64_t eins = 1;
    [[maybe_unused]] ssize_t n = write(wecker_, &eins, sizeof eins);
  }
  // From a worker: the reply of connection `id`, answered on `spur`, its head and body apart, and its
  // bytes on the budget, which the connection takes over.
  void antworten(uint64_t id, std::string kopf, std::string text, uint64_t gebucht, Spur spur) {
    {
      std::lock_guard<std::mutex> h(postLock_);
      antworten_.push_back({id, std::move(kopf), std::move(text), gebucht, spur});
    }
    wecken();
  }

 private:
  // lesen: waiting for or reading its head (a head place), or reading its body (a body place and the body's
  // bytes on the budget); geparkt: the head is in, the body waits for a body place or for room in the
  // budget, unread; wartet: complete, waiting for a place among the answered; arbeiten: being answered;
  // schreiben: its reply goes out; auslaufen: the reply is out, the peer gets a moment to close.
  enum class Phase { lesen, geparkt, wartet, arbeiten, schreiben, auslaufen };
  struct Verbindung {
    int fd = -1;
    Phase phase = Phase::lesen;
    Spur spur = Spur::kern;
    Uhr::time_point angenommen;
    Uhr::time_point kopfDa;  // when the head was complete, or when its parked body could go on
    Uhr::time_point frist;
    dienst::AnfrageLeser leser;
    std::string kopf;     // the reply's head, when it was made apart from its body
    std::string antwort;  // the reply, or its body
    size_t geschrieben = 0;
    size_t groesste = 0;  // the most bytes its buffer or its reply held
    uint32_t ereignisse = 0;
    bool imSatz = false;       // in the epoll set
    bool kopfPlatz = false;    // holds one of the head places
    bool koerperPlatz = false;  // holds one of the body places
    bool koerperFehlt = false;  // the head is in, its body has not begun: it holds no room for it yet
    uint64_t gebucht = 0;      // bytes of its body or its reply on the budget
    std::shared_ptr<Kern::Auftraggeber> wer;  // its run on the pool: cancelled when the client goes
  };
  using Eintrag = std::unordered_map<uint64_t, Verbindung>::iterator;

  void schliessenAlle() {
    for (auto& [id, v] : verbindungen_) close(v.fd);
    verbindungen_.clear();
    if (epoll_ >= 0) close(epoll_);
    if (wecker_ >= 0) close(wecker_);
    epoll_ = wecker_ = -1;
  }

  void schleife(LokalerDienst::Fertig fertig) {
    if (fertig) lauf_.melden([fertig = std::move(fertig)] { fertig(std::nullopt); });
    std::vector<char> lesepuffer(kLeseHoechstens);
    std::vector<epoll_event> bereit(64);
    lauschen(true);

    for (;;) {
      if (lauf_.ende_) break;
      if (lauf_.halt_ && lauschend_) lauschen(false);
      std::vector<Beantwortet> antworten;
      {
        std::lock_guard<std::mutex> h(postLock_);
        if (endeBitte_) break;
        antworten.swap(antworten_);
      }
      for (Beantwortet& a : antworten) {
        --laufendHier_;
        lauf_.weniger(lauf_.laufende(a.spur), lauf_.optionen_.hoechstensVerbindungen);
        auto it = verbindungen_.find(a.id);
        if (it != verbindungen_.end() && it->second.phase == Phase::arbeiten) {
          it->second.wer.reset();
          it->second.kopf = std::move(a.kopf);
          it->second.antwort = std::move(a.text);
          beginneSchreiben(it, a.gebucht);
        } else {
          lauf_.konto_->zurueck(a.gebucht);
        }
        lauf_.stiller();
      }
      for (Spur spur : {Spur::kern, Spur::neben}) {
        std::deque<uint64_t>& wartend = wartend_[static_cast<int>(spur)];
        while (!wartend.empty()) {
          auto it = verbindungen_.find(wartend.front());
          if (it == verbindungen_.end() || it->second.phase != Phase::wartet) {
            wartend.pop_front();
            continue;
          }
          if (!lauf_.nehmen(lauf_.laufende(spur), lauf_.optionen_.hoechstensVerbindungen)) break;
          wartend.pop_front();
          uebergeben(it);
        }
      }
      geparkteWeiter(lesepuffer);
      if (!lauschend_ && verbindungen_.empty() && laufendHier_ == 0) break;
      if (lauschend_ && !annehmenAn_ && platzZumAnnehmen()) annehmenSchalten(true);

      Uhr::time_point aufwachen = naechsteFrist_;
      if (annehmenAb_ != Uhr::time_point{}) aufwachen = std::min(aufwachen, annehmenAb_);
      // Parked bodies wait for memory that other threads and the workers give back: look again soon.
      if (!geparkt_.empty()) aufwachen = std::min(aufwachen, Uhr::now() + std::chrono::milliseconds(10));
      if (const auto still = lauf_.stillAb()) aufwachen = std::min(aufwachen, *still + kAufraeumenNach);
      int warten = -1;
      if (aufwachen != Uhr::time_point::max()) {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(aufwachen - Uhr::now()).count();
        warten = static_cast<int>(std::clamp<long long>(rest, 0, 60'000));
      }
      const int n = epoll_wait(epoll_, bereit.data(), static_cast<int>(bereit.size()), warten);
      if (n < 0 && errno != EINTR) {
        // Nothing can be served any more: the service no longer runs.
        if (lauschend_ && !lauf_.halt_) lauf_.ausfallen();
        break;
      }
      if (annehmenAb_ != Uhr::time_point{} && Uhr::now() >= annehmenAb_) annehmenAb_ = Uhr::time_point{};
      for (int i = 0; i < n; ++i) {
        const uint64_t daten = bereit[static_cast<size_t>(i)].data.u64;
        const uint32_t ereignis = bereit[static_cast<size_t>(i)].events;
        if (daten == kWecker) {
          uint64_t zahl;
          [[maybe_unused]] ssize_t r = read(wecker_, &zahl, sizeof zahl);
        } else if (daten == kLauscher) {
          if (ereignis & (EPOLLERR | EPOLLHUP)) {
            if (!lauf_.halt_) lauf_.ausfallen();
            lauschen(false);
          } else {
            annehmenAlle(lesepuffer);
          }
        } else {
          auto it = verbindungen_.find(daten);
          if (it == verbindungen_.end()) continue;
          try {
            bedienen(it, ereignis, lesepuffer);
          } catch (const std::exception&) {
            schliessen(it);
          }
        }
      }
      fristenPruefen();
      lauf_.aufraeumen();
    }

    for (auto it = verbindungen_.begin(); it != verbindungen_.end();) {
      auto naechster = std::next(it);
      schliessen(it);
      it = naechster;
    }
    lauschen(false);
    ++lauf_.beendet_;
  }

  bool platzZumAnnehmen() {
    if (annehmenAb_ != Uhr::time_point{}) return false;
    if (lauf_.koepfe_.load() < lauf_.koepfeGrenze_) return true;
    return verdraengbar(false) != verbindungen_.end();
  }

  // From when a reader may lose its place: one waiting for its head once it has waited a little; one
  // reading its body once the body falls behind the least rate after the grace (later with every byte).
  static Uhr::time_point verdraengbarAb(const Verbindung& v) {
    if (!v.leser.kopfFertig()) return v.angenommen + kVerdraengenAb;
    return v.kopfDa + kKoerperGnade + mindestDauer(v.leser.koerperDa());
  }

  // Full: a fresh connection may take the head place (`koerper` false) or a parked body the body place
  // (`koerper` true) of the reader that has been liable to lose it the longest; while none is, the loop
  // wakes when the first will be.
  Eintrag verdraengbar(bool koerper) {
    Eintrag erster = verbindungen_.end();
    Uhr::time_point erstesAb = Uhr::time_point::max();
    for (auto it = verbindungen_.begin(); it != verbindungen_.end(); ++it) {
      const Verbindung& v = it->second;
      if (v.phase != Phase::lesen || (koerper ? !v.koerperPlatz : !v.kopfPlatz)) continue;
      const Uhr::time_point ab = verdraengbarAb(v);
      if (ab < erstesAb) {
        erster = it;
        erstesAb = ab;
      }
    }
    if (erster == verbindungen_.end()) return erster;
    if (Uhr::now() >= erstesAb) return erster;
    fristMerken(erstesAb);
    return verbindungen_.end();
  }

  // Whether this thread still takes connections at all (not after a stop or a failure).
  void lauschen(bool an) {
    lauschend_ = an;
    annehmenSchalten(an);
  }

  // The listener in this thread's epoll set, or out of it.
  void annehmenSchalten(bool an) {
    if (an == annehmenAn_) return;
    if (an) {
      epoll_event e{};
      e.events = EPOLLIN | EPOLLEXCLUSIVE;
      e.data.u64 = kLauscher;
      annehmenAn_ = epoll_ctl(epoll_, EPOLL_CTL_ADD, lauf_.lauscher_, &e) == 0;
    } else {
      epoll_ctl(epoll_, EPOLL_CTL_DEL, lauf_.lauscher_, nullptr);
      annehmenAn_ = false;
    }
  }

  // Takes connections from the backlog while there is room.
  void annehmenAlle(std::vector<char>& lesepuffer) {
    for (int k = 0; k < kAnnehmenJeRunde; ++k) {
      if (!platzZumAnnehmen()) {
        annehmenSchalten(false);
        return;
      }
      const int fd = accept4(lauf_.lauscher_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        const int nummer = errno;
        if (nummer == EAGAIN || nummer == EWOULDBLOCK) return;
        if (nummer == EINTR || nummer == ECONNABORTED || nummer == EPROTO || nummer == EPERM) continue;
        if (nummer == EMFILE || nummer == ENFILE || nummer == ENOBUFS || nummer == ENOMEM) {
          // Out of descriptors or memory: pause accepting for a moment.
          annehmenAb_ = Uhr::now() + std::chrono::milliseconds(100);
          annehmenSchalten(false);
          return;
        }
        if (!lauf_.halt_) lauf_.ausfallen();
        lauschen(false);
        return;
      }
      if (!lauf_.nehmen(lauf_.koepfe_, lauf_.koepfeGrenze_)) {
        // platzZumAnnehmen found one to make room.
        if (Eintrag weg = verdraengbar(false); weg != verbindungen_.end()) schliessen(weg);
        ++lauf_.koepfe_;
      }
      const uint64_t id = naechsteId_++;
      Verbindung v;
      if (lauf_.optionen_.vorab) v.leser = dienst::AnfrageLeser(&lauf_.optionen_.vorab);
      v.fd = fd;
      v.kopfPlatz = true;
      v.angenommen = Uhr::now();
      v.frist = v.angenommen + std::min(optionenFrist(), lauf_.optionen_.kopfFrist);
      auto [it, neu] = verbindungen_.emplace(id, std::move(v));
      lauf_.aktiver();
      fristMerken(it->second.frist);
      // The request has often arrived with the connection already: the connection joins the epoll set
      // only when it has to wait.
      try {
        lesen(it, lesepuffer);
      } catch (const std::exception&) {
        schliessen(it);
      }
    }
  }

  std::chrono::milliseconds optionenFrist() const { return lauf_.optionen_.frist; }

  // What the connection waits for; it joins the epoll set on its first wait. False when that failed
  // (the caller closes it).
  bool ereignisseSetzen(Eintrag it, uint32_t ereignisse) {
    Verbindung& v = it->second;
    if (v.imSatz && v.ereignisse == ereignisse) return true;
    if (!v.imSatz && ereignisse == 0) return true;
    epoll_event e{};
    e.events = ereignisse;
    e.data.u64 = it->first;
    if (epoll_ctl(epoll_, v.imSatz ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, v.fd, &e) != 0) return false;
    v.imSatz = true;
    v.ereignisse = ereignisse;
    return true;
  }

  void bedienen(Eintrag it, uint32_t ereignis, std::vector<char>& lesepuffer) {
    Verbindung& v = it->second;
    switch (v.phase) {
      case Phase::schreiben:
        if (ereignis & (EPOLLERR | EPOLLHUP)) schliessen(it);
        else schreiben(it);
        return;
      case Phase::geparkt:
        if (ereignis & (EPOLLERR | EPOLLHUP)) schliessen(it);
        else ereignisseSetzen(it, 0);
        return;
      case Phase::wartet:
      case Phase::arbeiten:
        // Nothing is read while the request is answered. A client that has gone (it closed its
        // connection or its sending side) no longer waits for a library run: one still waiting is
        // dropped, one running is cancelled, and its reply is dropped when it comes. The job API's
        // requests are answered all the same, as they change the jobs.
        if (ereignis & (EPOLLERR | EPOLLHUP)) {
          gegangen(it);
        } else if ((ereignis & EPOLLRDHUP) && v.spur == Spur::kern) {
          gegangen(it);
        } else {
          ereignisseSetzen(it, 0);
        }
        return;
      case Phase::auslaufen: {
        const ssize_t n = recv(v.fd, lesepuffer.data(), lesepuffer.size(), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) schliessen(it);
        return;
      }
      case Phase::lesen:
        if (v.koerperFehlt) {
          // The body begins (or the peer has gone): now it needs its room.
          if (ereignis & (EPOLLERR | EPOLLHUP)) schliessen(it);
          else if (koerperBeginnen(it)) lesen(it, lesepuffer);
          return;
        }
        lesen(it, lesepuffer);
        return;
    }
  }

  void gegangen(Eintrag it) {
    if (it->second.wer) it->second.wer->abbrechen();
    schliessen(it);
  }

  void lesen(Eintrag it, std::vector<char>& lesepuffer) {
    Verbindung& v = it->second;
    const ssize_t n = recv(v.fd, lesepuffer.data(), lesepuffer.size(), 0);
    if (n < 0) {
      if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && ereignisseSetzen(it, EPOLLIN)) return;
      schliessen(it);
      return;
    }
    using Stand = dienst::AnfrageLeser::Stand;
    const bool kopfVorher = v.leser.kopfFertig();
    const Stand stand = n == 0 ? v.leser.ende()
                               : v.leser.hinzu(std::string_view(lesepuffer.data(), static_cast<size_t>(n)),
                                               lauf_.port_);
    v.groesste = std::max(v.groesste, v.leser.gepuffert());
    switch (stand) {
      case Stand::mehr:
        if (!kopfVorher && v.leser.kopfFertig()) {
          // The head is in: the body is read only with a body place and its announced bytes on the
          // budget; until both are free it waits unread, and its head place stays taken. A body that has
          // not begun takes neither, so announcing one costs the others nothing, unless its client waits
          // to hear that it may send it.
          if (v.leser.koerperDa() == 0 && !v.leser.weiterErbeten()) koerperAbwarten(it);
          else if (koerperBeginnen(it) && !ereignisseSetzen(it, EPOLLIN)) schliessen(it);
          return;
        }
        if (!ereignisseSetzen(it, EPOLLIN)) schliessen(it);
        return;
      case Stand::schliessen:
        schliessen(it);
        return;
      case Stand::absage:
        plaetzeZurueck(v);
        buchungZurueck(v);
        v.antwort = dienst::antwortText(v.leser.absage());
        beginneSchreiben(it);
        return;
      case Stand::fertig:
        plaetzeZurueck(v);
        // A body read at once with its head was not booked before: it is here already.
        if (v.gebucht == 0 && !v.leser.anfrage().koerper.empty()) {
          v.gebucht = v.leser.anfrage().koerper.size();
          lauf_.konto_->dazu(v.gebucht);
        }
        if (lauf_.optionen_.sofort) {
          const dienst::Anfrage& a = v.leser.anfrage();
          if (lauf_.optionen_.sofort(a.methode, a.pfad)) {
            v.antwort = dienst::antwortText(DienstReaktor::beantworten(lauf_.optionen_.wege, a));
            buchungZurueck(v);
            beginneSchreiben(it);
            return;
          }
        }
        {
          const dienst::Anfrage& a = v.leser.anfrage();
          v.spur = lauf_.optionen_.ohneKern && lauf_.optionen_.ohneKern(a.methode, a.pfad) ? Spur::neben
                                                                                           : Spur::kern;
        }
        v.phase = Phase::wartet;
        if (!ereignisseSetzen(it, EPOLLRDHUP)) {
          schliessen(it);
          return;
        }
        if (lauf_.nehmen(lauf_.laufende(v.spur), lauf_.optionen_.hoechstensVerbindungen)) uebergeben(it);
        else wartend_[static_cast<int>(v.spur)].push_back(it->first);
        return;
    }
  }

  // A body place, taken from a reader that has fallen behind if none is free.
  bool koerperPlatzNehmen() {
    if (lauf_.nehmen(lauf_.koerper_, lauf_.optionen_.hoechstensVerbindungen)) return true;
    Eintrag weg = verdraengbar(true);
    if (weg == verbindungen_.end()) return false;
    schliessen(weg);
    ++lauf_.koerper_;
    return true;
  }

  // Room for the body: a body place and its announced bytes on the budget, taken; false when there is
  // none now. The head place goes back.
  bool raumFuerKoerper(Verbindung& v) {
    if (!koerperPlatzNehmen()) return false;
    if (!lauf_.konto_->nehmen(v.leser.koerperAngesagt())) {
      // A body that has fallen behind the least rate gives its room up, as it gives up its place.
      const Eintrag weg = verdraengbar(true);
      if (weg != verbindungen_.end()) schliessen(weg);
      if (weg == verbindungen_.end() || !lauf_.konto_->nehmen(v.leser.koerperAngesagt())) {
        lauf_.weniger(lauf_.koerper_, lauf_.optionen_.hoechstensVerbindungen);
        return false;
      }
    }
    v.gebucht = v.leser.koerperAngesagt();
    v.koerperPlatz = true;
    v.koerperFehlt = false;
    if (v.kopfPlatz) {
      v.kopfPlatz = false;
      lauf_.weniger(lauf_.koepfe_, lauf_.koepfeGrenze_);
    }
    // The body has its own time, by its announced size, within the whole limit (from its head, or from
    // when it could go on after waiting for room).
    v.kopfDa = Uhr::now();
    v.frist = std::min(v.angenommen + optionenFrist(),
                       v.kopfDa + lauf_.optionen_.koerperFrist + mindestDauer(v.leser.koerperAngesagt()));
    fristMerken(v.frist);
    return true;
  }

  // The head is in and its body has not begun: the connection keeps its head place and waits for the
  // body's first bytes, within the body's time from now.
  void koerperAbwarten(Eintrag it) {
    Verbindung& v = it->second;
    v.koerperFehlt = true;
    v.kopfDa = Uhr::now();
    v.frist = std::min(v.angenommen + optionenFrist(),
                       v.kopfDa + lauf_.optionen_.koerperFrist + mindestDauer(v.leser.koerperAngesagt()));
    fristMerken(v.frist);
    if (!ereignisseSetzen(it, EPOLLIN)) schliessen(it);
  }

  // The body begins, or its client waits to hear that it may send it: true when it may be read now.
  // Otherwise it is parked unread until there is room (or answered, or closed). Parked bodies are few;
  // beyond them, and after waiting the whole time limit, the client hears that the service is busy.
  bool koerperBeginnen(Eintrag it) {
    Verbindung& v = it->second;
    if (raumFuerKoerper(v)) {
      if (weiterSagen(v)) return true;
      schliessen(it);
      return false;
    }
    v.koerperFehlt = false;
    if (!lauf_.nehmen(lauf_.geparkte_, lauf_.optionen_.hoechstensVerbindungen)) {
      ausgelastet(it);
      return false;
    }
    v.phase = Phase::geparkt;
    v.frist = Uhr::now() + optionenFrist();
    fristMerken(v.frist);
    geparkt_.push_back(it->first);
    if (!ereignisseSetzen(it, 0)) schliessen(it);
    return false;
  }

  // Parked bodies go on, the longest waiting first, as long as there is room.
  void geparkteWeiter(std::vector<char>& lesepuffer) {
    while (!geparkt_.empty()) {
      auto it = verbindungen_.find(geparkt_.front());
      if (it == verbindungen_.end() || it->second.phase != Phase::geparkt) {
        geparkt_.pop_front();
        continue;
      }
      Verbindung& v = it->second;
      const Uhr::time_point angenommen = v.angenommen;
      v.angenommen = Uhr::now();  // the whole limit runs from here
      if (!raumFuerKoerper(v)) {
        v.angenommen = angenommen;
        return;
      }
      geparkt_.pop_front();
      lauf_.weniger(lauf_.geparkte_, lauf_.optionen_.hoechstensVerbindungen);
      v.phase = Phase::lesen;
      if (!weiterSagen(v)) {
        schliessen(it);
        continue;
      }
      // What arrived meanwhile is read at once.
      try {
        lesen(it, lesepuffer);
      } catch (const std::exception&) {
        schliessen(it);
      }
    }
  }

  // A client that waits to hear before it sends its body hears now that it may. The connection has sent
  // nothing yet, so its empty send buffer takes these few bytes whole; false when it did not (the caller
  // closes the connection).
  static bool weiterSagen(const Verbindung& v) {
    if (!v.leser.weiterErbeten()) return true;
    constexpr std::string_view kWeiter = "HTTP/1.1 100 Continue\r\n\r\n";
    ssize_t n;
    do {
      n = send(v.fd, kWeiter.data(), kWeiter.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(kWeiter.size());
  }

  void ausgelastet(Eintrag it) {
    Verbindung& v = it->second;
    plaetzeZurueck(v);
    buchungZurueck(v);
    v.antwort = dienst::antwortText(Lieferung::fehler(503, dienst::kAusgelastet));
    beginneSchreiben(it);
  }

  // Gives back the head, body and parking places the connection holds.
  void plaetzeZurueck(Verbindung& v) {
    if (v.kopfPlatz) lauf_.weniger(lauf_.koepfe_, lauf_.koepfeGrenze_);
    if (v.koerperPlatz) lauf_.weniger(lauf_.koerper_, lauf_.optionen_.hoechstensVerbindungen);
    if (v.phase == Phase::geparkt) lauf_.weniger(lauf_.geparkte_, lauf_.optionen_.hoechstensVerbindungen);
    v.kopfPlatz = v.koerperPlatz = false;
    if (v.phase == Phase::geparkt) v.phase = Phase::lesen;
  }

  void buchungZurueck(Verbindung& v) {
    if (v.gebucht != 0) lauf_.konto_->zurueck(v.gebucht);
    v.gebucht = 0;
  }

  // The request goes to the pool of its lane; its reply comes back through `antworten`. Its body's bytes
  // begin the request's share of the budget, which its route's work grows before it allocates and which
  // ends as the reply's bytes, so that nothing the request holds goes uncounted; a run of the library's
  // lane runs for a caller of its own, cancelled when the client goes. A large request gives its memory
  // back to the system before the reply goes out.
  void uebergeben(Eintrag it) {
    Verbindung& v = it->second;
    v.phase = Phase::arbeiten;
    ++laufendHier_;
    lauf_.aktiver();
    std::weak_ptr<DienstReaktor> schwach = lauf_.weak_from_this();
    Faden* selbst = this;
    const Spur spur = v.spur;
    if (spur == Spur::kern) v.wer = std::make_shared<Kern::Auftraggeber>();
    plattform::ElastischerPool& pool = spur == Spur::kern ? plattform::ElastischerPool::global() : nebenPool();
    pool.einreihen([schwach, selbst, spur, id = it->first, wege = lauf_.optionen_.wege, konto = lauf_.konto_,
                    gebucht = std::exchange(v.gebucht, 0), wer = v.wer,
                    anfrage = std::move(v.leser.anfrage())]() mutable {
      std::string kopf, text;
      uint64_t bytes = 0;
      {
        dienst::Arbeitsanteil anteil(*konto, gebucht);
        // A client gone before the run began needs no run.
        if (!wer || !wer->abgebrochen()) {
          const bool gross = anfrage.koerper.size() >= kGrosserPuffer;
          std::optional<Kern::Fuer> fuer;
          if (wer) fuer.emplace(*wer);
          Lieferung antwort = DienstReaktor::beantworten(wege, anfrage);
          std::string().swap(anfrage.koerper);
          kopf = dienst::antwortKopf(antwort);
          text = std::move(antwort.daten);
          if (gross) malloc_trim(0);
        }
        bytes = anteil.uebergeben(kopf.size() + text.size());
      }
      if (auto lauf = schwach.lock()) selbst->antworten(id, std::move(kopf), std::move(text), bytes, spur);
      else konto->zurueck(bytes);
    });
  }

  // The reply goes out within its own time: the body's limit after the head, by the reply's size, from
  // now; progress does not stretch it. Its bytes are on the budget until they are out: `gebucht` when a
  // worker took them already, else taken now (a small reply of the I/O thread).
  void beginneSchreiben(Eintrag it, std::optional<uint64_t> gebucht = std::nullopt) {
    Verbindung& v = it->second;
    v.phase = Phase::schreiben;
    v.geschrieben = 0;
    const size_t groesse = v.kopf.size() + v.antwort.size();
    v.groesste = std::max(v.groesste, groesse);
    buchungZurueck(v);
    if (gebucht) {
      v.gebucht = *gebucht;
    } else {
      v.gebucht = groesse;
      lauf_.konto_->dazu(v.gebucht);
    }
    v.frist = Uhr::now() + lauf_.optionen_.koerperFrist + mindestDauer(groesse);
    fristMerken(v.frist);
    schreiben(it);
  }

  // Head and body go out together, from where they lie.
  void schreiben(Eintrag it) {
    Verbindung& v = it->second;
    const size_t groesse = v.kopf.size() + v.antwort.size();
    while (v.geschrieben < groesse) {
      iovec teile[2];
      int anzahl = 0;
      if (v.geschrieben < v.kopf.size()) {
        teile[anzahl++] = {v.kopf.data() + v.geschrieben, v.kopf.size() - v.geschrieben};
        teile[anzahl++] = {v.antwort.data(), v.antwort.size()};
      } else {
        const size_t schon = v.geschrieben - v.kopf.size();
        teile[anzahl++] = {v.antwort.data() + schon, v.antwort.size() - schon};
      }
      msghdr nachricht{};
      nachricht.msg_iov = teile;
      nachricht.msg_iovlen = static_cast<size_t>(anzahl);
      const ssize_t n = sendmsg(v.fd, &nachricht, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && ereignisseSetzen(it, EPOLLOUT)) return;
        schliessen(it);
        return;
      }
      v.geschrieben += static_cast<size_t>(n);
    }
    std::string().swap(v.kopf);
    std::string().swap(v.antwort);
    buchungZurueck(v);
    // Everything the peer sent was read: closing sends the end at once. Otherwise its unread bytes
    // would turn the close into a reset that could swallow the reply, so the peer gets a while to close
    // its end first, and what it still sends is read and dropped.
    if (v.leser.stand() == dienst::AnfrageLeser::Stand::fertig && !v.leser.uebrig()) {
      schliessen(it);
      return;
    }
    shutdown(v.fd, SHUT_WR);
    v.phase = Phase::auslaufen;
    v.frist = Uhr::now() + std::min<std::chrono::milliseconds>(kAuslaufen, optionenFrist());
    fristMerken(v.frist);
    if (!ereignisseSetzen(it, EPOLLIN)) schliessen(it);
  }

  void schliessen(Eintrag it) {
    Verbindung& v = it->second;
    plaetzeZurueck(v);
    buchungZurueck(v);
    const bool gross = v.groesste >= kGrosserPuffer;
    close(v.fd);  // also takes it out of the epoll set: no descriptor of it was duplicated
    verbindungen_.erase(it);
    lauf_.stiller();
    if (gross) malloc_trim(0);
  }

  void zuruecksetzen(Eintrag it) {
    const linger sofort{1, 0};
    setsockopt(it->second.fd, SOL_SOCKET, SO_LINGER, &sofort, sizeof sofort);
    schliessen(it);
  }

  void fristMerken(Uhr::time_point frist) { naechsteFrist_ = std::min(naechsteFrist_, frist); }

  // Closes the connections whose time is up, for every one that still waits for its peer; a parked body
  // that waited the whole limit for room hears that the service is busy. A reply not written in its time
  // is dropped with a reset, together with what the system still holds of it for the slow peer.
  void fristenPruefen() {
    const Uhr::time_point jetzt = Uhr::now();
    if (jetzt < naechsteFrist_) return;
    naechsteFrist_ = Uhr::time_point::max();
    for (auto it = verbindungen_.begin(); it != verbindungen_.end();) {
      auto naechster = std::next(it);
      const Verbindung& v = it->second;
      if (v.phase != Phase::arbeiten && v.phase != Phase::wartet) {
        if (jetzt < v.frist) fristMerken(v.frist);
        else if (v.phase == Phase::geparkt) ausgelastet(it);
        else if (v.phase == Phase::schreiben) zuruecksetzen(it);
        else schliessen(it);
      }
      it = naechster;
    }
  }

  DienstReaktor& lauf_;
  int epoll_ = -1;
  int wecker_ = -1;
  std::thread faden_;

  struct Beantwortet {
    uint64_t id;
    std::string kopf;
    std::string text;
    uint64_t gebucht;
    Spur spur;
  };
  std::mutex postLock_;
  bool endeBitte_ = false;
  std::vector<Beantwortet> antworten_;

  // I/O thread only.
  std::unordered_map<uint64_t, Verbindung> verbindungen_;
  std::deque<uint64_t> wartend_[2];  // per lane, complete requests waiting for a place among the answered ones
  std::deque<uint64_t> geparkt_;     // heads whose body waits for room, the longest waiting first
  uint64_t naechsteId_ = 2;       // 0 and 1 name the wake-up descriptor and the listener
  int laufendHier_ = 0;           // requests of this thread on the pool whose reply has not come back
  bool lauschend_ = false;
  bool annehmenAn_ = false;
  Uhr::time_point annehmenAb_{};  // after running out of descriptors: no accepting until then
  Uhr::time_point naechsteFrist_ = Uhr::time_point::max();
};

DienstReaktor::DienstReaktor(int lauscher, uint16_t port, const LokalerDienst::Optionen& optionen,
                             std::function<void(DienstReaktor*)> ausgefallen)
    : lauscher_(lauscher),
      port_(port),
      optionen_(optionen),
      ausgefallen_(std::move(ausgefallen)),
      koepfeGrenze_(koepfeFuer(optionen.hoechstensKoepfe)),
      konto_(std::make_shared<dienst::Speicherkonto>(optionen.speicher)) {
  // Buffers of a MiB and more (bodies, shot fields, replies) come from the system and go back to it when
  // freed. Left to itself the allocator raises that threshold to the largest buffer freed, up to 32 MiB,
  // and keeps the later ones in the arenas of the threads that freed them.
  static const bool grosseDirekt = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    return true;
  }();
  (void)grosseDirekt;
  if (!optionen_.wege) {
    optionen_.wege = &dienst::antwort;
    if (!optionen_.sofort) optionen_.sofort = &dienst::sofort;
    if (!optionen_.ohneKern) optionen_.ohneKern = &dienst::ohneKern;
    if (!optionen_.vorab) optionen_.vorab = &dienst::vorab;
    if (!optionen_.aufraeumen) optionen_.aufraeumen = &dienst::aufraeumen;
  }
  const int n = faedenFuer(optionen_.faeden);
  try {
    for (int i = 0; i < n; ++i) faeden_.push_back(std::make_unique<Faden>(*this));
  } catch (...) {
    faeden_.clear();
    close(lauscher_);
    throw;
  }
}

DienstReaktor::~DienstReaktor() {
  faeden_.clear();
  close(lauscher_);
}

void DienstReaktor::beginnen(LokalerDienst::Fertig fertig) {
  // The service keeps this reactor until the threads have been joined; the first thread reports the start.
  for (size_t i = 0; i < faeden_.size(); ++i) {
    faeden_[i]->beginnen(i == 0 ? std::move(fertig) : LokalerDienst::Fertig());
  }
}

void DienstReaktor::anhalten() {
  halt_ = true;
  shutdown(lauscher_, SHUT_RDWR);
  for (auto& r : faeden_) r->wecken();
}

void DienstReaktor::beenden() {
  ende_ = true;
  for (auto& r : faeden_) r->wecken();
  verbinden();
}

bool DienstReaktor::beendet() const { return beendet_.load() == static_cast<int>(faeden_.size()); }

void DienstReaktor::verbinden() {
  for (auto& r : faeden_) r->verbinden();
}

Lieferung DienstReaktor::beantworten(const LokalerDienst::Wege& wege, const dienst::Anfrage& anfrage) {
  Lieferung ergebnis;
  try {
    ergebnis = wege(anfrage.methode, anfrage.pfad, anfrage.koerper);
  } catch (const dienst::Speichermangel& f) {
    ergebnis = Lieferung::fehler(503, f.what());
  } catch (const std::exception& f) {
    ergebnis = Lieferung::fehler(500, f.what());
  } catch (...) {
    ergebnis = Lieferung::fehler(500, "Unerwarteter Fehler.");
  }
  return ergebnis;
}

bool DienstReaktor::nehmen(std::atomic<int>& zahl, int grenze) {
  int n = zahl.load();
  while (n < grenze) {
    if (zahl.compare_exchange_weak(n, n + 1)) return true;
  }
  return false;
}

void DienstReaktor::weniger(std::atomic<int>& zahl, int grenze) {
  if (zahl.fetch_sub(1) == grenze) {
    for (auto& r : faeden_) r->wecken();
  }
}

void DienstReaktor::melden(std::function<void()> arbeit) {
  if (optionen_.melden) optionen_.melden(std::move(arbeit));
  else plattform::aufHauptschleife(std::move(arbeit));
}

void DienstReaktor::ausfallen() {
  if (ausgefallenGemeldet_.exchange(true)) return;
  shutdown(lauscher_, SHUT_RDWR);
  halt_ = true;
  for (auto& r : faeden_) r->wecken();
  ausgefallen_(this);
}

void DienstReaktor::aktiver() { aktiv_.fetch_add(1); }

void DienstReaktor::stiller() {
  if (aktiv_.fetch_sub(1) == 1) {
    stillSeit_.store(Uhr::now().time_since_epoch().count());
    aufgeraeumt_.store(false);
  }
}

std::optional<std::chrono::steady_clock::time_point> DienstReaktor::stillAb() const {
  if (aufgeraeumt_.load() || aktiv_.load() != 0) return std::nullopt;
  return Uhr::time_point(Uhr::duration(stillSeit_.load()));
}

void DienstReaktor::aufraeumen() {
  const auto still = stillAb();
  if (!still || Uhr::now() < *still + kAufraeumenNach) return;
  // Idle: what the routes keep for their next request, and then what the requests left in the allocator's
  // arenas, of every thread, goes back to the system, whatever its size; once, on a pool thread, as the
  // routes may wait for the library.
  if (aufgeraeumt_.exchange(true)) return;
  plattform::ElastischerPool::global().einreihen([routen = optionen_.aufraeumen] {
    if (routen) routen();
    malloc_trim(0);
  });
}
