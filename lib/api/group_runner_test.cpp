// The method choice of one group and the product-state method.
#include "api/group_runner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"
#include "core/settings.h"

namespace ph {
namespace {

using nlohmann::json;

// Starts the library before the request, so a test can call this without any setup of its own;
// text that is not JSON makes the parse throw and fails the test.
json run(const std::string& text) {
  EXPECT_EQ(ph_start(2), 0);
  return json::parse(ph_rechnen(text.data(), text.size()));
}

// A skip of -1 matches no qubit, so all n get their H.
std::string hadamards(int n, int skip) {
  std::string t;
  for (int q = 0; q < n; ++q)
    if (q != skip) t += "H " + std::to_string(q) + "\n";
  return t;
}

TEST(GroupRunner, ProductStateTakesSixteenSuperposedQubits) {
  const json j = run("PHASENHOF_CORE_V1 16 4096 5 samples\n" + hadamards(16, -1));
  EXPECT_EQ(j["method"], "statevector");
  EXPECT_EQ(j["operations"], 16);
  EXPECT_EQ(j["blocked_runs"], 0);  // no dense state was built
  EXPECT_EQ(j["sparse_ops"], 0);
  // About 65536 * (1 - e^(-1/16)) = 3971 distinct answers are expected, so the bound leaves room
  // for the spread of the draws.
  EXPECT_GT(j["counts"].size(), 3900u);  // 4096 draws from 65536 equally likely answers

  // One qubit left out: only 15 are superposed, so the dense step answers.
  const json k = run("PHASENHOF_CORE_V1 16 64 5 samples\n" + hadamards(16, 7));
  EXPECT_GT(k["sparse_ops"].get<int>() + k["blocked_runs"].get<int>(), 0);
}

TEST(GroupRunner, ProductStateExpectation) {
  ASSERT_EQ(ph_start(2), 0);
  Rng rng(1);
  const LoneRun lone(Output::kZ, 1, rng);
  std::vector<Gate> gates;
  // RY(a) on |0> gives a Z expectation of cos(a); qubit 3 gets its own angle so that a mask
  // picking the wrong qubit shows.
  for (int q = 0; q < 16; ++q) gates.push_back({"RY", {q}, {q == 3 ? 2.0 : 0.5}});
  const std::optional<RegisterResult> r = run_product_state({16, gates, 0}, lone.ctx);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->expectation, 1.0);  // empty mask
  // Mask 9 selects qubits 0 and 3, whose single-qubit expectations multiply.
  const std::optional<RegisterResult> s = run_product_state({16, gates, (1u << 3) | 1u}, lone.ctx);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->expectation, std::cos(2.0) * std::cos(0.5), 1e-14);
  // A two-qubit gate is expected to throw, not to return empty.
  gates.push_back({"CX", {0, 1}, {}});
  EXPECT_THROW(run_product_state({16, gates, 1}, lone.ctx), std::invalid_argument);
}

TEST(GroupRunner, StateOutputAlwaysRunsDense) {
  const json j = run("PHASENHOF_CORE_V1 3 1 1 state\nH 0\nT 0\nCX 0 1");
  EXPECT_EQ(j["method"], "statevector");
  EXPECT_EQ(j["state"].size(), 8u);
}

TEST(GroupRunner, WideCliffordPlusRotationsTakesTheFrame) {
  std::string t = "PHASENHOF_CORE_V1 30 1000 3 samples\n";
  // The last CX wraps from 29 to 0, and the chain joins all 30 qubits into one group.
  for (int q = 0; q < 30; ++q) t += "H " + std::to_string(q) + "\nCX " + std::to_string(q) + " " + std::to_string((q + 1) % 30) + "\n";
  // The two T gates are the only non-Clifford ones, hence two rotations.
  t += "T 4\nH 4\nT 9\n";
  const json j = run(t);
  EXPECT_EQ(j["method"], "frame") << j.dump();
  EXPECT_EQ(j["rotations"], 2);
}

}  // namespace
}  // namespace ph
