#include "zuzazid/parallel.h"

#include <algorithm>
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
  if (n <= 1 || threads <= 1) {
    for (long i = 0; i < n; ++i) f(i);
    return;
  }
  const long m = std::min<long>(n, threads);
  std::vector<std::string> fehler(m);
  std::vector<char> gescheitert(m, 0);
  std::vector<std::thread> arbeiter;
  arbeiter.reserve(m);
  auto lauf = [&](long t) {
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
  };
  bool start_fehlgeschlagen = false;
  for (long t = 0; t < m; ++t) {
    try {
      arbeiter.emplace_back(lauf, t);
    } catch (const std::system_error&) {
      start_fehlgeschlagen = true;
      break;
    }
  }
  for (auto& th : arbeiter) th.join();
  if (start_fehlgeschlagen) throw std::runtime_error("thread constructor failed");
  for (long t = 0; t < m; ++t)
    if (gescheitert[t]) throw std::runtime_error(fehler[t]);
}

}  // namespace zuzazid
