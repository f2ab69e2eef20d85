// Steps on the processor: the bond rule on small orbits, diagonal blocks, occupations and density rows.
#include "sector/sector_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/workers.h"
#include "sector/sector_occupation.h"
#include "sector/sector_testhilfe.h"

namespace sektor_cpu {
namespace {

using testing::gates;

// The default budget keeps the table of every block; a budget of 0 leaves every block with its
// factors only.
std::vector<Step> plan(const std::vector<std::string>& lines, int n, int K = 3, size_t budget = SIZE_MAX) {
  const auto g = gates(lines);
  std::vector<Step> steps;
  plan_segment(g, 0, g.size(), n, K, steps, budget);
  return steps;
}

void expect_near(cplx got, cplx want, double tol = 1e-15) {
  EXPECT_NEAR(got.real(), want.real(), tol);
  EXPECT_NEAR(got.imag(), want.imag(), tol);
}

TEST(SectorPasses, OneParticleOnTwoSitesEitherBondOrder) {
  // With one particle the sector has two states: index 0 is the particle on site 0, index 1 on
  // site 1.
  const auto t = build_tables<uint32_t>(2, 1, 1);
  ASSERT_EQ(t.cfg, (std::vector<uint32_t>{1, 2}));
  const double theta = 0.4, delta = 0.7, phi = theta * delta / 2;
  const cplx a(0.6, 0.1), b(-0.3, 0.735), i(0, 1);
  const cplx c = std::cos(theta), s = std::sin(theta);
  // The rule is symmetric in the two sites, so both orders must agree. Writing the bond as 1 0
  // makes pattern 2 the representative, and index 0 is then reached through the rank lookup.
  for (const char* line : {"XXZ 0 1 0.4 0.7", "XXZ 1 0 0.4 0.7"}) {
    std::vector<cplx> psi{a, b}, scratch;
    run_steps(t, plan({line}, 2), psi.data(), 1, scratch);
    expect_near(psi[0], std::exp(i * phi) * (c * a - i * s * b));
    expect_near(psi[1], std::exp(i * phi) * (c * b - i * s * a));
  }
}

TEST(SectorPasses, ParallelBondsOnlyTakeThePhase) {
  // No particle: every bond is parallel.
  const auto t = build_tables<uint32_t>(4, 0, 1);
  const cplx a(0.8, 0.6);
  // A delta of 0 clears usephase and skips the multiplication; a delta of 2 takes the path that
  // applies the phase to parallel bonds.
  for (const char* line : {"XXZ 0 1 0.4 0", "XXZ 0 1 0.4 2"}) {
    std::vector<cplx> psi{a}, scratch;
    run_steps(t, plan({line}, 4), psi.data(), 1, scratch);
    // The line's last character is its delta: 2 gives phi = 0.4 * 2 / 2 = 0.4.
    const double phi = std::string(line).back() == '0' ? 0.0 : 0.4;
    expect_near(psi[0], std::exp(cplx(0, -phi)) * a);
  }
}

// Dense reference of one segment on all 2^n patterns, for the sector's patterns only.
std::vector<cplx> dense_segment(int n, const std::vector<ph::Gate>& g, const std::vector<uint64_t>& cfg,
                                const std::vector<cplx>& in) {
  std::vector<cplx> psi(size_t{1} << n);
  // Patterns outside the sector stay zero, and the gates preserve the particle count, so nothing
  // leaks into or out of the sector.
  for (size_t x = 0; x < cfg.size(); ++x) psi[cfg[x]] = in[x];
  const cplx i(0, 1);
  for (const auto& gt : g) {
    const int a = gt.wires[0];
    if (gt.name == "XXZ") {
      const int b = gt.wires[1];
      const double th = gt.params[0], phi = th * gt.params[1] / 2;
      for (uint64_t v = 0; v < psi.size(); ++v) {
        const bool va = (v >> a) & 1, vb = (v >> b) & 1;
        if (va == vb) {
          psi[v] *= std::exp(-i * phi);
        } else if (va) {
          // Only the pattern with bit a set does the update. Its partner w has bit b set instead
          // and falls through both branches, so each pair is mixed once.
          const uint64_t w = v ^ (uint64_t{1} << a) ^ (uint64_t{1} << b);
          const cplx A = psi[v], B = psi[w];
          psi[v] = std::exp(i * phi) * (std::cos(th) * A - i * std::sin(th) * B);
          psi[w] = std::exp(i * phi) * (std::cos(th) * B - i * std::sin(th) * A);
        }
      }
    } else {
      for (uint64_t v = 0; v < psi.size(); ++v) {
        const bool on = (v >> a) & 1;
        // Besides XXZ, only Z, RZ and CZ are modelled here. Any other gate name leaves the state
        // unchanged without an error, so a gate list compared with this reference must keep to
        // these four.
        if (gt.name == "Z" && on) psi[v] = -psi[v];
        if (gt.name == "RZ") psi[v] *= std::exp(i * (on ? 0.5 : -0.5) * gt.params[0]);
        if (gt.name == "CZ" && on && ((v >> gt.wires[1]) & 1)) psi[v] = -psi[v];
      }
    }
  }
  std::vector<cplx> out(cfg.size());
  for (size_t x = 0; x < cfg.size(); ++x) out[x] = psi[cfg[x]];
  return out;
}

TEST(SectorPasses, FullPassesOfSixBondsEqualTheDenseRule) {
  ph::install_pool(4);
  // Six disjoint bonds in one pass (orbits of up to 64 members), written in both site orders, then a
  // block and a bond across the chain; 13 sites, 6 particles, against the dense rule.
  const std::vector<std::string> lines = {"XXZ 0 1 0.3 0.5",  "XXZ 3 2 1.1 -0.4", "XXZ 4 5 -0.7 1.5",
                                          "XXZ 7 6 0.2 2",    "XXZ 8 9 0.9 0",    "XXZ 11 10 -1.3 0.8",
                                          "RZ 12 0.3",        "CZ 5 12",          "Z 3",
                                          "XXZ 12 0 0.5 1"};
  const auto g = gates(lines);
  // K = 6 is needed for the first six bonds to share a pass; the default of 3 would split them in
  // two.
  const auto steps = plan(lines, 13, 6);
  ASSERT_EQ(steps[0].pass.k, 6);
  const auto t = build_tables<uint32_t>(13, 6, 4);
  std::vector<uint64_t> cfg(t.cfg.begin(), t.cfg.end());
  std::mt19937_64 rng(5);
  std::normal_distribution<double> nd;
  std::vector<cplx> psi(t.dim), scratch;
  // The random state is not normalised, which is fine because every step is linear.
  for (auto& a : psi) a = {nd(rng), nd(rng)};
  const auto start = psi;
  const auto want = dense_segment(13, g, cfg, psi);
  // An orbit's members can lie in different chunks, so running with several parts also exercises
  // writes outside a chunk's own range.
  run_steps(t, steps, psi.data(), 7, scratch);
  for (size_t x = 0; x < psi.size(); ++x) expect_near(psi[x], want[x], 1e-13);

  // The same 13-site state inside 35 sites (64-bit patterns, ranks by binary search, three table chunks):
  // patterns with particles only on sites 0..12 give the same amplitudes.
  const auto wide = build_tables<uint64_t>(35, 6, 4);
  std::vector<cplx> big(wide.dim);
  // All other amplitudes start at zero and stay there, since no gate touches a site above 12. The
  // gate list therefore acts on the embedded state exactly as it does on 13 sites.
  for (size_t x = 0; x < cfg.size(); ++x) big[wide.rank(cfg[x])] = start[x];
  const auto wide_steps = plan(lines, 35, 6);
  // Chunks are rounded up: (35 + 15) / 16 = 3, the last one covering only sites 32 to 34.
  EXPECT_EQ(wide_steps[1].diag.chunks, 3);
  run_steps(wide, wide_steps, big.data(), 7, scratch);
  for (size_t x = 0; x < cfg.size(); ++x) expect_near(big[wide.rank(cfg[x])], want[x], 1e-13);
}

TEST(SectorPasses, RebuiltTablesGiveIdenticalAmplitudes) {
  ph::install_pool(4);
  // Kept tables, tables built at the step (sector larger than a table), and factors formed per amplitude
  // (small sector) agree bit for bit.
  const std::vector<std::string> lines = {"RZ 0 0.3", "T 17", "XXZ 0 1 0.2 1", "S 5", "P 18 0.7", "CP 3 17 0.4",
                                          "XXZ 2 3 0.2 1", "Z 19", "RZ 9 -1.2"};
  // The cost of building a table for 20 sites counts as 2 * 65536 * 2 = 262144. Two particles give
  // 190 states and 190 * 20 = 3800, so factors are formed directly; eight give 125970 states and
  // 2519400, so the table is built.
  for (int k : {2, 8}) {
    const auto t = build_tables<uint32_t>(20, k, 8);
    std::vector<cplx> a(t.dim), b(t.dim), scratch;
    std::mt19937_64 rng(11);
    std::normal_distribution<double> nd;
    for (size_t x = 0; x < a.size(); ++x) a[x] = b[x] = {nd(rng), nd(rng)};
    const auto kept = plan(lines, 20), rebuilt = plan(lines, 20, 3, 0);
    // Step 0 is the block from the two gates before the first bond, so an empty table here shows
    // that the zero budget took effect.
    ASSERT_TRUE(rebuilt[0].table.empty());
    run_steps(t, kept, a.data(), 8, scratch);
    run_steps(t, rebuilt, b.data(), 8, scratch);
    // Exact equality is intended: it fails if one of the paths changes its order of products,
    // which a tolerance would hide.
    ASSERT_EQ(a, b) << "k = " << k;
  }
}

TEST(SectorPasses, PairThatNeverMeetsChangesNothing) {
  // One particle: sites 0 and 1 are never both set.
  const auto t = build_tables<uint32_t>(5, 1, 1);
  std::vector<cplx> psi(t.dim, cplx(0.2, 0.4)), scratch;
  const auto before = psi;
  run_steps(t, plan({"CZ 0 1", "CP 2 4 0.3"}, 5), psi.data(), 1, scratch);
  // Exact comparison works because every single-site factor is one and multiplying by one does not
  // round.
  EXPECT_EQ(psi, before);
}

TEST(SectorOccupation, BinnedAndDirectSumsAgree) {
  ph::install_pool(3);
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(0, 1);
  // 34 is the largest size that goes through the bins and 35 the first that sums directly; 17
  // splits into unequal halves of 8 and 9 sites.
  for (int n : {6, 17, 34, 35, 41}) {
    const int k = 3;
    const auto t = build_tables<uint64_t>(n, k, 3);
    std::vector<double> w(t.dim);
    for (auto& x : w) x = u(rng);
    std::vector<double> want(n + 1, 0.0);
    for (size_t x = 0; x < t.dim; ++x) {
      want[n] += w[x];
      for (int q = 0; q < n; ++q)
        if ((t.cfg[x] >> q) & 1) want[q] += w[x];
    }
    for (int parts : {1, 5}) {
      const auto occ = besetzung(n, t.dim, t.cfg.data(), parts, [&](uint64_t x) { return w[x]; });
      ASSERT_EQ(occ.size(), want.size());
      // The tolerance scales with the total weight, since the weights are not normalised and
      // chunking changes the summation order.
      for (int q = 0; q <= n; ++q) EXPECT_NEAR(occ[q], want[q], 1e-9 * want[n]) << n << " " << q;
    }
  }
}

TEST(SectorOccupation, OneAndManyThreadsAgree) {
  // Chunks never change an amplitude's arithmetic; only the order of the occupation sums differs.
  const std::vector<std::string> lines = {"XXZ 0 1 0.3 0.5", "XXZ 2 3 1.1 -0.4", "RZ 4 0.3", "XXZ 1 2 0.7 1",
                                          "CZ 0 7", "XXZ 5 6 -0.2 2", "XXZ 3 4 0.9 0.1"};
  const auto t = build_tables<uint32_t>(18, 9, 1);
  std::vector<std::vector<double>> occ;
  std::vector<std::vector<cplx>> states;
  for (int threads : {1, 8}) {
    ph::install_pool(threads);
    std::vector<cplx> psi(t.dim, cplx(0.0, 0.0)), scratch;
    // The pattern sets the nine even sites 0 to 16, matching the sector's nine particles as the
    // rank lookup requires.
    psi[t.rank(0b10101010101010101)] = 1.0;
    const auto steps = plan(lines, 18);
    // Repeating the segment spreads the single starting pattern over more of the sector, so more
    // orbits carry weight.
    for (int segment = 0; segment < 5; ++segment) run_steps(t, steps, psi.data(), 4 * threads, scratch);
    occ.push_back(besetzung(18, t.dim, t.cfg.data(), 4 * threads, [&](uint64_t x) { return std::norm(psi[x]); }));
    states.push_back(psi);
  }
  EXPECT_EQ(states[0], states[1]);
  for (size_t q = 0; q < occ[0].size(); ++q) EXPECT_NEAR(occ[0][q], occ[1][q], 1e-13) << q;
}

TEST(SectorOccupation, DensityRowTextAndNormCheck) {
  std::string text;
  double err = 0;
  density_row({1, 0, 1, 0, 1.0}, true, text, err);
  // The second row's norm is off by 5e-10, inside the limit, and raises err from the 0 left by the
  // first row.
  density_row({0.5, 1.0 / 3, 1e-13, 0.25, 1 + 5e-10}, false, text, err);
  EXPECT_EQ(text, "[1,0,1,0],[0.5,0.333333333333,1e-13,0.25]");
  EXPECT_NEAR(err, 5e-10, 1e-16);
  // The limit itself is rejected, so 1 + 1e-9 must throw; NaN and infinity are caught by the
  // finiteness test.
  for (double norm : {1 + 1e-9, 1 - 1.5e-9, 1.5, std::nan(""), HUGE_VAL}) {
    std::string t;
    EXPECT_THROW(
        {
          try {
            density_row({0.5, norm}, true, t, err);
          } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "State norm drift");
            // Rethrowing lets the outer macro check the exception type after the message has been
            // compared.
            throw;
          }
        },
        std::invalid_argument)
        << norm;
  }
}

}  // namespace
}  // namespace sektor_cpu
