// The split search: admissible cuts, marked and over-full pairs, the tie-breaks and the search line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "core/compile.h"
#include "structured/split.h"

namespace sp {
namespace {

// The search line is looked up once per process, so it is switched on before any search runs.
const bool debug_on = [] { return setenv("PH_SPLIT_DEBUG", "1", 1) == 0; }();

// Compiled operations of native instruction lines ("CX 0 1", "IF 0 1 X 2", ...) on n qubits.
std::vector<ph::Op> ops_of(const std::string& lines, int n) {
  std::vector<ph::Op> ops;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) ops.push_back(ph::compile(ph::read_instruction_line(line, n)));
  return ops;
}

// A chain of SWAPs over qubits first, first + step, ... (count qubits): a block no cut may separate.
std::string swap_chain(int first, int step, int count) {
  std::string t;
  for (int i = 0; i + 1 < count; ++i)
    t += "SWAP " + std::to_string(first + i * step) + " " + std::to_string(first + (i + 1) * step) + "\n";
  return t;
}

struct Found {
  bool ok;
  Plan plan;
  std::string line;
};

Found search(int n, const std::string& lines, int half, int bridges) {
  EXPECT_TRUE(debug_on);
  Found f;
  f.plan.bridges = -7;  // a marker: an unsuccessful search leaves the plan as it was
  testing::internal::CaptureStderr();
  f.ok = find(n, ops_of(lines, n), half, bridges, f.plan);
  f.line = testing::internal::GetCapturedStderr();
  return f;
}

TEST(SplitSearch, RefusedRequestsLeaveThePlanUntouched) {
  const std::string two_blocks = swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "CX 4 5\n";
  struct {
    const char* what;
    int n;
    std::string lines;
    int half, bridges;
    bool line;  // whether the search gets past its early exits and writes its line
  } cases[] = {
      {"one qubit", 1, "H 0\n", 1, 4, true},
      {"halves too small", 10, "H 0\n", 4, 4, false},
      {"conditioned operation", 10, "H 0\nIF 0 1 X 3\n", 5, 4, false},
      {"no bridge allowed", 10, two_blocks, 5, 0, true},
      {"negative bridge limit", 10, "H 0\n", 5, -1, true},
      {"crossing controlled-Y", 10, swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "CY 4 5\n", 5, 4, true},
      {"crossing swap", 10, swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "SWAP 2 7\n", 5, 4, true},
      {"crossing Toffoli", 10, swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "CCX 1 2 7\n", 5, 4, true},
      {"crossing pair above the limit", 10, swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "CX 4 5\nCZ 4 5\nCP 4 5 0.3\n",
       5, 2, true},
      {"marked pair despite a huge limit", 10, swap_chain(0, 1, 5) + swap_chain(5, 1, 5) + "SWAP 4 5\n", 5,
       1 << 21, true},
  };
  for (const auto& c : cases) {
    const Found f = search(c.n, c.lines, c.half, c.bridges);
    EXPECT_FALSE(f.ok) << c.what;
    EXPECT_EQ(f.plan.bridges, -7) << c.what;
    EXPECT_TRUE(f.plan.side.empty()) << c.what;
    if (c.line) {
      EXPECT_NE(f.line.find("kein Schnitt (0+0, -7 Brücken, Aufwand 0, gefunden durch , Restdeckel"), std::string::npos)
          << c.what << ": " << f.line;
    } else {
      EXPECT_EQ(f.line, "") << c.what;
    }
  }
}

TEST(SplitSearch, OneQubitGatesSplitInTheMiddleByGreedyGrowth) {
  std::string lines;
  for (int q = 0; q < 10; ++q) lines += "H " + std::to_string(q) + "\n";
  const Found f = search(10, lines, 5, 4);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.plan.side, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(f.line,
            "SPLIT-SUCHE 10 Qubits, Hälften ≤ 5, Brücken ≤ 4, 0 Kandidatenkanten: Schnitt (5+5, 0 Brücken, Aufwand 64, "
            "gefunden durch gierig, Restdeckel 999999)\n");
}

TEST(SplitSearch, FindsInterleavedBlocksJoinedByBridges) {
  // Even and odd qubits form two blocks joined by five bridges (two on the pair 0, 1); index order alone
  // would cut through both blocks.
  const std::string lines = swap_chain(0, 2, 8) + swap_chain(1, 2, 8) + "CX 0 1\nCZ 7 4\nCP 9 14 0.5\nCX 3 2\nCX 0 1\n";
  struct {
    int half, bridges;
    bool ok;
    int weight;
  } cases[] = {{8, 5, true, 5}, {8, 4, false, 0}, {10, 5, true, 5}, {12, 6, true, 5}};
  for (const auto& c : cases) {
    const Found f = search(16, lines, c.half, c.bridges);
    ASSERT_EQ(f.ok, c.ok) << c.half << " " << c.bridges << ": " << f.line;
    if (!c.ok) continue;
    EXPECT_EQ(f.plan.size_a, 8);
    EXPECT_EQ(f.plan.size_b, 8);
    EXPECT_EQ(f.plan.bridges, c.weight);
    for (int q = 2; q < 16; ++q) EXPECT_EQ(f.plan.side[static_cast<size_t>(q)], f.plan.side[static_cast<size_t>(q % 2)]) << q;
    EXPECT_NE(f.plan.side[0], f.plan.side[1]);
  }
}

TEST(SplitSearch, BalancedSizeOnlyWhenHalvesAreExactlyHalf) {
  // A light qubit 0 would be the cheapest cut, but halves of 6 admit only 6 + 6.
  const std::string lines = swap_chain(1, 1, 11) + "CX 0 1\nCX 11 10\n";
  const Found f = search(12, lines, 6, 4);
  EXPECT_FALSE(f.ok) << f.line;  // 6 + 6 cuts the chain
  const Found g = search(12, lines, 11, 4);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.plan.size_a + g.plan.size_b, 12);
  EXPECT_EQ(std::min(g.plan.size_a, g.plan.size_b), 1);
  EXPECT_EQ(g.plan.bridges, 1);
}

