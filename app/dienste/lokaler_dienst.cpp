/*
 * Starts and stops the loopback HTTP service, while DienstReaktor does the serving. `starten`
 * binds a port and hands the socket to a new reactor in `lauf_`; a stop or a listener failure
 * moves that reactor to `alte_`, where a later `aufraeumen` joins it once it has ended. `lock_`
 * guards this state, and the watcher is notified only after it is released.
 */
#include "dienste/lokaler_dienst.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dienste/dienst_reaktor.h"
#include "plattform/hauptschleife.h"

namespace {

// A listening socket on 127.0.0.1:port, or -1 when it cannot be set up there.
int lauscherAuf(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int ja = 1;
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // SO_REUSEADDR lets a restart bind while old connections linger in TIME_WAIT; a port with a live
  // listener still fails and gives -1.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LokalerDienst& LokalerDienst::shared() {
  static LokalerDienst* einziger = new LokalerDienst(Optionen{});
  return *einziger;
}

LokalerDienst::LokalerDienst(Optionen optionen) : optionen_(std::move(optionen)) {}

LokalerDienst::~LokalerDienst() {
  std::shared_ptr<DienstReaktor> lauf;
  std::list<std::shared_ptr<DienstReaktor>> alte;
  {
    std::lock_guard<std::mutex> halt(lock_);
    // Swapped out under the lock but ended outside it: the reactor's callback takes `lock_` too,
    // then finds `lauf_` empty and returns.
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
    // Released first, since `fertig` may call `port()` or `laeuft()`, which lock the same
    // non-recursive mutex.
    halt.unlock();
    if (fertig) fertig(std::nullopt);
    return;
  }
  int fd = -1;
  uint16_t port = 0;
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
    auto lauf = std::make_shared<DienstReaktor>(fd, port, optionen_, [this](DienstReaktor* l) {
      {
        std::lock_guard<std::mutex> h(lock_);
        // A reactor already stopped sits in `alte_`; its late report must not push out a newer
        // one.
        if (lauf_.get() != l) return;
        // Kept rather than dropped, so that it outlives its own callback.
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

void LokalerDienst::geaendert() {
  std::function<void()> beobachter;
  {
    std::lock_guard<std::mutex> halt(lock_);
    // Copied so that the watcher runs without the lock; one replaced meanwhile may still run once.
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

void LokalerDienst::aufraeumen() {
  for (auto it = alte_.begin(); it != alte_.end();) {
    // Reactors still finishing connections stay listed, so the lock is not held waiting for them.
    if ((*it)->beendet()) {
      (*it)->verbinden();
      it = alte_.erase(it);
    } else {
      ++it;
    }
  }
}
