#include "stabilizer/vector_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(VectorPool, GivenVectorsServeLaterRequestsOfTheirSize) {
  rf::VectorPool pool;
  rf::Vec a = pool.take(1000);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.capacity(), 1024u);
  a.resize(1000, rf::Amp(1, 2));
  const rf::Amp* memory = a.data();
  pool.give(std::move(a));
  EXPECT_EQ(a.capacity(), 0u);

  EXPECT_NE(pool.take(2048).data(), memory);  // a larger request is not served by a smaller vector
  rf::Vec b = pool.take(513);
  EXPECT_EQ(b.data(), memory);
  EXPECT_TRUE(b.empty());

  // A vector from elsewhere with a capacity that is no power of two serves the sizes it holds.
  rf::Vec odd;
  odd.reserve(1500);
  const rf::Amp* odd_memory = odd.data();
  pool.give(std::move(b));
  pool.give(std::move(odd));
  EXPECT_EQ(pool.take(1024).data(), odd_memory);
}

TEST(VectorPool, CopiesAndGrowsKeepingValues) {
  rf::VectorPool pool;
  rf::Vec v = pool.take(2);
  v = {rf::Amp(1, 0), rf::Amp(0, 1)};
  const rf::Vec copy = pool.copy(v);
  EXPECT_EQ(copy, v);
  EXPECT_NE(copy.data(), v.data());
  pool.reserve(v, 8);
  EXPECT_GE(v.capacity(), 8u);
  EXPECT_EQ(v, copy);
  const rf::Amp* grown = v.data();
  pool.reserve(v, 8);  // room enough: nothing moves
  EXPECT_EQ(v.data(), grown);
}

// Spare memory never exceeds the most the run held in use at once, whatever sizes come and go.
TEST(VectorPool, SpareMemoryStaysBelowThePeakInUse) {
  rf::VectorPool pool;
  std::vector<rf::Vec> held;
  for (int k = 0; k < 8; ++k) held.push_back(pool.take(256));
  const uint64_t peak = 8 * 256 * sizeof(rf::Amp);
  for (rf::Vec& v : held) pool.give(std::move(v));
  EXPECT_EQ(pool.spare_bytes(), peak);
  // Sizes the spares do not hold: each new vector is used and given back while the spares stay.
  for (uint64_t size = 512; size <= 4096; size *= 2) {
    pool.give(pool.take(size));
    EXPECT_LE(pool.spare_bytes(), std::max<uint64_t>(peak, size * sizeof(rf::Amp)));
  }
}

}  // namespace
