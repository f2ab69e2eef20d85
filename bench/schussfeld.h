// Shot bytes for the answer-tally benchmarks (one byte per qubit and shot: every shot a fresh random
// answer, or two answers in turn), and the process's peak memory so far in MiB for their counters.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

inline std::vector<uint8_t> schussfeld(int64_t schuesse, int qubits, bool verschieden) {
  std::vector<uint8_t> f(static_cast<size_t>(schuesse) * qubits);
  std::mt19937_64 zufall(1);
  for (int64_t i = 0; i < schuesse; ++i) {
    const uint64_t w = verschieden ? zufall() : (i % 2 ? ~uint64_t{0} : 0);
    for (int j = 0; j < qubits; ++j) f[static_cast<size_t>(i) * qubits + j] = (w >> j) & 1;
  }
  return f;
}

inline double hoechsterSpeicherMib() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

}  // namespace bench
