/*
 * Checks the schedules compiled from small hand-made rotation lists: their operation kinds, peaks,
 * early stops and measured parities. Larger random lists are sampled and compared with a dense
 * state vector computed here. Further cases cover the samplers' thread shares, slot measurement
 * and use of random draws. Tests change process-wide settings, which the test class saves and
 * restores around them.
 */
#include "stabilizer/frame_sched.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "core/settings.h"
#include "stabilizer/frame_batch.h"
#include "stabilizer/frame_program.h"
#include "stabilizer/stabilizer_testhilfe.h"
#include "stabilizer/frame_tree.h"

namespace {

using ph::testing::gate;

// A base with the identity frame whose kept rotations are the given physical Paulis, as T gates.
struct Fixture {
  rf::Base base;
  std::vector<ph::Gate> gates;
  Fixture(int n, const std::vector<ps::Pauli>& paulis) {
    base.n = n;
    base.frame = rf::Frame(n);
    for (size_t k = 0; k < paulis.size(); ++k) {
      // The scheduler reads a gate just for its angle, here π/4 for T; the axis comes from
      // gate_paulis, so the qubit 0 given here has no effect.
      gates.push_back(gate("T", {0}));
      base.gate_paulis.push_back(paulis[k]);
      base.order.push_back(k);
    }
    base.rotations = static_cast<int>(paulis.size());
  }
};

int count_kind(const rf::Sched& s, rf::SK kind) {
  int c = 0;
  for (const rf::SOp& op : s.ops) c += op.kind == kind;
  return c;
}

class FrameSched : public ::testing::Test {
 protected:
  // The settings are shared by the whole process, so a test's changes would otherwise reach the
  // next one.
  void SetUp() override { saved_ = ph::settings(); }
  void TearDown() override { ph::settings() = saved_; }
  ph::Settings saved_;
};

TEST_F(FrameSched, ProgramActivatesOnlyWhereNeeded) {
  rf::Program p(4, 3, rf::Frame(4));
  p.rotate(ps::Pauli{0, 0b0110, 0}, 0.5);  // Z on dormant qubits: a global phase
  EXPECT_TRUE(p.ops.empty());
  EXPECT_EQ(p.work, 0.0);
  p.rotate(ps::Pauli{0b1011, 0, 0}, 0.5);  // X on three dormant qubits: one new slot
  ASSERT_EQ(p.ops.size(), 1u);
  EXPECT_EQ(p.ops[0].kind, 1);
  EXPECT_EQ(p.active, 1);
  EXPECT_EQ(p.slot_of[0], 0);
  EXPECT_EQ(p.slot_of[1], -1);
  p.rotate(ps::Pauli{0, 0b0001, 0}, 0.5);  // on the active qubit only
  EXPECT_EQ(p.ops.back().kind, 0);
  EXPECT_EQ(p.work, 4.0);
}

TEST_F(FrameSched, ScheduleShapes) {
  // No rotations: frame operations and measurements only.
  {
    Fixture f(3, {});
    // H on qubit 0 makes Z0 pull back to X0, which gives a random outcome without opening a slot.
    f.base.frame.right(0b001, rf::GateMap{rf::CG{ph::GateCode::kH, 1, 0}});
    f.base.frame.right(0b110, rf::GateMap{rf::CG{ph::GateCode::kCx, 2, 4}});
    const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 10, true, 24, 1e300);
    EXPECT_EQ(s.peak, 0);
    EXPECT_EQ(s.work, 0.0);
    for (const rf::SOp& op : s.ops)
      EXPECT_TRUE(op.kind == rf::kFcq || op.kind == rf::kFs || op.kind == rf::kMr || op.kind == rf::kMf);
    EXPECT_EQ(s.decode.size(), 3u);
  }
  // X on three dormant qubits: fcq from the lowest onto the other two, then act (after the parities
  // that commute with it have been measured).
  {
    Fixture f(3, {ps::Pauli{0b111, 0, 0}});
    const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 10, true, 24, 1e300);
    size_t k = 0;
    while (k < s.ops.size() && s.ops[k].kind != rf::kFcq) ++k;
    ASSERT_LT(k + 1, s.ops.size());
    EXPECT_EQ(s.ops[k].qubit, 0);
    EXPECT_EQ(s.ops[k].qpauli, (ps::Pauli{0b110, 0, 0}));
    EXPECT_EQ(s.ops[k + 1].kind, rf::kAct);
    EXPECT_EQ(s.peak, 1);
  }
  // Two active slots measured together: wpar onto the lower slot, then ma on it.
  {
    // X0 and X1 open a slot each; then X0X1 alone is pending, and Z0Z1 commutes with it, so that
    // parity is measured over both slots.
    Fixture f(2, {ps::pauli_x(0), ps::pauli_x(1), ps::Pauli{0b11, 0, 0}});
    ph::settings().rahmen_defer = false;
    const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 10, false, 24, 1e300);
    EXPECT_EQ(s.peak, 2);
    EXPECT_EQ(s.active, 0);
    EXPECT_GE(count_kind(s, rf::kMa), 1);
  }
}

