// Moving a block between the state (interleaved real, imaginary) and the engine's working copy
// (separate arrays), and the read-ahead of the next block while one is computed.
#pragma once

#include <cstdint>

#include "core/lanes.h"

namespace ph::blk {

using namespace simd;

// Interleaved (re, im) amplitudes to separate arrays and back.
template <int W>
PH_INLINE void load_block(const double* data, double* re, double* im, u64 size) {
  using V = typename Lanes<W>::V;
  if (size < W) {
    for (u64 j = 0; j < size; ++j) {
      re[j] = data[2 * j];
      im[j] = data[2 * j + 1];
    }
    return;
  }
  for (u64 j = 0; j < size; j += W) {
    const V a = vload<W>(data + 2 * j), b = vload<W>(data + 2 * j + W);
    vstore<W>(re + j, evens(a, b));
    vstore<W>(im + j, odds(a, b));
  }
}

template <int W>
PH_INLINE void store_block(double* data, const double* re, const double* im, u64 size) {
  using V = typename Lanes<W>::V;
  if (size < W) {
    for (u64 j = 0; j < size; ++j) {
      data[2 * j] = re[j];
      data[2 * j + 1] = im[j];
    }
    return;
  }
  for (u64 j = 0; j < size; j += W) {
    const V r = vload<W>(re + j), i = vload<W>(im + j);
    vstore<W>(data + 2 * j, zip_low(r, i));
    vstore<W>(data + 2 * j + W, zip_high(r, i));
  }
}

// The lines of the next block not yet requested: every tile of a sweep requests two of them, so that
// the next block arrives from memory while this one is computed.
struct Ahead {
  const char* at;
  const char* end;
  PH_INLINE void step() {
    if (at < end) {
      __builtin_prefetch(at, 0, 3);
      __builtin_prefetch(at + 64, 0, 3);
      at += 128;
    }
  }
};

}  // namespace ph::blk
