// The library's one worker pool: a fixed set of threads that runs one job (a range of items cut into
// equal contiguous parts) at a time, with the calling thread working as one more. Not reentrant: jobs
// come only from the thread that holds the API lock, and a body never starts another job.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ph {

class Workers {
 public:
  using Body = std::function<void(int, unsigned long long, unsigned long long)>;

  // Starts n threads (n may be 0: every job then runs on the caller alone).
  explicit Workers(int n);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs body(part, begin, end) for every non-empty part of [0, total) cut into `parts` parts of
  // ceil(total / parts) items; returns when all parts are finished. parts >= 1.
  void run(unsigned long long total, int parts, const Body& body);

  int size() const { return static_cast<int>(threads_.size()); }

 private:
  void claim(std::unique_lock<std::mutex>& lock);
  void loop();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  const Body* job_ = nullptr;
  unsigned long long total_ = 0;
  unsigned long long chunk_ = 0;
  int parts_ = 0;
  int next_ = 0;
  int finished_ = 0;
  bool stop_ = false;
};

// The pool of the library (null before the first successful ph_start) and the part limit of every
// pool loop, set by the runner that is about to work.
Workers* pool();
void install_pool(int threads);
extern int run_threads;

// Runs body(part, begin, end) over [0, total) in at most `parts` parts (bounded by total and by the pool
// size + 1); one part runs directly on the calling thread.
template <class F>
void chunks(unsigned long long total, int parts, F&& body) {
  unsigned long long p = std::max<unsigned long long>(1, std::min<unsigned long long>(
      static_cast<unsigned long long>(std::max(parts, 1)), total));
  if (Workers* w = pool()) {
    p = std::min<unsigned long long>(p, static_cast<unsigned long long>(w->size()) + 1);
    if (p > 1) {
      Workers::Body wrapped = [&body](int part, unsigned long long b, unsigned long long e) { body(part, b, e); };
      w->run(total, static_cast<int>(p), wrapped);
    } else if (total > 0) {
      body(0, 0ULL, total);
    }
    return;
  }
  const unsigned long long size = (total + p - 1) / p;
  for (unsigned long long i = 0; i < p; ++i) {
    const unsigned long long b = i * size, e = std::min(b + size, total);
    if (b < e) body(static_cast<int>(i), b, e);
  }
}

// Items below which a loop stays on the calling thread.
inline constexpr unsigned long long kParallelMin = 1ULL << 15;

// Parts that `parallel` and the per-part reductions ask for a loop of `total` items.
inline int parallel_parts(unsigned long long total) { return total >= kParallelMin ? run_threads : 1; }

template <class F>
void parallel(unsigned long long total, F&& body) {
  chunks(total, parallel_parts(total),
         [&body](int, unsigned long long b, unsigned long long e) { body(b, e); });
}

}  // namespace ph
