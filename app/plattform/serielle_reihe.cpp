/*
 * Callers append under the lock, the one worker takes from the front, and two counters tell
 * warte() how far it has come.
 */
#include "plattform/serielle_reihe.h"

namespace plattform {

// faden_ is declared last, so the lock, queue and counters exist before schleife() uses them.
SerielleReihe::SerielleReihe() : faden_([this] { schleife(); }) {}

SerielleReihe::~SerielleReihe() {
  {
    std::lock_guard halt(lock_);
    ende_ = true;
  }
  neu_.notify_one();
  faden_.join();
}

void SerielleReihe::einreihen(std::function<void()> arbeit) {
  {
    std::lock_guard halt(lock_);
    wartend_.push_back(std::move(arbeit));
    ++gegeben_;
  }
  neu_.notify_one();
}

void SerielleReihe::warte() {
  std::unique_lock halt(lock_);
  // Items given later do not prolong the wait.
  const unsigned long long ziel = gegeben_;
  erledigt_.wait(halt, [&] { return fertig_ >= ziel; });
}

void SerielleReihe::schleife() {
  std::unique_lock halt(lock_);
  for (;;) {
    neu_.wait(halt, [&] { return ende_ || !wartend_.empty(); });
    if (wartend_.empty()) return;  // ende_ and nothing left
    std::function<void()> arbeit = std::move(wartend_.front());
    wartend_.pop_front();
    halt.unlock();
    try {
      arbeit();
    } catch (...) {
    }
    // Destroys the item's captures outside the lock and before it counts as done.
    arbeit = nullptr;
    halt.lock();
    ++fertig_;
    erledigt_.notify_all();
  }
}

}  // namespace plattform
