// The Mersenne Twister MT19937 seeded as Python's random.seed(s) does for 0 <= s < 2^32, so that random()
// gives, draw for draw, the doubles of Python's random.random(). All arithmetic is on 32-bit words.
#pragma once

#include <array>
#include <cstdint>

class PythonZufall {
 public:
  explicit PythonZufall(uint32_t seed);
  // The next double in [0, 1), a 53-bit fraction from two outputs.
  double random();

 private:
  uint32_t next();

  std::array<uint32_t, 624> mt{};
  int mti = 625;
};
