// Owned amplitude buffers and the process-wide pool of spare ones. An `Amps` is move-only; buffers of
// 2^18 amplitudes or more are anonymous mappings, smaller ones zero-filled heap blocks. The pool is used
// only under the library's API lock, never inside a pool job.
#pragma once

#include <cstdint>

#include "core/op.h"

namespace ph {

// Amplitude counts from which a buffer is a memory mapping, and up to which a spare one is kept.
inline constexpr unsigned long long kMappedMin = 1ULL << 18;
inline constexpr unsigned long long kSpareMax = 1ULL << 24;

class Amps {
 public:
  Amps() = default;
  Amps(Amps&& other) noexcept;
  Amps& operator=(Amps&& other) noexcept;
  Amps(const Amps&) = delete;
  Amps& operator=(const Amps&) = delete;
  ~Amps();

  // Keeps the contents when count is unchanged; otherwise releases the buffer and, for a non-zero count,
  // obtains a zero-filled one. Failure: "Not enough memory for the state" (invalid argument), left empty.
  void resize(unsigned long long count);

  cplx* data = nullptr;
  unsigned long long count = 0;

 private:
  void release() noexcept;
};

// A buffer of exactly `count` amplitudes: a spare one of that size (cleared when `zeroed`), else a fresh
// zero-filled one after every spare buffer has been released.
Amps take(unsigned long long count, bool zeroed);

// Keeps the buffer as a spare one (at most two, each of at most 2^24 amplitudes) or releases it.
// `buffer` is always left empty.
void give(Amps&& buffer);

// Sets every amplitude to 0, in parallel parts.
void zero(Amps& buffer);

// Number of spare buffers waiting (for tests).
int spare_count();

}  // namespace ph