TEST(SplitSearch, TieBreaksKeepFewerBridgesThenTheEarlierCut) {
  // 60 qubits: qubit 0 alone, qubit 1 tied to 2 by one CX, qubits 2..59 a block. In double precision
  // {0} (2 + 2^59 amplitudes, no bridge), {0, 1} ((4 + 2^58) * 2, one bridge) and {1..59} cost the same;
  // the bridge-free {0} is met first and must stay.
  const std::string lines = "H 0\nCX 1 2\n" + swap_chain(2, 1, 58);
  const Found f = search(60, lines, 59, 1);
  ASSERT_TRUE(f.ok) << f.line;
  EXPECT_EQ(f.plan.size_a, 1);
  EXPECT_EQ(f.plan.bridges, 0);
  EXPECT_EQ(f.plan.side[0], 0);
  EXPECT_EQ(f.plan.side[1], 1);
  EXPECT_NE(f.line.find("Aufwand 5.76e+17, gefunden durch gierig"), std::string::npos) << f.line;
}

TEST(SplitSearch, WideGroupsStayWithinTheNodeBudget) {
  // 60 qubits in a ring of single CX: every cut crosses at least two of them; many candidate edges.
  std::string lines;
  for (int q = 0; q < 60; ++q) lines += "CX " + std::to_string(q) + " " + std::to_string((q + 1) % 60) + "\n";
  const Found f = search(60, lines, 30, 4);
  ASSERT_TRUE(f.ok) << f.line;
  EXPECT_EQ(f.plan.bridges, 2);
  EXPECT_EQ(f.plan.size_a, 30);
  EXPECT_NE(f.line.find("60 Kandidatenkanten"), std::string::npos) << f.line;
}

}  // namespace
}  // namespace sp