TEST_F(FrameSched, AbortsOnBudgetAndPeak) {
  Fixture f(6, {ps::pauli_x(0), ps::pauli_x(1), ps::pauli_x(2), ps::pauli_x(3), ps::Pauli{0b1111, 0, 0},
                ps::Pauli{0, 0b0011, 0}});
  // The first rotation already goes over: one slot gives tree_work 2, so the cheaper price is 2 ·
  // 3e-9 = 6e-9 s against a budget of 1e-9 s.
  const rf::Sched budget = rf::compile_sched_order(f.base, f.gates, 1000000, false, 24, 1e-9);
  EXPECT_EQ(budget.peak, rf::kAbortedPeak);
  EXPECT_TRUE(budget.decode.empty());
  EXPECT_EQ(rf::sched_estimate(budget, 24, 10), 1e300);
  // A rotation adds at most one slot and the limit is tested after it, so limit 1 stops at peak 2.
  const rf::Sched peak = rf::compile_sched_order(f.base, f.gates, 100, false, 1, 1e300);
  EXPECT_EQ(peak.peak, 2);
  EXPECT_TRUE(peak.decode.empty());
  const rf::Sched full = rf::compile_sched_order(f.base, f.gates, 100, false, 24, 1e300);
  EXPECT_EQ(full.decode.size(), 6u);
  EXPECT_LT(rf::sched_estimate(full, 24, 10), 1e300);
  EXPECT_GE(rf::sched_estimate(full, 24, 0), rf::tree_cost(full) * 1e-9);  // depth-first above the batch limit
  // Both orders compiled: ties keep the greedy schedule.
  ph::settings().rahmen_order = 0;
  const rf::Sched both = rf::compile_sched(f.base, f.gates, 100, 24, 1e300);
  const rf::Sched greedy = rf::compile_sched_order(f.base, f.gates, 100, true, 24, 1e300);
  const rf::Sched program = rf::compile_sched_order(f.base, f.gates, 100, false, 24, 1e300);
  const bool program_better = program.peak < greedy.peak ||
                              (program.peak == greedy.peak && program.work < greedy.work);
  EXPECT_EQ(both.ops.size(), program_better ? program.ops.size() : greedy.ops.size());
}

TEST_F(FrameSched, DeferredModeMeasuresOneQubitPerParity) {
  ph::settings().rahmen_defer = true;
  // No rotation has an X part on qubits 2 and 3, so these two are deferred from the start.
  Fixture f(4, {ps::pauli_x(0), ps::Pauli{0b11, 0b10, 0}, ps::pauli_z(2)});
  const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 100, true, 24, 1e300);
  for (const uint64_t m : s.measured) EXPECT_EQ(std::popcount(m), 1);
  EXPECT_EQ(s.measured.size(), 4u);
}

// Probabilities of ∏ exp(−i·π/8·P_k)|0…0⟩ (the fixture's rotations are T gates).
std::vector<double> rotated_probabilities(int n, const std::vector<ps::Pauli>& paulis) {
  std::vector<ph::testing::C> a(size_t{1} << n, 0);
  a[0] = 1;
  const double c = std::cos(std::acos(-1.0) / 8), s = std::sin(std::acos(-1.0) / 8);
  for (const ps::Pauli& p : paulis) {
    std::vector<ph::testing::C> pa(a.size());
    for (uint64_t j = 0; j < a.size(); ++j)
      pa[j ^ p.x] = std::pow(ph::testing::C(0, 1), p.phase) * ((std::popcount(p.z & j) & 1) ? -1.0 : 1.0) * a[j];
    for (size_t j = 0; j < a.size(); ++j) a[j] = c * a[j] - ph::testing::C(0, s) * pa[j];
  }
  return ph::testing::probabilities(a);
}

