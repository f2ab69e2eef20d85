/*
 * Runs one job at a time on a fixed set of threads plus the caller. run() publishes the job under
 * the mutex and wakes the threads; they and the caller then take part numbers in claim(), which
 * drops the lock only while the body runs. The caller clears the job pointer once every part is
 * finished, because it points at the caller's own body.
 */
#include "core/workers.h"

#include <memory>

namespace ph {

int run_threads = 1;

namespace {
std::unique_ptr<Workers>& pool_holder() {
  static std::unique_ptr<Workers> holder;
  return holder;
}
}  // namespace

Workers* pool() { return pool_holder().get(); }

void install_pool(int threads) { pool_holder() = std::make_unique<Workers>(threads - 1); }

Workers::Workers(int n) {
  threads_.reserve(static_cast<size_t>(std::max(n, 0)));
  try {
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
  } catch (...) {
    {
      // A destructor does not run for an object whose constructor threw, so the threads already
      // started are stopped and joined here.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
    throw;
  }
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::run(unsigned long long total, int parts, const Body& body) {
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &body;
  total_ = total;
  parts_ = std::max(parts, 1);
  chunk_ = (total + static_cast<unsigned long long>(parts_) - 1) / static_cast<unsigned long long>(parts_);
  next_ = 0;
  finished_ = 0;
  work_.notify_all();
  while (next_ < parts_) claim(lock);
  done_.wait(lock, [this] { return finished_ == parts_; });
  job_ = nullptr;
}

void Workers::claim(std::unique_lock<std::mutex>& lock) {
  const int i = next_++;
  const Body* body = job_;
  const unsigned long long begin = static_cast<unsigned long long>(i) * chunk_;
  const unsigned long long end = std::min(begin + chunk_, total_);
  lock.unlock();
  // With 5 items in 4 parts chunk_ is 2 and part 3 gets begin 6, end 5: the body is skipped, but
  // the part still counts as finished.
  if (begin < end) (*body)(i, begin, end);
  lock.lock();
  if (++finished_ == parts_) done_.notify_all();
}

void Workers::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || (job_ != nullptr && next_ < parts_); });
    if (stop_) return;
    claim(lock);
  }
}

}  // namespace ph
