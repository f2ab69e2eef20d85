#include "api/processor_memory.h"

#include <algorithm>
#include <cmath>

#include "core/run_memory.h"

namespace ph {

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

bool within(int w, uint64_t working, uint64_t available) {
  if (w < 0 || w > 40) return false;
  const double need = std::ldexp(16.0, w) + static_cast<double>(working);
  return need <= 0.8 * static_cast<double>(available);
}

}  // namespace

uint64_t processor_working_bytes(int w, int shots, size_t operations) {
  const uint64_t s = static_cast<uint64_t>(std::max(shots, 0));
  // Sorted draws (value, shot) and the shot words: 24 bytes a shot; the counts text and its map about as
  // much again. Block sums of 4,096 amplitudes each, an operation with its translated copies.
  const uint64_t sums = w > 12 ? (uint64_t{16} << (w - 12)) : 16;
  return 64 * kMiB + 48 * s + sums + 512 * static_cast<uint64_t>(operations);
}

bool processor_holds(int w, int shots, size_t operations) {
  return within(w, processor_working_bytes(w, shots, operations), run_memory_available());
}

int processor_dense_qubits() {
  const uint64_t available = run_memory_available();
  int w = 24;
  while (w < 34 && within(w + 1, processor_working_bytes(w + 1, 0, 0), available)) ++w;
  return w;
}

}  // namespace ph