TEST_F(FrameSched, QubitModeBeyond1500RotationsIsExact) {
  std::mt19937_64 rng(21);
  std::vector<ps::Pauli> paulis;
  // 1600 is above the 1500 bound of parity mode, so defer = false exercises direct single-qubit
  // measurement. C++ leaves the order of the two draws open, but the same list feeds both sides of
  // the comparison.
  for (int k = 0; k < 1600; ++k) paulis.push_back(ps::hermitian(rng() & 31, rng() & 31));
  Fixture f(5, paulis);
  const auto dense = rotated_probabilities(5, paulis);
  for (const bool defer : {false, true}) {
    ph::settings().rahmen_defer = defer;
    const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 10, true, 24, 1e300);
    for (const uint64_t m : s.measured) EXPECT_EQ(std::popcount(m), 1);  // one qubit per parity
    std::vector<double> exact;
    ph::Rng engine(1);
    rf::sample_sched(s, 10, engine, &exact);
    for (size_t k = 0; k < dense.size(); ++k) EXPECT_NEAR(exact[k], dense[k], 1e-9) << "defer " << defer;
  }
}

TEST_F(FrameSched, BatchSharesThreadsAndEmptyMeasurements) {
  // An even split would be 250 shots per thread; the expected shares fit rounding that up to a
  // multiple of 64, with the remainder last.
  EXPECT_EQ(rf::batch_shares(1000, 4), (std::vector<int>{256, 256, 256, 232}));
  EXPECT_EQ(rf::batch_shares(64, 3), (std::vector<int>{64, 0, 0}));
  Fixture f(12, {ps::pauli_x(0), ps::pauli_x(1)});
  const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 100, true, 24, 1e300);
  // run_threads lies outside the settings, so TearDown does not restore it.
  const int saved = ph::run_threads;
  ph::run_threads = 8;
  EXPECT_EQ(rf::batch_threads(s, 255), 1);
  ph::run_threads = 1;
  EXPECT_EQ(rf::batch_threads(s, 1 << 20), 1);
  ph::run_threads = saved;

  // An all-zero vector stays zero (no 0·∞); an empty half always loses.
  rf::Vec zero(4, rf::Amp(0, 0));
  EXPECT_EQ(rf::measure_slot(zero.data(), 4, 1, 0.5), 1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(zero[i], rf::Amp(0, 0));
  // The squared norm 1e-160 is still a normal double, so rescaling can bring the amplitude to 1. A
  // draw of 0.0 would pick outcome 0 if an empty half could win.
  rf::Vec tiny{rf::Amp(0, 0), rf::Amp(1e-80, 0)};
  EXPECT_EQ(rf::measure_slot(tiny.data(), 2, 0, 0.0), 1);
  EXPECT_NEAR(std::norm(tiny[0]), 1.0, 1e-12);
}

TEST_F(FrameSched, XoshiroAndTreeDraws) {
  ph::Rng seeded(1);
  rf::Xoshiro x(seeded);
  x.s[0] = 1, x.s[1] = 2, x.s[2] = 3, x.s[3] = 4;
  // By hand: 2·5 = 10, rotated left by 7 gives 1280, times 9 gives 11520.
  EXPECT_EQ(x.next(), 11520u);

  // Fixed outcomes only and one shot: exactly one leaf draw and no shuffle; two shots add a shuffle.
  Fixture f(3, {});
  // X on qubit 0 makes Z0 pull back to -Z0, so its fixed outcome is 1 and the shot word is 0b001.
  f.base.frame.right(0b001, rf::GateMap{rf::CG{ph::GateCode::kX, 1, 0}});
  const rf::Sched s = rf::compile_sched_order(f.base, f.gates, 1, true, 24, 1e300);
  ASSERT_EQ(count_kind(s, rf::kMf), 3);
  ph::Rng a(4), b(4);
  EXPECT_EQ(rf::sample_sched(s, 1, a, nullptr), (std::vector<uint64_t>{1}));
  // Both engines start from the same seed, so after one draw on b they agree if the sampler took
  // exactly one from a.
  b();
  EXPECT_EQ(a(), b());
  std::vector<double> exact;
  EXPECT_THROW(rf::sample_sched(rf::Sched(21), 1, a, &exact), std::invalid_argument);
}

}  // namespace
