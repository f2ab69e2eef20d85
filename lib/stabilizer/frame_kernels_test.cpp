/*
 * Checks the vector kernels against a plain out-of-place Pauli application on small random
 * vectors, then checks that threaded runs reproduce the inline result exactly. apply_pauli and
 * distance are the reference and the measure for the small cases. The threaded test changes the
 * global ph::run_threads and puts the old value back at its end.
 */
#include "stabilizer/frame_kernels.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using rf::Amp;
using rf::Vec;

// A fixed seed repeats the same vector. It is not normalised, which is enough here because the
// kernels are linear.
Vec random_vector(int bits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> d;
  Vec v(size_t{1} << bits);
  for (Amp& a : v) a = Amp(d(rng), d(rng));
  return v;
}

// P|j⟩ = i^e·(−1)^popcount(z∧j)·|j ⊕ x⟩ applied to a whole vector.
Vec apply_pauli(const Vec& v, uint64_t x, uint64_t z, int e) {
  // j ^ x runs through every index once, so r is filled completely.
  Vec r(v.size());
  for (uint64_t j = 0; j < v.size(); ++j) r[j ^ x] = rf::ipow(e) * rf::sign_of(z & j) * v[j];
  return r;
}

double distance(const Vec& a, const Vec& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return a.size() == b.size() ? d : 1e300;
}

TEST(FrameKernels, RotationIsCosMinusISinPauli) {
  for (uint64_t seed = 0; seed < 30; ++seed) {
    const Vec v = random_vector(4, seed);
    const uint64_t x = seed % 16, z = (seed * 7) % 16;
    // The phase is not matched to x and z, so P need not square to 1 (seed 2: x = 2, z = 14, e =
    // 2). The test therefore checks the formula cos − i·sin·P, not that the result is unitary.
    const int e = static_cast<int>(seed % 4);
    const double angle = 0.3 + 0.2 * static_cast<double>(seed);
    Vec got = v;
    rf::apply_op(got, 0, angle, x, z, e);
    const Vec pv = apply_pauli(v, x, z, e);
    Vec want(v.size());
    for (size_t i = 0; i < v.size(); ++i) want[i] = std::cos(angle / 2) * v[i] - Amp(0, std::sin(angle / 2)) * pv[i];
    EXPECT_LT(distance(got, want), 1e-12) << "seed " << seed;

    // Activation: the vector gains a top slot in |0⟩ and the operator an X on it.
    Vec act = v;
    rf::apply_op(act, 1, angle, x, z, e);
    Vec ext(2 * v.size(), 0);
    std::copy(v.begin(), v.end(), ext.begin());
    // v has 16 amplitudes, so v.size() is itself the mask of the new top slot, bit 4.
    const Vec pe = apply_pauli(ext, x | v.size(), z, e);
    for (size_t i = 0; i < ext.size(); ++i) ext[i] = std::cos(angle / 2) * ext[i] - Amp(0, std::sin(angle / 2)) * pe[i];
    EXPECT_LT(distance(act, ext), 1e-12) << "seed " << seed;
  }
  Vec one{Amp(1, 0)};
  rf::apply_op(one, 1, 0.8, 0, 0, 0);
  EXPECT_LT(distance(one, Vec{std::cos(0.4), Amp(0, -std::sin(0.4))}), 1e-15);
  const Vec v = random_vector(3, 1);
  Vec zero = v;
  rf::apply_op(zero, 0, 0.0, 3, 1, 1);
  // Exact equality holds because co is 1 and b is zero at angle 0.
  EXPECT_EQ(zero, v);
}

TEST(FrameKernels, ControlledPauliOneSlotGatesAndParity) {
  const Vec v = random_vector(4, 5);
  // Controlled Pauli: P on the part with the control slot set.
  for (const ps::Pauli p : {ps::Pauli{0b1001, 0b0100, 1}, ps::Pauli{0, 0b0001, 0}, ps::Pauli{0, 0, 2}}) {
    Vec got = v;
    // The first Pauli takes the pairing branch, the other two the diagonal one; the last merely
    // negates the controlled half, as i^2 = −1.
    rf::apply_cq(got, 1, p);
    const Vec pv = apply_pauli(v, p.x, p.z, p.phase);
    Vec want = v;
    for (size_t i = 0; i < v.size(); ++i)
      if (i & 2) want[i] = pv[i];
    EXPECT_LT(distance(got, want), 1e-14);
  }
  // Two Hadamards restore the vector; S-dagger multiplies the set half by −i.
  Vec h = v;
  rf::apply_one(h, "H", 2);
  rf::apply_one(h, "H", 2);
  // A tolerance is needed because kSqrtHalf squared is not exactly one half.
  EXPECT_LT(distance(h, v), 1e-14);
  Vec s = v;
  rf::apply_one(s, "SDG", 0);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(s[i], (i & 1) ? v[i] * Amp(0, -1) : v[i]);
  // X on slot 3 where slots 0 and 1 have odd parity; mask 0 changes nothing.
  Vec par = v;
  rf::apply_parity(par, 3, 0b0011);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(par[i], (__builtin_popcountll(i & 3) & 1) ? v[i ^ 8] : v[i]);
  Vec same = v;
  rf::apply_parity(same, 3, 0);
  EXPECT_EQ(same, v);
}

TEST(FrameKernels, ThreadedKernelsEqualInlineOnes) {
  const int saved = ph::run_threads;
  // 2^20 amplitudes reach the highest threading threshold, the one for the pairing branch of
  // apply_cq, so each kernel call below is threaded once run_threads is 2 or more.
  const Vec v = random_vector(20, 7);
  auto all_kernels = [&](int threads) {
    ph::run_threads = threads;
    Vec a = v;
    rf::apply_op(a, 0, 0.7, 0b1000000000010, 0b11, 1);
    rf::apply_op(a, 0, 0.3, 0, 0b101, 2);
    rf::apply_cq(a, 4, ps::Pauli{0b10001, 0b100, 3});
    rf::apply_cq(a, 4, ps::Pauli{0, 0b100, 1});
    rf::apply_one(a, "H", 19);
    rf::apply_one(a, "SDG", 3);
    rf::apply_parity(a, 5, 0b110000000);
    rf::apply_op(a, 1, 1.1, 0b11, 0b1, 0);
    return a;
  };
  const Vec inline_result = all_kernels(1);
  // Bitwise equality can be demanded because an amplitude is computed by the same expression
  // whichever range it falls in; nothing is summed across threads. Three threads also give uneven
  // ranges: 349526, 349526 and 349524 of 2^20 items.
  EXPECT_EQ(all_kernels(8), inline_result);
  EXPECT_EQ(all_kernels(3), inline_result);
  ph::run_threads = saved;
}

}  // namespace
