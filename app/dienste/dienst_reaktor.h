// The reactor of one start of the local service: the listening socket it is given and a few I/O threads
// (epoll) that accept while there are places, read and check each request, answer it at once or hand it to
// the pool of its lane, write the reply and close, within the time limits of `LokalerDienst::Optionen`. A
// thread ends once the listener is closed and its last connection is gone. Made, stopped and ended by
// `LokalerDienst`; its members are safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dienste/lokaler_dienst.h"

namespace dienst {
struct Anfrage;
class Speicherkonto;
}

class DienstReaktor : public std::enable_shared_from_this<DienstReaktor> {
 public:
  // Takes over `lauscher`, a listening socket on `port` (closed with the reactor, or when this throws).
  // `ausgefallen` runs once, on an I/O thread, when the listener fails for good after the start.
  DienstReaktor(int lauscher, uint16_t port, const LokalerDienst::Optionen& optionen,
                std::function<void(DienstReaktor*)> ausgefallen);
  ~DienstReaktor();
  DienstReaktor(const DienstReaktor&) = delete;
  DienstReaktor& operator=(const DienstReaktor&) = delete;

  // Starts the I/O threads; the first reports the start through `Optionen::melden` (or the main loop).
  void beginnen(LokalerDienst::Fertig fertig);
  // Stops listening at once (the descriptor stays open until the reactor ends, so it is never reused under
  // the I/O threads); connections finish.
  void anhalten();
  // Closes everything now and waits for the threads.
  void beenden();
  // Every I/O thread has ended; `verbinden` then joins them without waiting.
  bool beendet() const;
  void verbinden();

 private:
  class Faden;  // one I/O thread with its epoll set and its connections
  // Where a complete request is answered: on the elastic pool (it may wait for the library) or on the
  // service's own threads (its route never calls the library).
  enum class Spur { kern, neben };

  static Lieferung beantworten(const LokalerDienst::Wege& wege, const dienst::Anfrage& anfrage);
  std::atomic<int>& laufende(Spur spur) { return spur == Spur::kern ? laufende_ : nebenher_; }
  // A place among the heads, bodies, parked bodies or answered requests of all threads, if fewer than
  // `grenze` are taken.
  bool nehmen(std::atomic<int>& zahl, int grenze);
  // Gives a place back; a thread that found none waits for this.
  void weniger(std::atomic<int>& zahl, int grenze);
  void melden(std::function<void()> arbeit);
  // The listener failed for good: out of the service, which no longer runs. The start was reported
  // already, so nothing more is said. Once for all threads.
  void ausfallen();
  // A connection or a request on a pool begins, or ends.
  void aktiver();
  void stiller();
  // Since when nothing has been open or answered, while what that left has not been given back yet.
  std::optional<std::chrono::steady_clock::time_point> stillAb() const;
  // Gives back, once the service has been idle for a while, what its requests left in the allocator.
  void aufraeumen();

  const int lauscher_;
  const uint16_t port_;
  LokalerDienst::Optionen optionen_;
  const std::function<void(DienstReaktor*)> ausgefallen_;
  std::vector<std::unique_ptr<Faden>> faeden_;
  std::atomic<bool> halt_{false};
  std::atomic<bool> ende_{false};
  std::atomic<bool> ausgefallenGemeldet_{false};
  std::atomic<int> beendet_{0};
  const int koepfeGrenze_;
  // The memory of bodies, route work and replies in flight.
  const std::shared_ptr<dienst::Speicherkonto> konto_;
  std::atomic<int> koepfe_{0};    // connections waiting for or reading their head (or parked), all threads
  std::atomic<int> koerper_{0};   // connections reading their body, the same
  std::atomic<int> geparkte_{0};  // heads whose body waits for room, the same
  std::atomic<int> laufende_{0};  // requests being answered on the pool, all threads together
  std::atomic<int> nebenher_{0};  // requests being answered on the service's own threads, the same
  std::atomic<int> aktiv_{0};     // open connections and requests on a pool, all threads together
  std::atomic<std::chrono::steady_clock::rep> stillSeit_{0};  // when `aktiv_` last fell to 0
  std::atomic<bool> aufgeraeumt_{true};
};
