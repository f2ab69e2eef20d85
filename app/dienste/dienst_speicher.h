// The memory budget of one start of the local service: the bytes of request bodies, of the routes' work
// and of replies in flight, counted together against one limit. The reactor takes a body's bytes before it
// reads the body and a reply's once it exists; a route that needs much memory takes its share for the
// time it works (`Arbeitsanteil`) on the budget of the request it answers. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace dienst {

// The service's budget: 512 MiB.
inline constexpr uint64_t kSpeicherBudget = uint64_t{512} << 20;

class Speicherkonto {
 public:
  explicit Speicherkonto(uint64_t grenze) : grenze_(grenze) {}
  Speicherkonto(const Speicherkonto&) = delete;
  Speicherkonto& operator=(const Speicherkonto&) = delete;

  uint64_t grenze() const { return grenze_; }
  uint64_t belegt() const;

  // Takes a body's `bytes` when all that is held, with them, stays within half the budget, so that the
  // work of the requests already read finds room; or when nothing is held (a body larger than that still
  // goes, alone). False otherwise.
  bool nehmen(uint64_t bytes);
  // Takes `bytes` whether they fit or not: memory that exists already.
  void dazu(uint64_t bytes);
  // Gives bytes back.
  void zurueck(uint64_t bytes);

  // The route work of this thread goes to `konto` while the scope lives (none: it is not counted).
  class Fuer {
   public:
    explicit Fuer(Speicherkonto* konto);
    ~Fuer();
    Fuer(const Fuer&) = delete;
    Fuer& operator=(const Fuer&) = delete;

   private:
    Speicherkonto* vorher_;
  };

 private:
  friend class Arbeitsanteil;
  // A work share's number: the oldest share held goes on even beyond the limit, so that shares that grow
  // never wait for each other for ever.
  uint64_t anmelden();
  // Waits until `bytes` fit, or until share `nummer` is the oldest held.
  void warten(uint64_t bytes, uint64_t nummer);
  void abmelden(uint64_t nummer, uint64_t bytes);

  const uint64_t grenze_;
  mutable std::mutex lock_;
  std::condition_variable frei_;
  uint64_t belegt_ = 0;
  uint64_t naechste_ = 0;
  std::set<uint64_t> anteile_;  // the work shares held or waiting
};

// A share of the current thread's budget for route work, held while it lives; grows with `mehr`. Without
// a budget on this thread (`Speicherkonto::Fuer`) nothing is counted and nothing waits.
class Arbeitsanteil {
 public:
  explicit Arbeitsanteil(uint64_t bytes = 0);
  ~Arbeitsanteil();
  Arbeitsanteil(const Arbeitsanteil&) = delete;
  Arbeitsanteil& operator=(const Arbeitsanteil&) = delete;

  // Waits for `bytes` more.
  void mehr(uint64_t bytes);

 private:
  Speicherkonto* konto_;
  uint64_t nummer_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace dienst
