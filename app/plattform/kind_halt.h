// One caller's stop for its child programs: a child that a thread starts inside a `HaltFuer` scope of a halt
// (plattform/kindprozess.h) ends, with everything it started, once the halt is called, as at its time limit
// (SIGTERM, then SIGKILL for what is left after its grace period); one the scope starts after that does not
// start. Other callers' children run on. A halt stays called. Thread-safe.
#pragma once

#include <atomic>

namespace plattform {

class KindHalt {
 public:
  KindHalt();
  ~KindHalt();
  KindHalt(const KindHalt&) = delete;
  KindHalt& operator=(const KindHalt&) = delete;

  void anhalten();
  bool angehalten() const { return angehalten_.load(); }
  // Readable once the halt is called, for a waiting child's runner; -1 when the system gave no descriptor
  // (the runner then looks at angehalten() often).
  int fd() const { return fd_; }

 private:
  std::atomic<bool> angehalten_{false};
  int fd_ = -1;
};

// Children started on this thread while the scope lives answer to `halt`; scopes nest.
class HaltFuer {
 public:
  explicit HaltFuer(KindHalt& halt);
  ~HaltFuer();
  HaltFuer(const HaltFuer&) = delete;
  HaltFuer& operator=(const HaltFuer&) = delete;

 private:
  KindHalt* vorher_;
};

// The halt of this thread's innermost scope; nothing outside every scope.
KindHalt* aktuellerHalt();

}  // namespace plattform
