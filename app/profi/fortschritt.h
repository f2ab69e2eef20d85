// The progress of the library call the Pro window has running, as one observable share 0 … 1, so progress
// bars can follow it without watching the whole Pro model. No logic: the Pro model writes it (main thread
// only), views read it and connect to signal_wert_changed(), which is emitted after the value is stored.
#pragma once

#include <sigc++/signal.h>

class Fortschritt {
 public:
  // The process's one instance, made on first use (safe against concurrent first uses).
  static Fortschritt& shared();

  Fortschritt() = default;
  Fortschritt(const Fortschritt&) = delete;
  Fortschritt& operator=(const Fortschritt&) = delete;

  double wert() const { return wert_; }
  // Main thread. Stores the value and tells the observers (also when it did not change).
  void setzeWert(double wert);
  sigc::signal<void()>& signal_wert_changed() { return wertGeaendert_; }

 private:
  double wert_ = 0;
  sigc::signal<void()> wertGeaendert_;
};
