/*
 * Expands the seed into 624 state words, which next() renews in blocks and tempers one by one,
 * while random() joins two of its outputs into a double.
 */
#include "dienste/python_zufall.h"

PythonZufall::PythonZufall(uint32_t seed) {
  constexpr int n = 624;
  mt[0] = 19650218u;
  for (int i = 1; i < n; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + uint32_t(i);
  int i = 1;
  for (int k = 0; k < n; ++k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + seed;
    if (++i >= n) {
      mt[0] = mt[n - 1];
      i = 1;
    }
  }
  for (int k = 0; k < n - 1; ++k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
    if (++i >= n) {
      mt[0] = mt[n - 1];
      i = 1;
    }
  }
  // The set top bit keeps the state from being all zero, and mti = n makes the first next() renew
  // the block.
  mt[0] = 0x80000000u;
  mti = n;
}

uint32_t PythonZufall::next() {
  constexpr int n = 624;
  if (mti >= n) {
    for (int k = 0; k < n; ++k) {
      uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % n] & 0x7fffffffu);
      mt[k] = mt[(k + 397) % n] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    mti = 0;
  }
  uint32_t y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

double PythonZufall::random() {
  // 27 and 26 high bits make a * 2^26 + b, divided by 2^53; a must be drawn first.
  uint32_t a = next() >> 5;
  uint32_t b = next() >> 6;
  return (double(a) * 67108864.0 + double(b)) / 9007199254740992.0;
}
