// The local HTTP service for scripts on the same machine: HTTP/1.1 on 127.0.0.1, on the first port of
// 7746 … 7755 that can be bound; one request per connection, one JSON reply, then the connection closes.
// POSIX sockets, no GTK. Each start runs a reactor (dienst_reaktor.h): a few I/O threads that share the
// listener (epoll), each accepting, reading and writing its own connections; a complete request runs on the
// elastic pool, on a few threads of the service's own when its route never calls the library, or at once on
// its I/O thread when the routes say it answers without waiting. All members are safe from any thread;
// `starten` and `anhalten` are meant for the main thread (the menu).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "gemeinsam/lieferung.h"

class DienstReaktor;

class LokalerDienst {
 public:
  // Gets nothing when the service runs, else a German message for the user.
  using Fertig = std::function<void(std::optional<std::string> fehler)>;
  // Method, path without query, body bytes → the reply.
  using Wege = std::function<Lieferung(const std::string& methode, const std::string& pfad,
                                       const std::string& koerper)>;

  struct Optionen {
    uint16_t ersterPort = 7746;
    int ports = 10;
    // A connection whose request is not complete this long after it was accepted closes without reply
    // (a body that waited for room counts from when it could go on).
    std::chrono::milliseconds frist = std::chrono::seconds(30);
    // A connection whose request head is not complete this long after it was accepted closes without reply.
    std::chrono::milliseconds kopfFrist = std::chrono::seconds(5);
    // Once the head is complete, the body has this long and one second more per MiB it announces (a least
    // rate of 1 MiB/s that a slow sender cannot stretch), never beyond `frist`; else the connection closes
    // without reply. A reply has as long from its first byte, by its own size; else the connection closes.
    std::chrono::milliseconds koerperFrist = std::chrono::seconds(5);
    // Connections reading their body at once, bodies waiting unread for room, and requests being answered
    // at once, each counted on its own (the answered ones once for the library's routes and once for the
    // others). A body that has not begun holds no body place and no room in `speicher`. A body that begins
    // and finds no body place, or no room, takes those of a body that has fallen behind the least rate
    // after a grace of 2 s, the one that has done so the longest; with none, its body waits unread, and
    // beyond this many waiting bodies, or after waiting `frist`, it is answered 503. Requests beyond the
    // answering limit wait, read, until one is answered.
    int hoechstensVerbindungen = 64;
    // Connections waiting for or reading their head (and those whose body waits), apart from the bodies
    // being read; 0: 4096, at most a quarter of the descriptors the process may open. A fresh connection
    // beyond them takes the place of one that has waited a little (50 ms) for its head; with none, it
    // waits in the listen backlog.
    int hoechstensKoepfe = 0;
    // Bytes of request bodies (from their first bytes on, by the announced size), of the work of routes
    // that count theirs, and of replies not yet written, together, never beyond them: a body is read only
    // while all of it stays within half of them (else it waits unread), a route's work waits for room, the
    // oldest first, and is answered 503 when it can never have it.
    uint64_t speicher = uint64_t{512} << 20;
    // I/O threads; 0: half the processor cores, 1 to 4.
    int faeden = 0;
    // The route table; empty: the application's own routes.
    Wege wege;
    // Requests that the route table answers at once, without waiting for anything, are answered on the I/O
    // thread. Empty with `wege` given: none; empty otherwise: those of the application's own routes.
    std::function<bool(const std::string& methode, const std::string& pfad)> sofort;
    // Requests whose route never waits for the library are answered on threads of the service's own, so
    // that they never wait behind requests that do. Empty with `wege` given: none; empty otherwise: those
    // of the application's own routes.
    std::function<bool(const std::string& methode, const std::string& pfad)> ohneKern;
    // A route's reply decided by the head alone, before the body is read (a body beyond the route's own
    // limit). Empty with `wege` given: none; empty otherwise: that of the application's own routes.
    std::function<std::optional<Lieferung>(const std::string& methode, const std::string& pfad, uint64_t laenge)>
        vorab;
    // Run on a pool thread once the service has been idle for 2 s: what the route table keeps for its next
    // request goes back. Empty with `wege` given: nothing; empty otherwise: that of the application's own
    // routes.
    std::function<void()> aufraeumen;
    // Where the completion of a start goes when the I/O thread reports it; empty: the main loop.
    std::function<void(std::function<void()>)> melden;
  };

  // The process's service on 7746 … 7755; made on first use, never destroyed.
  static LokalerDienst& shared();

  explicit LokalerDienst(Optionen optionen);
  // Stops the listener, closes every connection and joins the I/O threads (replies still being computed
  // are dropped).
  ~LokalerDienst();
  LokalerDienst(const LokalerDienst&) = delete;
  LokalerDienst& operator=(const LokalerDienst&) = delete;

  // Sets up the listener on the first free port. Already running: `fertig(nullopt)` at once, on the
  // calling thread. No port free: `fertig("Kein freier Port zwischen 7746 und 7755.")` at once, on the
  // calling thread. Otherwise the I/O thread reports through the main loop, once: nothing when it serves,
  // or "Der Dienst ließ sich nicht starten: " and the reason.
  void starten(Fertig fertig);
  // Closes the listener; `port()` reads 0 afterwards. Open connections finish their request.
  void anhalten();
  bool laeuft() const;
  // The port of the last successful start; 0 before the first start and after `anhalten`.
  uint16_t port() const;
  // `beobachter` runs on the main loop (or through `Optionen::melden`) after every start, stop or failure
  // of the listener, whoever caused it; it reads `laeuft()` and `port()` itself. One watcher; a new one
  // replaces the old, an empty one removes it.
  void beobachten(std::function<void()> beobachter);

 private:
  void aufraeumen();  // with lock_ held: joins the I/O threads that have ended
  void geaendert();   // hands the watcher's call to the main loop

  const Optionen optionen_;
  mutable std::mutex lock_;
  std::shared_ptr<DienstReaktor> lauf_;             // the running listener, if any
  std::list<std::shared_ptr<DienstReaktor>> alte_;  // stopped or failed ones, still finishing connections
  uint16_t port_ = 0;
  std::function<void()> beobachter_;
};
