// A fake library for the tests of the experiments and the job service: a Kern::Tor over a function table
// whose run answers a text the test sets (or one it computes from each program) and records each program it
// was given. One per test process; the services under test take tor() as their gateway.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kern/kern.h"

namespace falsch {

inline std::mutex lock;
inline std::condition_variable signal;
inline std::string antwort = R"({"counts": {}})";
inline std::vector<std::string> programme;
inline bool blockieren = false;          // runs wait until a cancel or until this is cleared
inline std::atomic<int> abbrueche{0};
inline bool abbruchWirkt = true;         // a cancel ends a waiting run with "Cancelled"
inline std::atomic<int> laufend{0};
inline std::atomic<int> hoechstensLaufend{0};
inline std::string faehigkeiten = R"({"gpu_name": "", "cpu_dense_qubits": 30, "max_width": 60})";
inline thread_local std::string puffer;
// When set, each run's answer is what it gives for the run's program (instead of `antwort`); setzen clears it.
inline std::function<std::string(std::string_view programm)> antwortAuf;

inline int start(int) { return 0; }
inline const char* rechnen(const char* text, size_t laenge) {
  int jetzt = ++laufend;
  int alt = hoechstensLaufend.load();
  while (jetzt > alt && !hoechstensLaufend.compare_exchange_weak(alt, jetzt)) {}
  std::unique_lock<std::mutex> halt(lock);
  programme.emplace_back(text, laenge);
  if (antwortAuf) antwort = antwortAuf(programme.back());
  int abbruchVorher = abbrueche.load();
  signal.wait(halt, [&] { return !blockieren || (abbruchWirkt && abbrueche.load() != abbruchVorher); });
  puffer = abbruchWirkt && abbrueche.load() != abbruchVorher ? std::string(R"({"error": "Cancelled"})") : antwort;
  --laufend;
  return puffer.c_str();
}
inline const char* version() { return "falsch 1.0"; }
inline const char* faehigkeitenText() { return faehigkeiten.c_str(); }
inline void abbrechen() {
  std::lock_guard<std::mutex> halt(lock);
  ++abbrueche;
  signal.notify_all();
}
inline double fortschritt() { return 0; }
inline const char* qasm(const char*, size_t) { return "{}"; }
inline int feld(uint8_t*, size_t, int) { return 1; }

inline Kern::Tor& tor() {
  static Kern::Tor t(Kern::Bibliothek{start, rechnen, version, faehigkeitenText, abbrechen, fortschritt, qasm, feld}, 4);
  return t;
}

inline void setzen(const std::string& text) {
  std::lock_guard<std::mutex> halt(lock);
  antwort = text;
  antwortAuf = nullptr;
  programme.clear();
}
inline void blockierenAb() {
  std::lock_guard<std::mutex> halt(lock);
  blockieren = true;
}
inline void freigeben() {
  std::lock_guard<std::mutex> halt(lock);
  blockieren = false;
  signal.notify_all();
}
inline std::string letztesProgramm() {
  std::lock_guard<std::mutex> halt(lock);
  return programme.empty() ? std::string() : programme.back();
}

}  // namespace falsch
