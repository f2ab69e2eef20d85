#include "zuzazid/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zuzazid {

void parallel_for(long n, int threads, const std::function<void(long)>& f) {
  if (n <= 0) return;
  // More threads than items or than the machine has only cost their start.
  long m = std::min<long>(n, threads);
  if (const unsigned maschine = std::thread::hardware_concurrency(); maschine > 0) m = std::min<long>(m, maschine);
  if (m <= 1) {
    for (long i = 0; i < n; ++i) f(i);
    return;
  }
  // The items are dealt into m lanes (lane t: t, t + m, ...). Threads take whole lanes, so a thread
  // that could not be started only leaves its lanes to the others; a lane stops at its first error.
  std::vector<std::string> fehler(static_cast<size_t>(m));
  std::vector<char> gescheitert(static_cast<size_t>(m), 0);
  std::atomic<long> naechste{0};
  auto bahnen = [&] {
    for (long t = naechste.fetch_add(1); t < m; t = naechste.fetch_add(1)) {
      try {
        for (long i = t; i < n; i += m) f(i);
      } catch (const std::bad_alloc&) {
        fehler[t] = "zu wenig Speicher";
        gescheitert[t] = 1;
      } catch (const std::exception& e) {
        fehler[t] = e.what();
        gescheitert[t] = 1;
      } catch (...) {
        fehler[t] = "unbekannter Fehler";
        gescheitert[t] = 1;
      }
    }
  };
  std::vector<std::thread> arbeiter;
  arbeiter.reserve(static_cast<size_t>(m - 1));
  for (long t = 1; t < m; ++t) {
    try {
      arbeiter.emplace_back(bahnen);
    } catch (const std::system_error&) {
      break;  // the calling thread and the started ones do the rest
    }
  }
  bahnen();
  for (auto& th : arbeiter) th.join();
  for (long t = 0; t < m; ++t)
    if (gescheitert[t]) throw std::runtime_error(fehler[t]);
}

}  // namespace zuzazid
