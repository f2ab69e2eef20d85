// Series on the graphics card (PoCL's processor device stands in for it): device choice, double-float rows
// against the processor's, both pattern widths and both rank methods, argument blocks, buffer lifetime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"
#include "gpu/device_testhilfe.h"
#include "gpu/phm.h"
#include "sector/sector_device.h"
#include "sector/sector_testhilfe.h"

namespace sektor_cpu {
namespace {

using nlohmann::json;
using Rows = std::vector<std::vector<double>>;

// Goes through the public C interface. Each call starts the library again and expects 0, so the
// tests do not depend on their order.
json run(const std::string& text) {
  EXPECT_EQ(ph_start(4), 0);
  return json::parse(ph_rechnen(text.data(), text.size()));
}

// Starts the device as a side effect; the reason for a failure is dropped, as the tests only skip.
bool have_device() {
  std::string reason;
  return ph::phm::start(reason);
}

// Brickwork bonds of both layers, RZ on every third site, one CZ; particles on the even sites.
std::string brickwork(int n, int particles, int segments, const std::string& device) {
  std::string body;
  // Counts the gates of one segment, which the header line has to state: for n = 20 these are 10 +
  // 9 bonds, 7 RZ and one CZ, 27 in all.
  int per = 0;
  for (int start : {0, 1})
    for (int a = start; a + 1 < n; a += 2, ++per)
      body += "XXZ " + std::to_string(a) + " " + std::to_string(a + 1) + " 0.31 0.6\n";
  for (int a = 0; a < n; a += 3, ++per) body += "RZ " + std::to_string(a) + " 0.2\n";
  body += "CZ 0 5\n";
  ++per;
  std::string t = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 reihe " + std::to_string(particles) + " " +
                  std::to_string(per) + " " + std::to_string(segments) + " device=" + device + "\n";
  // Occupies sites 0, 2, 4 and so on, so 2 * (particles - 1) must stay below n.
  for (int i = 0; i < particles; ++i) t += "X " + std::to_string(2 * i) + "\n";
  for (int s = 0; s < segments; ++s) t += body;
  return t;
}

// A failed ASSERT leaves only this function; the calling test goes on.
void expect_same_rows(const json& gpu, const json& cpu, double tol) {
  ASSERT_FALSE(gpu.contains("error")) << gpu;
  ASSERT_FALSE(cpu.contains("error")) << cpu;
  const Rows a = gpu["dichte"], b = cpu["dichte"];
  ASSERT_EQ(a.size(), b.size());
  for (size_t r = 0; r < a.size(); ++r)
    for (size_t q = 0; q < a[r].size(); ++q) ASSERT_NEAR(a[r][q], b[r][q], tol) << "row " << r << " site " << q;
}

TEST(SectorDevice, ArgumentBlocksCarryDoubleFloatPairs) {
  // The two XXZ gates share no site and form one pass of two bonds; CP and Z are diagonal and
  // share the second step.
  const auto g = testing::gates({"XXZ 0 3 0.3 0.5", "XXZ 1 2 -1.1 2", "CP 2 5 0.7", "Z 1"});
  std::vector<Step> steps;
  plan_segment(g, 0, g.size(), 36, 2, steps);
  const SekPassM p = pass_args(steps[0].pass, 1000, 36);
  EXPECT_EQ(p.k, 2u);
  EXPECT_EQ(p.lin, 0u);  // 35 sites and more search
  EXPECT_EQ(p.hA, 18u);
  EXPECT_EQ(p.q[0], 3);
  // A single float near 0.45 can be off by about 1e-8, so this bound holds only if the low half is
  // carried along.
  EXPECT_NEAR(static_cast<double>(p.ch[1]) + p.cl[1], std::cos(-1.1), 1e-14);
  EXPECT_NE(p.cl[1], 0.0f);
  EXPECT_EQ(p.frh[4], 0.0f);  // beyond 2^k
  EXPECT_EQ(pass_args(steps[0].pass, 1000, 34).lin, 1u);
  const SekDiagM d = diag_args(steps[1].diag, 1000);
  // 36 sites need (36 + 15) / 16 = 3 chunks.
  EXPECT_EQ(d.chunks, 3u);
  EXPECT_EQ(d.pairs, 1u);
  EXPECT_EQ(d.pb[0], 5);
  // CP multiplies by exp(0.7i), whose imaginary part is sin(0.7).
  EXPECT_NEAR(static_cast<double>(d.pih[0]) + d.pil[0], std::sin(0.7), 1e-15);
  EXPECT_EQ(bond_kernel(32, 2), "ph_sek_bonds_u2");
  EXPECT_EQ(bond_kernel(33, 2), "ph_sek_bonds_l2");
  EXPECT_STREQ(diag_kernel(33), "ph_sek_diag_l");
}

TEST(SectorDevice, KernelProgramHoldsTheFourteenSectorKernels) {
  if (!have_device()) GTEST_SKIP() << "no OpenCL device";
  std::vector<std::string> names = {"ph_sek_diag_u", "ph_sek_diag_l"};
  // 32 and 33 sites lie on either side of the change in pattern width, so two widths times six
  // bond counts join the two diagonal kernels to make fourteen.
  for (int n : {32, 33})
    for (int k = 1; k <= 6; ++k) names.push_back(bond_kernel(n, k));
  for (const std::string& name : names) EXPECT_GT(ph::phm::threads_max(name.c_str()), 0u) << name;
  // Seven bonds is one more than a pass can hold, so this name must be unknown.
  EXPECT_THROW(ph::phm::threads_max("ph_sek_bonds_u7"), std::runtime_error);
}

TEST(SectorDevice, LargeSectorsRunOnTheDeviceLikeTheProcessor) {
  if (!have_device()) GTEST_SKIP() << "no OpenCL device";
  // 20 sites, 10 particles: the device under auto, 32-bit patterns with rank tables.
  const json gpu = run(brickwork(20, 10, 3, "auto"));
  // C(20, 10) = 184,756 states lie above the minimum of 65,536, so auto may take the device.
  EXPECT_EQ(gpu["device"], "GPU");
  EXPECT_EQ(gpu["precision"], "double-float");
  // The device's own fallback with PH_SEKTOR_K unset; the processor path uses 3.
  EXPECT_EQ(gpu["bonds_per_pass"], 2);
  const json cpu = run(brickwork(20, 10, 3, "cpu"));
  EXPECT_EQ(cpu["device"], "CPU");
  expect_same_rows(gpu, cpu, 1e-9);
  EXPECT_EQ(ph::phm::state_bytes(), 0u);  // released after success
  EXPECT_EQ(ph::phm::aux_host(0), nullptr);
  // Two sites of 32-bit patterns, 33 sites of 64-bit patterns with rank tables, 35 sites with search.
  for (int n : {32, 33, 35}) {
    // Five particles suffice for the minimum: C(32, 5) is already 201,376, so the gpu setting is
    // not refused for size.
    const json g = run(brickwork(n, 5, 1, "gpu"));
    EXPECT_EQ(g["device"], "GPU") << n;
    expect_same_rows(g, run(brickwork(n, 5, 1, "cpu")), 1e-9);
  }
}

TEST(SectorDevice, EveryBondCountHasItsKernel) {
  if (!have_device()) GTEST_SKIP() << "no OpenCL device";
  // One reference serves every K, since the grouping of bonds into passes must not change the
  // densities.
  const json cpu = run(brickwork(20, 10, 2, "cpu"));
  for (int K : {1, 3, 4, 5, 6}) {
    setenv("PH_SEKTOR_K", std::to_string(K).c_str(), 1);
    const json g = run(brickwork(20, 10, 2, "gpu"));
    EXPECT_EQ(g["bonds_per_pass"], K);
    expect_same_rows(g, cpu, 1e-9);
  }
  // The environment belongs to the whole process; a value left behind would change the passes of
  // later tests.
  unsetenv("PH_SEKTOR_K");
}

TEST(SectorDevice, PlansBeyondTheTableBudgetReloadTheirTables) {
  if (!have_device()) GTEST_SKIP() << "no OpenCL device";
  // 150 blocks of 2 MiB per segment: more than the budget holds at once; identical segments reuse the plan.
  std::string body;
  for (int i = 0; i < 150; ++i) body += "RZ " + std::to_string(i % 20) + " 0.01\nXXZ " + std::to_string(i % 19) + " " +
                                       std::to_string(i % 19 + 1) + " 0.05 1\n";
  auto text = [&](const char* device) {
    std::string t = std::string("PHASENHOF_CORE_V1 20 1 1 reihe 7 300 2 device=") + device + "\n";
    // Seven particles give C(20, 7) = 77,520 states, just above the device's minimum.
    for (int i = 0; i < 7; ++i) t += "X " + std::to_string(3 * i) + "\n";
    return t + body + body;
  };
  // The tables take 300 MiB against a budget of 256 MiB: one load covers 128 blocks, the next the
  // other 22, and the second segment begins again with the first.
  const json g = run(text("gpu"));
  // Each of the 300 gates stays a step of its own, and both segments count although they share a
  // plan.
  EXPECT_EQ(g["operations"], 600);
  expect_same_rows(g, run(text("cpu")), 1e-9);
}

TEST(SectorDevice, CancelLeavesBuffersAndTheNextRunSucceeds) {
  if (!have_device()) GTEST_SKIP() << "no OpenCL device";
  ASSERT_EQ(ph_start(4), 0);
  // Cancellation is polled once per segment, so many segments give the request many points at
  // which to take effect.
  const std::string text = brickwork(20, 10, 240, "gpu");
  const json j = json::parse(testing::cancelled_answer(text));
  EXPECT_EQ(j, json({{"error", "Cancelled"}}));
  // The exception skips the releases at the end of run_device, so the state buffer remains; the
  // next run has to work with it and release it.
  EXPECT_GT(ph::phm::state_bytes(), 0u);
  const json again = run(brickwork(20, 10, 1, "gpu"));
  EXPECT_EQ(again["device"], "GPU");
  expect_same_rows(again, run(brickwork(20, 10, 1, "cpu")), 1e-9);
  EXPECT_EQ(ph::phm::state_bytes(), 0u);
}

}  // namespace
}  // namespace sektor_cpu
