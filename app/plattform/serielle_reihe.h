// A serial queue: items run one after another in the order given, on one thread of the queue's own, never
// two at once. Thread-safe. An item's exception is dropped. The destructor runs the items already given,
// then ends the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plattform {

class SerielleReihe {
 public:
  SerielleReihe();
  ~SerielleReihe();
  SerielleReihe(const SerielleReihe&) = delete;
  SerielleReihe& operator=(const SerielleReihe&) = delete;

  void einreihen(std::function<void()> arbeit);
  // Waits until every item given before the call has run. Not from inside an item of this queue.
  void warte();

 private:
  void schleife();

  std::mutex lock_;
  std::condition_variable neu_;
  std::condition_variable erledigt_;
  std::deque<std::function<void()>> wartend_;
  unsigned long long gegeben_ = 0;
  unsigned long long fertig_ = 0;
  bool ende_ = false;
  std::thread faden_;
};

}  // namespace plattform
