// The memory budget of one start of the local service: the bytes of request bodies, of the routes' work
// and of replies in flight, counted together against one limit that they never pass together. The reactor
// takes a body's bytes once the body begins; each request answered on a worker has a share of the budget
// (`Arbeitsanteil`) that starts with its body, grows before its route allocates and ends as the bytes of
// its reply, which stay taken until the reply is out. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace dienst {

// The service's budget: 512 MiB.
inline constexpr uint64_t kSpeicherBudget = uint64_t{512} << 20;

// The reply of status 503 when the service cannot take more large requests now.
extern const char* const kAusgelastet;

// A route's work finds no room in the budget: the German reply of status 503.
class Speichermangel : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Speicherkonto {
 public:
  // A share that has waited `geduld` for room is refused as busy: long enough for the runs ahead of it on
  // a slow machine, short of waiting for ever.
  explicit Speicherkonto(uint64_t grenze, std::chrono::milliseconds geduld = std::chrono::minutes(5))
      : grenze_(grenze), geduld_(geduld) {}
  Speicherkonto(const Speicherkonto&) = delete;
  Speicherkonto& operator=(const Speicherkonto&) = delete;

  uint64_t grenze() const { return grenze_; }
  uint64_t belegt() const;
  // Shares waiting for room now.
  size_t wartend() const;

  // Takes a body's `bytes` when all that is held, with them, stays within half the budget, so that the
  // work of the requests already read finds room; or when nothing is held (a body larger than that still
  // goes, alone). False otherwise.
  bool nehmen(uint64_t bytes);
  // Takes `bytes` whether they fit or not: memory that exists already (a small reply).
  void dazu(uint64_t bytes);
  // Gives bytes back.
  void zurueck(uint64_t bytes);

 private:
  friend class Arbeitsanteil;
  struct Wartend {
    uint64_t bytes;     // waited for
    uint64_t gehalten;  // held by the share meanwhile
    bool abgewiesen;    // must give up, so that an older share can go on
  };
  uint64_t anmelden();
  // Waits until `bytes` fit beside all that is held and, for a younger share, beside what the oldest
  // waiting share waits for; throws Speichermangel when they never can.
  void warten(uint64_t nummer, uint64_t bytes, uint64_t gehalten);
  // With lock_ held: waiting shares hold memory that only they give back; when the oldest of them could
  // not go on even once every other holder is done, the youngest give up.
  void entwirren();

  const uint64_t grenze_;
  const std::chrono::milliseconds geduld_;
  mutable std::mutex lock_;
  std::condition_variable frei_;
  uint64_t belegt_ = 0;
  uint64_t naechste_ = 0;
  std::map<uint64_t, Wartend> wartend_;  // by age, the oldest first
};

// The share of one request, made by whoever answers it on a worker thread: it takes over the bytes of the
// request's body, already on `konto`, and is the share of this thread's route work while it lives.
// Whatever it still holds when it ends goes back.
class Arbeitsanteil {
 public:
  Arbeitsanteil(Speicherkonto& konto, uint64_t koerper);
  ~Arbeitsanteil();
  Arbeitsanteil(const Arbeitsanteil&) = delete;
  Arbeitsanteil& operator=(const Arbeitsanteil&) = delete;

  uint64_t gehalten() const { return bytes_; }
  // Waits for `bytes` more; throws Speichermangel when they cannot be had.
  void mehr(uint64_t bytes);
  // Keeps `bytes` on the budget for the reply that now exists (taken beyond the share if it held less) and
  // gives back the rest; from then on the share holds nothing. The caller gives them back later.
  uint64_t uebergeben(uint64_t bytes);

  // The share of this thread's route work, if any.
  static Arbeitsanteil* aktuell();

 private:
  Speicherkonto& konto_;
  const uint64_t nummer_;
  uint64_t bytes_;
  Arbeitsanteil* vorher_;
};

// Route work of this thread: waits for `bytes` more on its share (nothing is counted without one); throws
// Speichermangel when they cannot be had.
void speicherBrauchen(uint64_t bytes);

}  // namespace dienst
