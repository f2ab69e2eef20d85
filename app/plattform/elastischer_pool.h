// The global user-initiated queue: items run concurrently, each at once on an idle thread of the pool or on
// a new one, so an item that waits (on the gateway's lock, say) never holds back another caller's item.
// Only beyond `hoechstens` busy threads do items wait for a free one. Idle threads end after `ruhe`.
// Thread-safe; an item's exception is dropped. The destructor runs what was given, then joins every thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace plattform {

class ElastischerPool {
 public:
  // The process's pool; it lives to the process's end.
  static ElastischerPool& global();

  explicit ElastischerPool(std::chrono::milliseconds ruhe = std::chrono::seconds(10), int hoechstens = 64);
  ~ElastischerPool();
  ElastischerPool(const ElastischerPool&) = delete;
  ElastischerPool& operator=(const ElastischerPool&) = delete;

  void einreihen(std::function<void()> arbeit);
  // Threads alive now (busy or idle).
  int faeden() const;
  // Threads idle now, waiting for an item.
  int freie() const;

 private:
  void arbeiter(std::function<void()> erste);

  const std::chrono::milliseconds ruhe_;
  const int hoechstens_;
  mutable std::mutex lock_;
  std::condition_variable neu_;
  std::deque<std::function<void()>> wartend_;
  std::list<std::thread> faeden_;
  int frei_ = 0;  // threads waiting for an item
  bool ende_ = false;
};

// ElastischerPool::global().einreihen(arbeit).
void imHintergrund(std::function<void()> arbeit);

}  // namespace plattform
