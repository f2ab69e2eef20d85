#include "plattform/elastischer_pool.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace plattform {
namespace {

void ausfuehren(std::function<void()>& arbeit) {
  try {
    arbeit();
  } catch (...) {
  }
  arbeit = nullptr;
}

}  // namespace

ElastischerPool& ElastischerPool::global() {
  static ElastischerPool* pool = new ElastischerPool();  // never destroyed: items may run at exit
  return *pool;
}

void imHintergrund(std::function<void()> arbeit) { ElastischerPool::global().einreihen(std::move(arbeit)); }

ElastischerPool::ElastischerPool(std::chrono::milliseconds ruhe, int hoechstens)
    : ruhe_(ruhe), hoechstens_(std::max(1, hoechstens)) {}

ElastischerPool::~ElastischerPool() {
  std::list<std::thread> alle;
  {
    std::lock_guard halt(lock_);
    ende_ = true;
  }
  neu_.notify_all();
  // Threads started while the last items run are joined too.
  for (;;) {
    {
      std::lock_guard halt(lock_);
      if (faeden_.empty()) break;
      alle.splice(alle.end(), faeden_);
    }
    for (std::thread& t : alle) t.join();
    alle.clear();
  }
}

int ElastischerPool::faeden() const {
  std::lock_guard halt(lock_);
  return static_cast<int>(faeden_.size());
}

int ElastischerPool::freie() const {
  std::lock_guard halt(lock_);
  return frei_;
}

void ElastischerPool::einreihen(std::function<void()> arbeit) {
  std::unique_lock halt(lock_);
  // An idle thread for every item already waiting and for this one: hand it over. Otherwise a thread of
  // its own, so that it never waits behind a busy item.
  if (frei_ > static_cast<int>(wartend_.size()) ||
      static_cast<int>(faeden_.size()) >= hoechstens_) {
    wartend_.push_back(std::move(arbeit));
    halt.unlock();
    neu_.notify_one();
    return;
  }
  auto erste = std::make_shared<std::function<void()>>(std::move(arbeit));
  try {
    faeden_.emplace_back([this, erste] { arbeiter(std::move(*erste)); });
  } catch (const std::system_error&) {
    // No thread to be had: the item waits for one of the running threads.
    wartend_.push_back(std::move(*erste));
  }
}

void ElastischerPool::arbeiter(std::function<void()> erste) {
  ausfuehren(erste);
  std::unique_lock halt(lock_);
  for (;;) {
    if (!wartend_.empty()) {
      std::function<void()> arbeit = std::move(wartend_.front());
      wartend_.pop_front();
      halt.unlock();
      ausfuehren(arbeit);
      halt.lock();
      continue;
    }
    if (ende_) return;
    ++frei_;
    const bool geweckt = neu_.wait_for(halt, ruhe_, [&] { return ende_ || !wartend_.empty(); });
    --frei_;
    if (!geweckt) {
      // Idle too long: the thread leaves the list detached, so nobody has to join it later (nor is it left
      // unjoined at exit). It touches nothing of the pool after the lock is released.
      if (!ende_) {
        const std::thread::id ich = std::this_thread::get_id();
        for (auto it = faeden_.begin(); it != faeden_.end(); ++it)
          if (it->get_id() == ich) {
            it->detach();
            faeden_.erase(it);
            break;
          }
      }
      return;
    }
  }
}

}  // namespace plattform
