// Whole runs through the exported functions with the graphics device: the capability JSON under the device
// admission rules, and Grover on the device against the processor.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/phasenhof.h"
#include "gpu/device_test_env.h"
#include "gpu/phm.h"

namespace ph {
namespace {

using Json = nlohmann::json;

Json capabilities() { return Json::parse(ph_faehigkeiten()); }

Json run(const std::string& text) {
  EXPECT_EQ(ph_start(4), 0);
  return Json::parse(ph_rechnen(text.data(), text.size()));
}

// Inside a rerun: the capability JSON must show a device exactly when PH_TEST_EXPECT_GPU is 1.
TEST(Capabilities, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const Json j = capabilities();
  const bool want = std::string(std::getenv("PH_TEST_EXPECT_GPU")) == "1";
  EXPECT_EQ(j["gpu"], want) << j.dump();
  EXPECT_EQ(j.contains("gpu_name"), want);
  EXPECT_EQ(j.contains("gpu_bytes"), want);
  EXPECT_EQ(j.contains("gpu_dense_qubits"), want);
  if (!want) return;
  EXPECT_EQ(j["gpu_name"], phm::device_name());
  const uint64_t w = phm::working_set();
  const uint64_t bytes = std::min<uint64_t>(phm::max_buffer(), w > (1ull << 30) ? w - (1ull << 30) : 0);
  EXPECT_EQ(j["gpu_bytes"], bytes);
  const Json& d = j["gpu_dense_qubits"];
  EXPECT_EQ(d.begin().key(), "exact_complex");  // keys kept in order
  EXPECT_EQ(d["exact_complex"], std::floor(std::log2(bytes / 16.0)));
  EXPECT_EQ(d["exact_real"], std::floor(std::log2(bytes / 8.0)));
  EXPECT_EQ(d["single_real"], std::floor(std::log2(bytes / 4.0)));
}

TEST(Capabilities, ProcessorDeviceOnlyWhenAdmitted) {
  const std::string empty = std::string(PH_BUILD_ROOT) + "/empty-icd-vendors";
  std::filesystem::create_directories(empty);
  struct Case {
    std::vector<std::string> env;
    const char* expect;
  };
  const Case cases[] = {
      {{"-PH_OPENCL_CPU"}, "0"},
      {{"PH_OPENCL_CPU=0"}, "0"},
      {{"PH_OPENCL_CPU=yes"}, "0"},  // not an integer: reads as 0
      {{"PH_OPENCL_CPU=1", "OCL_ICD_VENDORS=" + empty}, "0"},
      {{"PH_OPENCL_CPU=1"}, "1"},
      {{"PH_OPENCL_CPU=2"}, "1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back(std::string("PH_TEST_EXPECT_GPU=") + c.expect);
    EXPECT_EQ(testing::rerun("Capabilities.Child", env), 0) << env.front();
  }
}

struct GroverCase {
  int n;
  uint64_t target;
  uint64_t rounds;
};

TEST(DeviceGrover, EqualsTheProcessor) {
  const GroverCase cases[] = {{16, 12345, 201}, {16, 0, 257}, {20, 999999, 300}, {24, 7, 3}};
  for (const GroverCase& c : cases) {
    const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(c.n) + " 4000 11 grover " +
                             std::to_string(c.target) + " " + std::to_string(c.rounds);
    const Json g = run(head + " device=gpu");
    const Json p = run(head + " device=cpu");
    ASSERT_FALSE(g.contains("error")) << g.dump();
    EXPECT_EQ(g["device"], "GPU");
    EXPECT_EQ(g["precision"], "double-float");
    EXPECT_EQ(p["device"], "CPU");
    EXPECT_NEAR(g["check"]["target_probability"].get<double>(), p["check"]["target_probability"].get<double>(), 1e-9);
    EXPECT_LT(g["check"]["max_amplitude_error"].get<double>(), 1e-9);
    EXPECT_NEAR(g["check"]["norm"].get<double>(), 1.0, 1e-9);
    // Two-sample chi-square over the outcomes of either run.
    const Json& a = g["counts"];
    const Json& b = p["counts"];
    double chi2 = 0;
    int bins = 0;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const double x = it.value().get<double>(), y = b.contains(it.key()) ? b[it.key()].get<double>() : 0.0;
      chi2 += (x - y) * (x - y) / (x + y);
      ++bins;
    }
    for (auto it = b.begin(); it != b.end(); ++it)
      if (!a.contains(it.key())) {
        chi2 += it.value().get<double>();
        ++bins;
      }
    EXPECT_LT(chi2, bins + 4 * std::sqrt(2.0 * bins) + 10) << "n=" << c.n;
  }
}

TEST(DeviceGrover, DeviceChoiceAndRelease) {
  EXPECT_EQ(run("PHASENHOF_CORE_V1 15 10 1 grover 3 2 device=gpu")["error"], "GPU memory is busy");
  EXPECT_EQ(run("PHASENHOF_CORE_V1 15 10 1 grover 3 2")["device"], "CPU");
  EXPECT_EQ(run("PHASENHOF_CORE_V1 16 10 1 grover 3 2")["device"], "GPU");
  EXPECT_EQ(run("PHASENHOF_CORE_V1 25 10 1 grover 3 1 device=gpu")["device"], "GPU");
  EXPECT_EQ(phm::state_bytes(), uint64_t{8} << 25);  // kept
  EXPECT_EQ(run("PHASENHOF_CORE_V1 26 10 1 grover 3 1 device=gpu")["device"], "GPU");
  EXPECT_EQ(phm::state_bytes(), 0u);  // released
}

}  // namespace
}  // namespace ph
