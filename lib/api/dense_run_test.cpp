// The dense step through whole programs: sparse start, blocked runs with permutations, sampling paths.
#include "api/dense_run.h"
#include "api/dense_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "api/phasenhof.h"
#include "gpu/gpu_state.h"

namespace ph {
namespace {

using nlohmann::json;

json run(const std::string& text) {
  EXPECT_EQ(ph_start(4), 0);
  return json::parse(ph_rechnen(text.data(), text.size()));
}

TEST(DenseRun, EmptyListsAndTheSparseStart) {
  // Twelve qubits with nothing left after dropping: answered from the sparse map, no buffer.
  json j = run("PHASENHOF_CORE_V1 12 10 1 samples\nZ 0");
  EXPECT_EQ(j["sparse_final"], true);
  EXPECT_EQ(j["sparse_ops"], 0);
  EXPECT_EQ(j["counts"], json({{"000000000000", 10}}));
  j = run("PHASENHOF_CORE_V1 11 10 1 samples\nZ 0");
  EXPECT_EQ(j["sparse_final"], false);
  EXPECT_EQ(j["counts"], json({{"00000000000", 10}}));
  // A program that stays sparse to its end.
  j = run("PHASENHOF_CORE_V1 20 1000 1 samples\nH 3\nCX 3 19\n");
  EXPECT_EQ(j["sparse_final"], true);
  for (const auto& [key, count] : j["counts"].items()) EXPECT_TRUE(key == std::string(20, '0') || key == "10000000000000001000") << key;
}

// Eighteen qubits: blocked runs on 13 positions with permutations; every answer must be carried back
// to its qubits, and deterministic bits must come out exactly.
TEST(DenseRun, PermutedLayoutKeepsQubitsApart) {
  std::string t = "PHASENHOF_CORE_V1 18 20000 11 samples\n";
  for (int q = 1; q <= 13; ++q) t += "H " + std::to_string(q) + "\n";
  t += "X 17\nCX 17 0\nRY 16 1.0\nCX 16 15\nT 3\nCX 2 9\nH 2\n";
  const json j = run(t);
  EXPECT_GT(j["permutations"].get<int>(), 0) << j.dump();
  EXPECT_EQ(j["sparse_final"], false);
  int ones16 = 0, total = 0;
  for (const auto& [key, count] : j["counts"].items()) {
    const auto b = [&key = key](int q) { return key[17 - q] == '1'; };
    ASSERT_TRUE(b(0) && b(17) && !b(14)) << key;
    ASSERT_EQ(b(15), b(16)) << key;
    if (b(16)) ones16 += count.get<int>();
    total += count.get<int>();
  }
  EXPECT_EQ(total, 20000);
  const double p = std::sin(0.5) * std::sin(0.5);
  EXPECT_NEAR(ones16 / 20000.0, p, 5 * std::sqrt(p * (1 - p) / 20000));

  json z = run("PHASENHOF_CORE_V1 18 1 1 z 131072\n" + t.substr(t.find('\n') + 1));
  EXPECT_NEAR(z["expectation"].get<double>(), -1.0, 1e-12);
  z = run("PHASENHOF_CORE_V1 18 1 1 z 131073\n" + t.substr(t.find('\n') + 1));
  EXPECT_NEAR(z["expectation"].get<double>(), 1.0, 1e-12);
  z = run("PHASENHOF_CORE_V1 18 1 1 z 65536\n" + t.substr(t.find('\n') + 1));
  EXPECT_NEAR(z["expectation"].get<double>(), std::cos(1.0), 1e-12);
}

// Many shots on more than one block of amplitudes: the forward walk gives each shot its own draw.
TEST(DenseRun, ForwardWalkMatchesTheDistribution) {
  std::string t = "PHASENHOF_CORE_V1 14 50000 5 samples\n";
  for (int q = 0; q < 10; ++q) t += "RY " + std::to_string(q) + " " + std::to_string(0.3 + 0.2 * q) + "\n";
  const json j = run(t);
  EXPECT_EQ(j["sparse_final"], false);
  double chi2 = 0;
  int cells = 0;
  for (unsigned k = 0; k < 1024; ++k) {
    double p = 1;
    for (int q = 0; q < 10; ++q) {
      const double s = std::sin((0.3 + 0.2 * q) / 2);
      p *= ((k >> q) & 1) ? s * s : 1 - s * s;
    }
    std::string key(14, '0');
    for (int q = 0; q < 10; ++q)
      if ((k >> q) & 1) key[13 - q] = '1';
    const double observed = j["counts"].contains(key) ? j["counts"][key].get<double>() : 0.0;
    chi2 += (observed - 50000 * p) * (observed - 50000 * p) / (50000 * p);
    ++cells;
  }
  EXPECT_LT(chi2, cells + 6 * std::sqrt(2.0 * cells));
}

// With device=auto a group too light for the work test stays on the processor without the OpenCL layer
// being started for the memory test.
TEST(DenseRun, LightAutoGroupLeavesTheDeviceAlone) {
  if (gpu_state().warmed) GTEST_SKIP() << "the OpenCL layer was started by an earlier test of this process";
  std::string t = "PHASENHOF_CORE_V1 16 100 1 samples\n";
  for (int q = 0; q < 16; ++q) t += "H " + std::to_string(q) + "\n";
  const json j = run(t);
  EXPECT_EQ(j["device"], "CPU") << j.dump();
  EXPECT_EQ(j["sparse_final"], false);
  EXPECT_EQ(gpu_state().warmed, 0);
}

TEST(DenseRun, SortedDrawsKeepShotOrderForTies) {
  Rng rng(3);
  const auto draws = sorted_draws(2.0, 1000, rng);
  ASSERT_EQ(draws.size(), 1000u);
  for (size_t i = 1; i < draws.size(); ++i) EXPECT_LE(draws[i - 1], draws[i]);
  for (const auto& [v, s] : draws) EXPECT_TRUE(v >= 0 && v < 2.0 && s >= 0 && s < 1000);
}

TEST(DenseRun, Refusals) {
  // A dynamic group of 25 qubits cannot run on the processor.
  EXPECT_EQ(run("PHASENHOF_CORE_V1 25 10 1 samples\nM 0 0\n")["error"], "Programs with measurements or noise are limited to 24 qubits");
  // Two trajectories of 24 qubits are a fraction of a second: no fixed product of shots, operations and
  // amplitudes refuses them.
  const json j = run("PHASENHOF_CORE_V1 24 2 1 samples\nH 0\nCX 0 23\nM 0 0");
  EXPECT_EQ(j["trajectories"], 2) << j.dump();
}

}  // namespace
}  // namespace ph
