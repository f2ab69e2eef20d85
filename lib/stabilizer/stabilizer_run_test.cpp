/*
 * Checks the values, counts and generator use of `run_stabilizer` on a three-qubit state whose
 * only outcomes are 0b100 and 0b111.
 */
#include "stabilizer/stabilizer_run.h"

#include <gtest/gtest.h>

#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using ph::testing::gate;

TEST(StabilizerRun, FillsItsFields) {
  std::vector<ph::Gate> gates = {gate("H", {0}), gate("CX", {0, 1}), gate("X", {2})};
  ph::Rng rng(5);
  auto z = cl::run_stabilizer({3, gates, 0b101}, ph::LoneRun(ph::Output::kZ, 10, rng).ctx);
  EXPECT_EQ(z.method, ph::Method::kStabilizer);
  EXPECT_EQ(z.operations, 3u);
  // Qubit 0 is random, so Z0·Z2 averages 0; with all three qubits, Z0·Z1 = +1 and Z2 = -1 give -1.
  EXPECT_EQ(z.expectation, 0.0);
  EXPECT_TRUE(z.shots.empty());
  EXPECT_EQ(cl::run_stabilizer({3, gates, 0b111}, ph::LoneRun(ph::Output::kZ, 10, rng).ctx).expectation, -1.0);

  ph::Rng a(8), mirror(8);
  auto s = cl::run_stabilizer({3, gates, 0}, ph::LoneRun(ph::Output::kSamples, 50, a).ctx);
  ASSERT_EQ(s.shots.size(), 50u);
  // Each shot uses one generator value, whose lowest bit picks the outcome.
  for (uint64_t w : s.shots) EXPECT_EQ(w, (mirror() & 1) ? 0b111u : 0b100u);
  EXPECT_TRUE(a == mirror);
  EXPECT_EQ(s.method, ph::Method::kStabilizer);
  EXPECT_EQ(s.expectation, 0.0);
}

}  // namespace
