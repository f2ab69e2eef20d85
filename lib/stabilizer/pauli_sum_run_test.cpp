/*
 * Runs one mixed three-qubit circuit through `run_pauli_sum` and compares every nonzero Z mask
 * with the dense simulator, then checks the number and range of the sampled words.
 */
#include "stabilizer/pauli_sum_run.h"

#include <gtest/gtest.h>

#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using ph::testing::gate;

TEST(PauliSumRun, MatchesDenseAndCountsRotations) {
  std::vector<ph::Gate> gates = {gate("H", {0}), gate("T", {0}),          gate("CX", {0, 1}), gate("RY", {1}, {0.4}),
                                 gate("S", {2}), gate("H", {2}),          gate("TDG", {2}),   gate("CZ", {2, 0}),
                                 gate("P", {0}, {1.1}), gate("RX", {2}, {-2.0}), gate("H", {0}), gate("SWAP", {1, 2})};
  ph::testing::Dense d(3);
  for (const auto& g : gates) d.apply(g);
  for (uint64_t mask = 1; mask < 8; ++mask) {
    ph::Rng rng(1);
    auto r = ps::run_pauli_sum({3, gates, mask}, ph::LoneRun(ph::Output::kZ, 1, rng).ctx);
    EXPECT_NEAR(r.expectation, d.z(mask), 1e-10) << mask;
    EXPECT_EQ(r.method, ph::Method::kPauliSum);
    // T, RY, TDG, P and RX are the rotations; the other seven of the twelve gates go to the
    // tableau.
    EXPECT_EQ(r.rotations, 5);
    EXPECT_EQ(r.operations, gates.size());
  }
  ph::Rng rng(2);
  auto s = ps::run_pauli_sum({3, gates, 0}, ph::LoneRun(ph::Output::kSamples, 1000, rng).ctx);
  EXPECT_EQ(s.shots.size(), 1000u);
  // Three qubits use bits 0 to 2, so words stay below 8.
  for (uint64_t w : s.shots) EXPECT_LT(w, 8u);
}

}  // namespace
