// Segment planning: how gates fall into bond passes and diagonal blocks, plan equality, block tables.
#include "sector/sector_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sector/sector_testhilfe.h"

namespace sektor_cpu {
namespace {

using testing::gates;

// The plan as text: "B(0,1)(2,3)" for a pass, "D2" for a block with two pairs.
std::string shape(const std::vector<Step>& steps) {
  std::string s;
  for (const Step& st : steps) {
    if (!s.empty()) s += ' ';
    if (st.kind == 0) {
      s += 'B';
      // Pairs come out in the order the plan stores them, so a case also pins which wire of a bond
      // is p and which is q.
      for (int j = 0; j < st.pass.k; ++j) {
        s += '(';
        s += std::to_string(st.pass.p[j]);
        s += ',';
        s += std::to_string(st.pass.q[j]);
        s += ')';
      }
    } else {
      s += 'D';
      s += std::to_string(st.diag.pairs);
    }
  }
  return s;
}

std::string plan(const std::vector<std::string>& lines, int K, int n = 8) {
  const auto g = gates(lines);
  std::vector<Step> steps;
  plan_segment(g, 0, g.size(), n, K, steps);
  return shape(steps);
}

TEST(SectorPlan, PassesAndBlocks) {
  // Seventeen equal CZ come out as D16 D1: repeats of a pair are not merged, and the seventeenth
  // opens a second block.
  const std::vector<std::string> cz17(17, "CZ 0 1");
  struct Case {
    std::vector<std::string> lines;
    int K;
    std::string plan;
  } cases[] = {
      {{"XXZ 0 1 0.1 1", "XXZ 2 3 0.1 1", "XXZ 4 5 0.1 1"}, 2, "B(0,1)(2,3) B(4,5)"},
      {{"XXZ 0 1 0.1 1", "XXZ 2 3 0.1 1", "XXZ 4 5 0.1 1"}, 3, "B(0,1)(2,3)(4,5)"},
      {{"XXZ 0 1 0.1 1", "XXZ 1 2 0.1 1"}, 6, "B(0,1) B(1,2)"},
      {{"XXZ 0 1 0.1 1", "XXZ 3 0 0.1 1"}, 6, "B(0,1) B(3,0)"},
      {{"XXZ 0 1 0.1 1", "I 0", "XXZ 2 3 0.1 1"}, 2, "B(0,1) B(2,3)"},
      {{"XXZ 0 1 0.1 1", "XXZ 2 3 0.1 1"}, 1, "B(0,1) B(2,3)"},
      {{"Z 0", "I 3", "RZ 1 0.2", "CZ 0 1", "XXZ 0 1 0.1 1", "S 2"}, 3, "D1 B(0,1) D0"},
      {{"XXZ 0 1 0.1 1", "T 4", "XXZ 2 3 0.1 1"}, 3, "B(0,1) D0 B(2,3)"},
      {{"I 0", "I 1", "I 2"}, 3, ""},
      {cz17, 3, "D16 D1"},
      {{"RZ 0 0.4", "RZ 0 -0.4"}, 3, "D0"},
  };
  // A diagonal gate ends the open pass even on sites no bond touches: T 4 splits (0,1) from (2,3)
  // although K = 3 leaves room. I 0 splits them too but yields no block. The two opposite RZ still
  // give D0, since cancelling factors do not remove a block.
  for (const Case& c : cases) EXPECT_EQ(plan(c.lines, c.K), c.plan) << c.lines.front() << " K=" << c.K;
}

TEST(SectorPlan, BondFieldsAndPhaseTable) {
  const auto g = gates({"XXZ 2 5 0.7 0.4", "XXZ 1 0 -0.3 2"});
  std::vector<Step> steps;
  // The two bonds share no site, so they land in one pass of two although K allows three.
  plan_segment(g, 0, 2, 6, 3, steps);
  ASSERT_EQ(steps.size(), 1u);
  const BondPass& p = steps[0].pass;
  EXPECT_EQ(p.k, 2);
  EXPECT_EQ(p.usephase, 1);
  EXPECT_EQ(p.p[1], 1);
  EXPECT_EQ(p.q[1], 0);
  EXPECT_DOUBLE_EQ(p.c[0], std::cos(0.7));
  EXPECT_DOUBLE_EQ(p.s[1], std::sin(-0.3));
  // Each bond contributes half of angle times anisotropy: 0.14 and -0.3. Bit j of the table index
  // picks the sign for bond j, so entry 1 is 0.14 + 0.3 = 0.44 and entry 2 is -0.44.
  const double phi0 = 0.7 * 0.4 / 2, phi1 = -0.3 * 2 / 2;
  const double sigma[4] = {-phi0 - phi1, phi0 - phi1, -phi0 + phi1, phi0 + phi1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p.fr[i], std::cos(sigma[i]), 1e-15);
    EXPECT_NEAR(p.fi[i], std::sin(sigma[i]), 1e-15);
  }
  // No ZZ phase: the table is still filled, but not used.
  for (const char* line : {"XXZ 0 1 0.5 0", "XXZ 0 1 0 3"}) {
    const auto h = gates({line});
    std::vector<Step> s;
    plan_segment(h, 0, 1, 2, 3, s);
    EXPECT_EQ(s[0].pass.usephase, 0) << line;
    EXPECT_EQ(s[0].pass.fr[1], 1.0);
  }
}

TEST(SectorPlan, BlockTablesHoldSingleSitePhasesPerChunk) {
  // 17 sites: two chunks; site 16 is bit 0 of chunk 1.
  const auto g = gates({"Z 0", "S 3", "RZ 16 0.6", "P 3 0.25", "CP 2 5 0.9", "T 1", "TDG 1", "SDG 4"});
  std::vector<Step> steps;
  plan_segment(g, 0, g.size(), 17, 3, steps);
  ASSERT_EQ(steps.size(), 1u);
  const Step& s = steps[0];
  EXPECT_EQ(s.diag.chunks, 2);
  EXPECT_EQ(s.diag.pairs, 1);
  // CP 2 5 is a pair phase and is kept in ph, so it must not show up in the table entries below.
  EXPECT_NEAR(std::arg(s.diag.ph[0]), 0.9, 1e-15);
  ASSERT_EQ(s.table.size(), 2 * kChunkEntries);
  auto expect = [](cplx got, cplx want) {
    EXPECT_NEAR(got.real(), want.real(), 1e-15);
    EXPECT_NEAR(got.imag(), want.imag(), 1e-15);
  };
  const cplx i(0, 1);
  expect(s.table[0], 1.0);
  expect(s.table[1], -1.0);
  expect(s.table[0b1000], i * std::exp(i * 0.25));
  // Bits 0, 3 and 4 are set: Z gives -1, S with P gives i * exp(0.25i), SDG gives -i, and the
  // entry is their product.
  expect(s.table[0b11001], -i * std::exp(i * 0.25) * -i);
  expect(s.table[0b10], 1.0);  // T then TDG
  expect(s.table[kChunkEntries + 0], std::exp(-i * 0.3));
  expect(s.table[kChunkEntries + 1], std::exp(i * 0.3));
  expect(s.table[kChunkEntries + 2], std::exp(-i * 0.3));  // bit 17 is no site
  // Sixteen sites need one chunk.
  std::vector<Step> small;
  // Only the first two gates are planned, because site 16 of the third does not exist with 16
  // sites.
  plan_segment(g, 0, 2, 16, 3, small);
  EXPECT_EQ(small[0].diag.chunks, 1);
  EXPECT_EQ(small[0].table.size(), kChunkEntries);
}

TEST(SectorPlan, TableBudgetKeepsFactorsInstead) {
  const auto g = gates({"Z 0", "XXZ 0 1 0.1 1", "S 1", "XXZ 0 1 0.1 1", "RZ 2 0.3"});
  std::vector<Step> steps;
  // The budget pays for two tables of 20 sites, so the third block has to keep its per-site
  // factors.
  plan_segment(g, 0, g.size(), 20, 3, steps, table_bytes(20) * 2);
  ASSERT_EQ(shape(steps), "D0 B(0,1) D0 B(0,1) D0");
  EXPECT_EQ(steps[0].table.size(), 2 * kChunkEntries);
  EXPECT_EQ(steps[2].table.size(), 2 * kChunkEntries);
  EXPECT_TRUE(steps[4].table.empty());
  ASSERT_EQ(steps[4].phase0.size(), 20u);
  // RZ by 0.3 turns a set site by half the angle.
  EXPECT_NEAR(std::arg(steps[4].phase1[2]), 0.15, 1e-15);
  // A rebuilt table equals the one the plan keeps.
  std::vector<cplx> rebuilt(2 * kChunkEntries);
  std::vector<cplx> phase0(20, 1.0), phase1(20, 1.0);
  // S 1 multiplies by i where site 1 is set; phase0 holds the factors for clear sites and stays at
  // one.
  phase1[1] = {0, 1};
  build_table(20, phase0.data(), phase1.data(), rebuilt.data());
  EXPECT_EQ(rebuilt, steps[2].table);
}

TEST(SectorPlan, SameGatesComparesNamesWiresAndValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto g = gates({"RZ 0 0", "RZ 0 -0", "RZ 1 0", "P 0 0", "RZ 0 0.1"});
  EXPECT_TRUE(same_gates(g, 0, 1, 1));   // 0.0 == -0.0
  EXPECT_FALSE(same_gates(g, 0, 2, 1));  // wire
  EXPECT_FALSE(same_gates(g, 0, 3, 1));  // name
  EXPECT_FALSE(same_gates(g, 0, 4, 1));  // value
  g[4].params[0] = nan;
  EXPECT_FALSE(same_gates(g, 4, 4, 1));  // NaN equals nothing, not even itself
  EXPECT_TRUE(same_gates(g, 0, 1, 0));
  auto h = gates({"XXZ 0 1 0.1 1", "XXZ 0 1 0.1 1"});
  // The values that remain still agree, so only the differing count can tell the two gates apart.
  h[1].params.pop_back();
  EXPECT_FALSE(same_gates(h, 0, 1, 1));  // parameter count
}

}  // namespace
}  // namespace sektor_cpu
