/*
 * Answers requests on a loopback port, with one thread for the socket work and a pool for the
 * handlers. starten looks for a free port and creates a Lauf, whose thread loops over poll: it
 * accepts, feeds received bytes to the connection's reader, hands a complete request to the pool
 * and sends the reply the worker posts back. Other threads reach that loop through bitte, which
 * changes fields under postLock_ and wakes it through an eventfd. A stopped or failed Lauf moves
 * from lauf_ to alte_, both guarded by lock_, and stays there until its thread has ended and can
 * be joined.
 */
#include "shell/lokaler_dienst.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <system_error>
#include <vector>

#include "plattform/elastischer_pool.h"
#include "plattform/hauptschleife.h"
#include "shell/dienst_anfrage.h"
#include "shell/dienst_wege.h"

namespace {

using Uhr = std::chrono::steady_clock;

constexpr size_t kLeseHoechstens = 1'048'576;
// After the reply the peer gets this long to close its end, so that its unread bytes never turn our close
// into a reset that could swallow the reply.
constexpr std::chrono::milliseconds kAuslaufen{2000};
// A buffer this large is given back to the system once its connection is gone.
constexpr size_t kGrosserPuffer = 1 << 20;

// A listening socket on 127.0.0.1:port, or -1 when it cannot be set up there.
int lauscherAuf(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int ja = 1;
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// One start of the service: its listener and the I/O thread that accepts, reads, checks and writes. The
// thread ends once the listener is closed and the last connection is gone.
class LokalerDienst::Lauf : public std::enable_shared_from_this<LokalerDienst::Lauf> {
 public:
  // The run owns the listener from here on. When the eventfd fails, the constructor throws and no
  // destructor follows, so the listener is closed by hand, with errno saved first because close
  // may overwrite it.
  Lauf(int lauscher, uint16_t port, const Optionen& optionen, std::function<void(Lauf*)> ausgefallen)
      : lauscher_(lauscher), port_(port), optionen_(optionen), ausgefallen_(std::move(ausgefallen)) {
    wecker_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wecker_ < 0) {
      const int nummer = errno;
      close(lauscher_);
      throw std::system_error(nummer, std::system_category());
    }
  }
  ~Lauf() {
    close(lauscher_);
    close(wecker_);
  }

  void beginnen(Fertig fertig) {
    // The service keeps this run until the thread has been joined.
    faden_ = std::thread([this, fertig = std::move(fertig)]() mutable { schleife(std::move(fertig)); });
  }
  // Stops listening at once (the descriptor stays open until the run ends, so it is never reused under
  // the I/O thread); connections finish.
  void anhalten() {
    // The flag goes first: shutdown makes poll report the listener at once, and haltGesehen must
    // by then tell a wanted stop from a failure.
    bitte([this] { haltBitte_ = true; });
    shutdown(lauscher_, SHUT_RDWR);
  }
  // Closes everything now and waits for the thread.
  void beenden() {
    bitte([this] { endeBitte_ = true; });
    // Not to be reached with the service's lock_ held: the I/O thread may be waiting for that lock
    // in ausgefallen_, and the join would then not return.
    if (faden_.joinable()) faden_.join();
  }
  bool beendet() const { return beendet_.load(); }
  void verbinden() {
    if (faden_.joinable()) faden_.join();
  }

  // From a worker: the reply of connection `id`.
  void antworten(uint64_t id, std::string text) {
    bitte([&] { antworten_.emplace_back(id, std::move(text)); });
  }

 private:
  // A request runs through the phases in this order; one the reader refuses goes from lesen
  // straight to schreiben.
  enum class Phase { lesen, arbeiten, schreiben, auslaufen };
  struct Verbindung {
    int fd = -1;
    Phase phase = Phase::lesen;
    // Deadline of the current phase, without meaning in arbeiten. Reading does not renew it, so a
    // whole request has to arrive within optionen_.frist of being accepted; while writing, each
    // send that makes progress renews it.
    Uhr::time_point frist;
    dienst::AnfrageLeser leser;
    std::string antwort;
    size_t geschrieben = 0;
    size_t groesste = 0;  // the most bytes its buffer held
  };

  // Runs f under postLock_, then wakes the I/O thread. The write comes after the change, so the
  // round it wakes finds the change; several wakes before the next read add up in the counter and
  // cost one round.
  template <typename F>
  void bitte(F&& f) {
    {
      std::lock_guard<std::mutex> halt(postLock_);
      f();
    }
    const uint64_t eins = 1;
    [[maybe_unused]] ssize_t n = write(wecker_, &eins, sizeof eins);
  }

  void schleife(Fertig fertig) {
    if (fertig) melden([fertig = std::move(fertig)] { fertig(std::nullopt); });
    std::vector<char> lesepuffer(kLeseHoechstens);
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    Uhr::time_point annehmenAb{};  // after running out of descriptors: pause accepting until then

    for (;;) {
      bool ende = false, halt = false;
      std::vector<std::pair<uint64_t, std::string>> antworten;
      {
        std::lock_guard<std::mutex> h(postLock_);
        ende = endeBitte_;
        halt = haltBitte_;
        antworten.swap(antworten_);
      }
      if (ende) break;
      if (halt) lauschend_ = false;
      for (auto& [id, text] : antworten) {
        auto it = verbindungen_.find(id);
        if (it == verbindungen_.end() || it->second.phase != Phase::arbeiten) continue;
        it->second.antwort = std::move(text);
        it->second.phase = Phase::schreiben;
        it->second.frist = Uhr::now() + optionen_.frist;
        schreiben(it);
      }
      if (!lauschend_ && verbindungen_.empty()) break;

      const Uhr::time_point jetzt = Uhr::now();
      fds.clear();
      ids.clear();
      fds.push_back({wecker_, POLLIN, 0});
      // With the limit reached or during a pause the listener is left out, since a waiting
      // connection would make poll return at once, over and over; new peers stay in the backlog
      // meanwhile.
      const bool annehmen = lauschend_ &&
                            static_cast<int>(verbindungen_.size()) < optionen_.hoechstensVerbindungen &&
                            jetzt >= annehmenAb;
      if (annehmen) fds.push_back({lauscher_, POLLIN, 0});
      Uhr::time_point naechste = Uhr::time_point::max();
      if (lauschend_ && jetzt < annehmenAb) naechste = annehmenAb;
      for (auto& [id, v] : verbindungen_) {
        // A connection whose request is with the pool is not polled and has no deadline, so a
        // handler may take as long as it needs; antworten wakes the loop.
        if (v.phase == Phase::arbeiten) continue;
        fds.push_back({v.fd, static_cast<short>(v.phase == Phase::schreiben ? POLLOUT : POLLIN), 0});
        ids.push_back(id);
        naechste = std::min(naechste, v.frist);
      }
      int warten = -1;
      if (naechste != Uhr::time_point::max()) {
        // Rounded up, so that poll does not return a fraction before the deadline and spin: 0.4 ms
        // left waits 1 ms. An overdue deadline gives 0, more than a minute is cut to 60 000 ms,
        // and without a deadline -1 waits until something happens.
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(naechste - jetzt).count();
        warten = static_cast<int>(std::clamp<long long>(rest, 0, 60'000));
      }
      const int bereit = poll(fds.data(), fds.size(), warten);
      if (bereit < 0 && errno != EINTR) {
        // Nothing can be served any more: the service no longer runs.
        if (lauschend_ && !haltGesehen()) ausfallen();
        break;
      }

      if (bereit > 0 && (fds[0].revents & POLLIN)) {
        uint64_t zahl;
        // Sets the counter back to 0, or poll would return at once from now on. The posted work
        // itself is taken at the top of the next round.
        [[maybe_unused]] ssize_t n = read(wecker_, &zahl, sizeof zahl);
      }
      // fds holds the eventfd at 0, the listener at 1 when accepting, then the connections in the
      // order of ids: ids[0] belongs to fds[2], or to fds[1] when not accepting.
      size_t k = 1;
      if (annehmen) {
        const short ereignis = bereit > 0 ? fds[k].revents : 0;
        ++k;
        if (ereignis & (POLLERR | POLLNVAL | POLLHUP)) {
          if (!haltGesehen()) ausfallen();
          lauschend_ = false;
        } else if (ereignis & POLLIN) {
          annehmenAb = annehmenAlle();
        }
      }
      for (size_t i = 0; k < fds.size(); ++i, ++k) {
        auto it = verbindungen_.find(ids[i]);
        if (it == verbindungen_.end()) continue;
        if (bereit > 0 && fds[k].revents != 0) {
          try {
            bedienen(it, lesepuffer);
          } catch (const std::exception&) {
            schliessen(it);
            continue;
          }
        }
      }
      // Time-outs, for every connection that still waits for its peer.
      const Uhr::time_point danach = Uhr::now();
      for (auto it = verbindungen_.begin(); it != verbindungen_.end();) {
        auto naechster = std::next(it);
        if (it->second.phase != Phase::arbeiten && danach >= it->second.frist) schliessen(it);
        it = naechster;
      }
    }

    for (auto it = verbindungen_.begin(); it != verbindungen_.end();) {
      auto naechster = std::next(it);
      schliessen(it);
      it = naechster;
    }
    // Last step of the thread: aufraeumen joins a run once this is true, so that join is short.
    beendet_ = true;
  }

  // A listener shut down by `anhalten` is no failure.
  bool haltGesehen() {
    std::lock_guard<std::mutex> h(postLock_);
    return haltBitte_;
  }

  void melden(std::function<void()> arbeit) {
    if (optionen_.melden) optionen_.melden(std::move(arbeit));
    else plattform::aufHauptschleife(std::move(arbeit));
  }

  // The listener failed for good: out of the service, which no longer runs. The start was reported
  // already, so nothing more is said.
  void ausfallen() {
    shutdown(lauscher_, SHUT_RDWR);
    lauschend_ = false;
    // Runs on the I/O thread, so the service just moves this run to alte_; joining here would have
    // the thread wait for itself.
    ausgefallen_(this);
  }

  // Accepts until the backlog is empty or the connection limit is reached; the time before which
  // accepting pauses (now when it need not).
  Uhr::time_point annehmenAlle() {
    while (static_cast<int>(verbindungen_.size()) < optionen_.hoechstensVerbindungen) {
      const int fd = accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        const int nummer = errno;
        if (nummer == EAGAIN || nummer == EWOULDBLOCK) break;
        if (nummer == EINTR || nummer == ECONNABORTED || nummer == EPROTO || nummer == EPERM) continue;
        if (nummer == EMFILE || nummer == ENFILE || nummer == ENOBUFS || nummer == ENOMEM) {
          // The waiting connection stays in the backlog and keeps the listener readable, so the
          // loop leaves it alone for 100 ms instead of spinning until descriptors or memory are
          // free.
          return Uhr::now() + std::chrono::milliseconds(100);
        }
        if (!haltGesehen()) ausfallen();
        break;
      }
      Verbindung v;
      v.fd = fd;
      v.frist = Uhr::now() + optionen_.frist;
      verbindungen_.emplace(naechsteId_++, std::move(v));
    }
    return Uhr::time_point{};
  }

  using Eintrag = std::map<uint64_t, Verbindung>::iterator;

  void bedienen(Eintrag it, std::vector<char>& lesepuffer) {
    Verbindung& v = it->second;
    if (v.phase == Phase::schreiben) {
      schreiben(it);
      return;
    }
    const ssize_t n = recv(v.fd, lesepuffer.data(), lesepuffer.size(), 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      schliessen(it);
      return;
    }
    if (v.phase == Phase::auslaufen) {
      if (n == 0) schliessen(it);
      return;
    }
    using Stand = dienst::AnfrageLeser::Stand;
    const Stand stand = n == 0 ? v.leser.ende()
                               : v.leser.hinzu(std::string_view(lesepuffer.data(), static_cast<size_t>(n)), port_);
    v.groesste = std::max(v.groesste, v.leser.gepuffert());
    switch (stand) {
      case Stand::mehr:
        return;
      case Stand::schliessen:
        schliessen(it);
        return;
      case Stand::absage:
        v.antwort = dienst::antwortText(v.leser.absage().first, v.leser.absage().second);
        v.phase = Phase::schreiben;
        v.frist = Uhr::now() + optionen_.frist;
        schreiben(it);
        return;
      case Stand::fertig:
        v.phase = Phase::arbeiten;
        uebergeben(it->first, std::move(v.leser.anfrage()));
        return;
    }
  }

  // The request goes to the pool; its reply comes back through `antworten`.
  void uebergeben(uint64_t id, dienst::Anfrage anfrage) {
    // Weak, because a handler can outlast the run, whose beenden does not wait for the pool; the
    // reply is then dropped.
    std::weak_ptr<Lauf> schwach = weak_from_this();
    Wege wege = optionen_.wege ? optionen_.wege : Wege(&dienst::antwort);
    plattform::imHintergrund([schwach, id, wege = std::move(wege), anfrage = std::move(anfrage)] {
      std::pair<int, nlohmann::json> ergebnis;
      try {
        ergebnis = wege(anfrage.methode, anfrage.pfad, anfrage.koerper);
      } catch (const std::exception& f) {
        // A handler's exception becomes a 500 reply; without one the connection would stay in
        // arbeiten, which has no deadline.
        ergebnis = {500, {{"error", f.what()}}};
      } catch (...) {
        ergebnis = {500, {{"error", "Unerwarteter Fehler."}}};
      }
      std::string text = dienst::antwortText(ergebnis.first, ergebnis.second);
      if (auto lauf = schwach.lock()) lauf->antworten(id, std::move(text));
    });
  }

  void schreiben(Eintrag it) {
    Verbindung& v = it->second;
    // geschrieben lasts between calls: when 60 000 of 100 000 bytes were taken, the next call goes
    // on at 60 000 with 40 000 left.
    while (v.geschrieben < v.antwort.size()) {
      const ssize_t n = send(v.fd, v.antwort.data() + v.geschrieben, v.antwort.size() - v.geschrieben, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        schliessen(it);
        return;
      }
      v.geschrieben += static_cast<size_t>(n);
      v.frist = Uhr::now() + optionen_.frist;
    }
    // Swapping frees the memory now, where clear would keep it through the wait for the peer.
    std::string().swap(v.antwort);
    shutdown(v.fd, SHUT_WR);
    v.phase = Phase::auslaufen;
    v.frist = Uhr::now() + std::min<std::chrono::milliseconds>(kAuslaufen, optionen_.frist);
  }

  void schliessen(Eintrag it) {
    // Read before the erase, which destroys the connection; the trim comes after it, as the buffer
    // has to be freed first.
    const bool gross = it->second.groesste >= kGrosserPuffer;
    close(it->second.fd);
    verbindungen_.erase(it);
    if (gross) malloc_trim(0);
  }

  const int lauscher_;
  bool lauschend_ = true;  // I/O thread only
  int wecker_ = -1;
  const uint16_t port_;
  const Optionen optionen_;
  const std::function<void(Lauf*)> ausgefallen_;
  std::thread faden_;
  std::atomic<bool> beendet_{false};

  // Guards the three fields below. The service stops a run while holding its own lock_, so lock_
  // must not be taken under this one.
  std::mutex postLock_;
  bool haltBitte_ = false;
  bool endeBitte_ = false;
  std::vector<std::pair<uint64_t, std::string>> antworten_;

  // I/O thread only.
  std::map<uint64_t, Verbindung> verbindungen_;
  uint64_t naechsteId_ = 1;
};

LokalerDienst& LokalerDienst::shared() {
  // Left undeleted, so that no destructor joins threads while the process exits.
  static LokalerDienst* einziger = new LokalerDienst(Optionen{});
  return *einziger;
}

LokalerDienst::LokalerDienst(Optionen optionen) : optionen_(std::move(optionen)) {}

LokalerDienst::~LokalerDienst() {
  std::shared_ptr<Lauf> lauf;
  std::list<std::shared_ptr<Lauf>> alte;
  {
    std::lock_guard<std::mutex> halt(lock_);
    lauf.swap(lauf_);
    alte.swap(alte_);
  }
  if (lauf) lauf->beenden();
  for (auto& a : alte) a->beenden();
}

void LokalerDienst::starten(Fertig fertig) {
  std::unique_lock<std::mutex> halt(lock_);
  aufraeumen();
  if (lauf_) {
    // Unlocked before the callback, which may call back into the service; lock_ is not recursive.
    halt.unlock();
    if (fertig) fertig(std::nullopt);
    return;
  }
  int fd = -1;
  uint16_t port = 0;
  // With ersterPort 9000 and ports 3 this tries 9000, 9001 and 9002, the same range the message
  // names; the first that can be set up is taken.
  for (int i = 0; i < optionen_.ports && fd < 0; ++i) {
    port = static_cast<uint16_t>(optionen_.ersterPort + i);
    fd = lauscherAuf(port);
  }
  if (fd < 0) {
    halt.unlock();
    if (fertig) {
      fertig("Kein freier Port zwischen " + std::to_string(optionen_.ersterPort) + " und " +
             std::to_string(optionen_.ersterPort + optionen_.ports - 1) + ".");
    }
    return;
  }
  try {
    auto lauf = std::make_shared<Lauf>(fd, port, optionen_, [this](Lauf* l) {
      {
        std::lock_guard<std::mutex> h(lock_);
        // The run is no longer the current one: anhalten has put it into alte_ itself.
        if (lauf_.get() != l) return;
        alte_.push_back(std::move(lauf_));
        lauf_.reset();
      }
      geaendert();
    });
    lauf_ = lauf;
    port_ = port;
    lauf->beginnen(std::move(fertig));
  } catch (const std::exception& f) {
    lauf_.reset();
    halt.unlock();
    if (fertig) fertig(std::string("Der Dienst ließ sich nicht starten: ") + f.what());
    return;
  }
  halt.unlock();
  geaendert();
}

void LokalerDienst::anhalten() {
  bool lief = false;
  {
    std::lock_guard<std::mutex> halt(lock_);
    if (lauf_) {
      lief = true;
      lauf_->anhalten();
      alte_.push_back(std::move(lauf_));
      lauf_.reset();
    }
    port_ = 0;
    aufraeumen();
  }
  if (lief) geaendert();
}

void LokalerDienst::beobachten(std::function<void()> beobachter) {
  std::lock_guard<std::mutex> halt(lock_);
  beobachter_ = std::move(beobachter);
}

// Takes lock_ itself, so callers release it first. The observer is copied out and called without
// the lock, so it may ask laeuft or port.
void LokalerDienst::geaendert() {
  std::function<void()> beobachter;
  {
    std::lock_guard<std::mutex> halt(lock_);
    beobachter = beobachter_;
  }
  if (!beobachter) return;
  if (optionen_.melden) optionen_.melden(std::move(beobachter));
  else plattform::aufHauptschleife(std::move(beobachter));
}

bool LokalerDienst::laeuft() const {
  std::lock_guard<std::mutex> halt(lock_);
  return lauf_ != nullptr;
}

uint16_t LokalerDienst::port() const {
  std::lock_guard<std::mutex> halt(lock_);
  return port_;
}

// Needs lock_ held. Joins the runs whose thread has reached its end and leaves the others for a
// later start or stop, so neither waits for open connections.
void LokalerDienst::aufraeumen() {
  for (auto it = alte_.begin(); it != alte_.end();) {
    if ((*it)->beendet()) {
      (*it)->verbinden();
      it = alte_.erase(it);
    } else {
      ++it;
    }
  }
}
