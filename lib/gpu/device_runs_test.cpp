// Whole runs through the exported functions with the graphics device: the capability JSON under the device
// admission rules, and Grover on the device against the processor.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

#include "api/phasenhof.h"
#include "core/brickwork_testhilfe.h"
#include "core/sanitizer_testhilfe.h"
#include "gpu/device_testhilfe.h"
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

// A random circuit of the given width: one-qubit gates, CX and CZ layers, CCX, CP chains, SWAP and
// CX-RZ-CX ladders; real gates only when `real`.
std::string circuit(int n, int layers, bool real, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 6.0);
  std::uniform_int_distribution<int> q(0, n - 1);
  std::string body;
  auto line = [&body](const std::string& s) { body += s + "\n"; };
  auto num = [](double v) { return std::to_string(v); };
  for (int l = 0; l < layers; ++l) {
    for (int k = 0; k < n; ++k)
      line(real ? "RY " + std::to_string(k) + " " + num(u(rng))
                : "U " + std::to_string(k) + " " + num(u(rng)) + " " + num(u(rng)) + " " + num(u(rng)));
    for (int k = l % 2; k + 1 < n; k += 2) line((l % 3 ? "CX " : "CZ ") + std::to_string(k) + " " + std::to_string(k + 1));
    const int a = q(rng), b = (a + 1 + q(rng) % (n - 1)) % n, c = (b + 1 + q(rng) % (n - 2)) % n;
    if (c != a && c != b) line("CCX " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    line("SWAP " + std::to_string(a) + " " + std::to_string(b));
    if (!real) {
      line("CP " + std::to_string(a) + " " + std::to_string(b) + " " + num(u(rng)));
      line("CX " + std::to_string(a) + " " + std::to_string(b));
      line("RZ " + std::to_string(b) + " " + num(u(rng)));
      line("CX " + std::to_string(a) + " " + std::to_string(b));
      line("T " + std::to_string(c));
    } else {
      line("CX " + std::to_string(a) + " " + std::to_string(b));
      line("Z " + std::to_string(b));
      line("CX " + std::to_string(a) + " " + std::to_string(b));
    }
  }
  return body;
}

TEST(DeviceDense, ExpectationsEqualTheProcessor) {
  struct Case {
    int n;
    bool real;
    const char* precision;
    double tol;
  };
  const Case cases[] = {{11, false, "", 1e-9}, {13, true, "", 1e-9}, {16, false, "", 1e-9},
                        {17, true, "", 1e-9},  {14, false, " precision=single", 1e-3}, {15, true, " precision=single", 1e-3}};
  uint64_t seed = 1;
  for (const Case& c : cases) {
    const std::string body = circuit(c.n, 6, c.real, seed++);
    const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(c.n) + " 1 5 z " + std::to_string((1 << (c.n - 1)) | 3);
    const Json g = run(head + " device=gpu" + c.precision + "\n" + body);
    const Json p = run(head + " device=cpu\n" + body);
    ASSERT_FALSE(g.contains("error")) << g.dump();
    EXPECT_EQ(g["device"], "GPU");
    EXPECT_EQ(g["representation"], c.real ? "real" : "complex") << c.n;
    EXPECT_EQ(g["precision"], c.tol < 1e-6 ? "double-float" : "single");
    EXPECT_NEAR(g["expectation"].get<double>(), p["expectation"].get<double>(), c.tol) << c.n;
  }
  // Many smaller circuits, real and complex, with random Z masks.
  std::mt19937_64 rng(77);
  for (int k = 0; k < 60; ++k) {
    const int n = 11 + static_cast<int>(rng() % 4);
    const bool real = rng() % 2 == 0;
    const std::string body = circuit(n, 3 + static_cast<int>(rng() % 4), real, 1000 + k);
    const uint64_t z = 1 + rng() % ((uint64_t{1} << n) - 1);
    const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string(z);
    const Json g = run(head + " device=gpu\n" + body);
    const Json p = run(head + " device=cpu\n" + body);
    ASSERT_FALSE(g.contains("error")) << g.dump();
    EXPECT_EQ(g["representation"], real ? "real" : "complex");
    EXPECT_NEAR(g["expectation"].get<double>(), p["expectation"].get<double>(), 1e-9) << k;
  }
}

TEST(DeviceDense, SamplesAndDynamicOperations) {
  // A MARK and DIFFUSE program: the marked answer dominates on both devices.
  std::string body;
  for (int k = 0; k < 12; ++k) body += "H " + std::to_string(k) + "\n";
  for (int r = 0; r < 50; ++r) body += "MARK 1234\nDIFFUSE\n";
  const Json g = run("PHASENHOF_CORE_V1 12 2000 3 samples device=gpu\n" + body);
  const Json p = run("PHASENHOF_CORE_V1 12 2000 3 samples device=cpu\n" + body);
  ASSERT_FALSE(g.contains("error")) << g.dump();
  EXPECT_EQ(g["device"], "GPU");
  const std::string marked = "010011010010";
  EXPECT_GT(g["counts"][marked].get<int>(), 1900);
  EXPECT_NEAR(g["counts"][marked].get<double>(), p["counts"][marked].get<double>(), 60);
  // A random circuit: two-sample chi-square over the outcomes.
  const std::string c = circuit(12, 5, false, 99);
  const Json gs = run("PHASENHOF_CORE_V1 12 20000 8 samples device=gpu\n" + c);
  const Json ps = run("PHASENHOF_CORE_V1 12 20000 9 samples device=cpu\n" + c);
  ASSERT_FALSE(gs.contains("error")) << gs.dump();
  double chi2 = 0;
  int bins = 0;
  for (auto it = gs["counts"].begin(); it != gs["counts"].end(); ++it) {
    const double x = it.value().get<double>();
    const double y = ps["counts"].contains(it.key()) ? ps["counts"][it.key()].get<double>() : 0.0;
    chi2 += (x - y) * (x - y) / (x + y);
    ++bins;
  }
  for (auto it = ps["counts"].begin(); it != ps["counts"].end(); ++it)
    if (!gs["counts"].contains(it.key())) chi2 += it.value().get<double>(), ++bins;
  EXPECT_LT(chi2, bins + 5 * std::sqrt(2.0 * bins)) << bins;
}

// Dynamic programs and full states stay on the processor, whatever the header asks.
TEST(DeviceDense, NeverForDynamicProgramsOrStates) {
  const std::string body = circuit(12, 3, false, 8);
  const char* const programs[] = {
      "PHASENHOF_CORE_V1 12 50 3 samples device=gpu\nH 0\nM 0 0\n",
      "PHASENHOF_CORE_V1 12 50 3 samples device=gpu\nH 0\nRESET 1\n",
      "PHASENHOF_CORE_V1 12 50 3 samples device=gpu\nH 0\nBITFLIP 2 0.1\n",
      "PHASENHOF_CORE_V1 12 1 3 state device=gpu\n",
  };
  for (const char* head : programs) {
    const Json j = run(head + body);
    ASSERT_FALSE(j.contains("error")) << j.dump().substr(0, 300);
    EXPECT_EQ(j["device"], "CPU") << head;
  }
}

// A device failure inside a group ends that run with its "GPU: ..." text; the state buffer stays, and the
// next run on the device answers as the processor does.
TEST(DeviceDense, ADeviceErrorEndsOnlyItsRun) {
  const std::string text = "PHASENHOF_CORE_V1 14 1 5 z 4099 device=gpu\n" + circuit(14, 4, false, 12);
  const Json first = run(text);
  ASSERT_FALSE(first.contains("error")) << first.dump();
  phm::park_failed(-5);  // CL_OUT_OF_RESOURCES
  EXPECT_EQ(run(text), Json::parse(R"({"error":"GPU: command buffer: CL_OUT_OF_RESOURCES"})"));
  EXPECT_GT(phm::state_bytes(), 0u);
  const Json again = run(text);
  ASSERT_FALSE(again.contains("error")) << again.dump();
  EXPECT_EQ(again["device"], "GPU");
  EXPECT_NEAR(again["expectation"].get<double>(), first["expectation"].get<double>(), 1e-12);
}

// One random circuit k of n qubits (every gate family of `circuit`; every tenth a MARK/DIFFUSE program) on
// the device against the processor: <Z> within 1e-9 (1e-3 in single precision), the real layout exactly
// for real circuits, and with `samples` the outcomes by a two-sample chi-square. False after a failure.
bool random_circuit_agrees(int k, int n, bool samples, std::mt19937_64& rng) {
  const bool real = k % 4 == 1;
  const bool single = k % 3 == 2;
  std::string body;
  if (k % 10 == 3) {
    for (int q = 0; q < n; ++q) body += "H " + std::to_string(q) + "\n";
    const uint64_t marked = rng() % (uint64_t{1} << n);
    for (int r = 0; r < 3; ++r) body += "MARK " + std::to_string(marked) + "\nDIFFUSE\n";
  }
  body += circuit(n, n > 16 ? 2 : 2 + static_cast<int>(rng() % 4), real, 5000 + k);
  const uint64_t z = 1 + rng() % ((uint64_t{1} << n) - 1);
  const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string(z);
  const Json g = run(head + " device=gpu" + (single ? " precision=single" : "") + "\n" + body);
  const Json p = run(head + " device=cpu\n" + body);
  SCOPED_TRACE("circuit " + std::to_string(k) + ", " + std::to_string(n) + " qubits");
  if (g.contains("error") || g["device"] != "GPU") {
    ADD_FAILURE() << g.dump();
    return false;
  }
  EXPECT_EQ(g["representation"], real ? "real" : "complex");
  // MARK and DIFFUSE keep a state in double-float.
  EXPECT_EQ(g["precision"], single && k % 10 != 3 ? "single" : "double-float");
  if (std::fabs(g["expectation"].get<double>() - p["expectation"].get<double>()) > (single ? 1e-3 : 1e-9)) {
    ADD_FAILURE() << g["expectation"] << " against " << p["expectation"];
    return false;
  }
  if (!samples || single) return true;
  const std::string shots = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 20000 ";
  const Json gs = run(shots + std::to_string(k + 1) + " samples device=gpu\n" + body);
  const Json ps = run(shots + std::to_string(k + 1000) + " samples device=cpu\n" + body);
  if (gs.contains("error")) {
    ADD_FAILURE() << gs.dump();
    return false;
  }
  // Outcomes seen fewer than 10 times in both runs are pooled into one bin.
  double chi2 = 0, pool_a = 0, pool_b = 0;
  int bins = 0;
  auto add = [&](double x, double y) {
    if (x + y < 10) {
      pool_a += x, pool_b += y;
      return;
    }
    chi2 += (x - y) * (x - y) / (x + y);
    ++bins;
  };
  for (auto it = gs["counts"].begin(); it != gs["counts"].end(); ++it)
    add(it.value().get<double>(), ps["counts"].value(it.key(), 0.0));
  for (auto it = ps["counts"].begin(); it != ps["counts"].end(); ++it)
    if (!gs["counts"].contains(it.key())) add(0.0, it.value().get<double>());
  if (pool_a + pool_b > 0) chi2 += (pool_a - pool_b) * (pool_a - pool_b) / (pool_a + pool_b), ++bins;
  EXPECT_LT(chi2, bins + 5 * std::sqrt(2.0 * bins) + 10) << bins << " bins";
  return true;
}

// 300 random circuits in all: 276 of 11 to 16 qubits here (samples of every tenth), 24 of 17 to 22 below.
TEST(DeviceDense, RandomCircuitsEqualTheProcessor) {
  std::mt19937_64 rng(2026);
  int failures = 0;
  for (int k = 0; k < 276 && failures < 5; ++k) failures += !random_circuit_agrees(k, 11 + k % 6, k % 10 == 0, rng);
}

TEST(DeviceDense, WiderRandomCircuitsEqualTheProcessor) {
  std::mt19937_64 rng(2027);
  int failures = 0;
  for (int k = 276; k < 300 && failures < 3; ++k) failures += !random_circuit_agrees(k, 17 + k % 6, false, rng);
}

// Inside a rerun with PH_GPU_PROFILE and one register width: every tile's PROFILE line ends in
// " (Register)" exactly when a register kernel exists for the layout and width (PH_TEST_SUFFIX 1 or 0),
// and the answer is the processor's.
TEST(DeviceProfile, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const bool real = std::string(std::getenv("PH_TEST_REAL")) == "1";
  const bool suffix = std::string(std::getenv("PH_TEST_SUFFIX")) == "1";
  const std::string precision = std::getenv("PH_TEST_SINGLE") ? " precision=single" : "";
  const std::string body = circuit(14, 4, real, 31);
  const std::string head = "PHASENHOF_CORE_V1 14 1 5 z 8195";
  const std::string log = std::string(PH_BUILD_ROOT) + "/profile-" + std::to_string(getpid()) + ".txt";
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* f = std::fopen(log.c_str(), "w");
  ASSERT_NE(f, nullptr);
  dup2(fileno(f), 2);
  const Json g = run(head + " device=gpu" + precision + "\n" + body);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(f);
  const Json p = run(head + " device=cpu\n" + body);
  ASSERT_FALSE(g.contains("error")) << g.dump();
  EXPECT_EQ(g["representation"], real ? "real" : "complex");
  EXPECT_NEAR(g["expectation"].get<double>(), p["expectation"].get<double>(), precision.empty() ? 1e-9 : 1e-3);
  std::ifstream in(log);
  std::string line;
  int tiles = 0;
  while (std::getline(in, line)) {
    if (line.rfind("PROFILE Lauf ", 0) != 0) continue;
    ++tiles;
    const bool has = line.size() >= 11 && line.compare(line.size() - 11, 11, " (Register)") == 0;
    EXPECT_EQ(has, suffix) << line;
  }
  std::filesystem::remove(log);
  EXPECT_GT(tiles, 0);
}

TEST(DeviceProfile, RegisterSuffix) {
  struct Case {
    std::vector<std::string> env;
    bool suffix;
  };
  const Case cases[] = {
      {{"PH_TEST_REAL=1"}, false},                               // no register width set
      {{"PH_GPU_REG=3", "PH_TEST_REAL=1"}, true},                // ph_tile_rf_reg3
      {{"PH_GPU_REG=4", "PH_GPU_B=8", "PH_TEST_REAL=1"}, true},  // a - w < 5: the ordinary kernel, same suffix
      {{"PH_GPU_REG=2", "PH_TEST_REAL=1"}, false},               // no real kernel of width 2
      {{"PH_GPU_REG=2", "PH_TEST_REAL=0"}, true},                // ph_tile_df_reg2
      {{"PH_GPU_REG=4", "PH_TEST_REAL=0"}, false},               // no complex kernel of width 4
      {{"PH_GPU_REG=3", "PH_TEST_REAL=1", "PH_TEST_SINGLE=1"}, false},  // single layouts have none
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("PH_GPU_PROFILE=1");
    env.push_back("PH_OPENCL_CPU=1");
    env.push_back(std::string("PH_TEST_SUFFIX=") + (c.suffix ? "1" : "0"));
    std::string name;
    for (const std::string& e : c.env) name += e + " ";
    EXPECT_EQ(testing::rerun("DeviceProfile.Child", env), 0) << name;
  }
}

// Inside a rerun with one planner setting: device answers equal the processor's.
TEST(DevicePlannerSettings, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const double tol = std::getenv("PH_GPU_SINGLE") ? 1e-3 : 1e-9;
  uint64_t seed = 40;
  for (int n : {12, 15}) {
    for (bool real : {false, true}) {
      const std::string body = circuit(n, 5, real, seed++);
      const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string((1 << (n - 2)) | 6);
      const Json g = run(head + " device=gpu\n" + body);
      const Json p = run(head + " device=cpu\n" + body);
      ASSERT_FALSE(g.contains("error")) << g.dump();
      EXPECT_EQ(g["device"], "GPU");
      EXPECT_NEAR(g["expectation"].get<double>(), p["expectation"].get<double>(), tol) << n << " " << real;
    }
  }
}

TEST(DevicePlannerSettings, EverySettingAnswersTheSame) {
  const char* settings[] = {"PH_GPU_PLAN=0",         "PH_GPU_GD=0",       "PH_GPU_PAIRS=0",    "PH_GPU_PAIR_DIAG_MIN=0",
                            "PH_GPU_B=8",            "PH_GPU_L=2",        "PH_GPU_L=5",        "PH_GPU_UNTERWEGS=0",
                            "PH_GPU_FUSE1=2",        "PH_GPU_FUSE1=3",    "PH_GPU_REG=2",      "PH_GPU_REG=3",
                            "PH_GPU_REG=4",          "PH_GPU_GD_MIN=2",   "PH_GPU_GD_MIN=4",   "PH_GPU_T=32",
                            "PH_GPU_T=1024",         "PH_GPU_REAL=0",     "PH_GPU_SINGLE=1"};
  for (const char* setting : settings)
    EXPECT_EQ(testing::rerun("DevicePlannerSettings.Child", {setting, "PH_OPENCL_CPU=1"}), 0) << setting;
}

// Command buffers the device is sent after a cancel: the run looks at the cancel before each one, so at
// most the one whose look came just before the cancel goes out after it. The count is read after the
// cancel and again once the run has answered, when nothing more goes out.
class AfterTheCancel {
 public:
  AfterTheCancel() : sent_(phm::submitted()) {}
  uint64_t sent() const { return phm::submitted() - sent_; }

 private:
  uint64_t sent_;
};

TEST(DeviceDense, CancelDuringTiles) {
  // Many short tiles: the cancel is seen before the next one.
  const std::string body = circuit(18, 300, false, 5);
  const std::string text = "PHASENHOF_CORE_V1 18 1 5 z 3 device=gpu\n" + body;
  ASSERT_EQ(ph_start(4), 0);
  auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
  double seen = 0;
  for (int k = 0; k < 30000 && seen == 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = ph_fortschritt();
  }
  ASSERT_GT(seen, 0.0) << "no tile finished within 300 s";  // progress rises as tiles finish
  ph_abbrechen();
  const AfterTheCancel after;
  const std::string got = answer.get();
  EXPECT_EQ(got, "{\"error\":\"Cancelled\"}");
  EXPECT_LE(after.sent(), 1u);
  EXPECT_LT(ph_fortschritt(), 1.0);
  EXPECT_FALSE(run("PHASENHOF_CORE_V1 12 1 5 z 3 device=gpu\n" + circuit(12, 3, false, 6)).contains("error"));
}

// Inside a rerun with PH_KETTE_BOND=0: a 25-qubit state, where one tile is a pass over 512 MiB of seconds
// on the processor device, sent in slices of bounded device time, each a command buffer of its own. A
// cancel is seen between the slices: early in the run, and in the middle of a later tile's pass (some of
// its slices sent while the progress, which counts whole tiles, stands still), no further slice goes out,
// so the cancel waits only for the slices in flight and never for the rest of a pass.
TEST(DeviceDenseCancel, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const std::string text = "PHASENHOF_CORE_V1 25 1 5 z 3 device=gpu\n" + circuit(25, 60, false, 7);
  for (const bool in_a_pass : {true, false}) {
    SCOPED_TRACE(in_a_pass ? "in the middle of a pass" : "early in the run");
    // A small run to its end first: the progress then reads 1 until the wide run's tiles begin.
    ASSERT_FALSE(run("PHASENHOF_CORE_V1 12 1 5 z 3 device=gpu\n" + circuit(12, 3, false, 6)).contains("error"));
    ASSERT_EQ(ph_fortschritt(), 1.0);
    auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
    double seen = 1;
    for (int k = 0; k < 30000 && (seen == 0 || seen == 1); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = ph_fortschritt();
    }
    ASSERT_GT(seen, 0.0) << "no tile finished within 300 s";
    ASSERT_LT(seen, 1.0) << "no tile finished within 300 s";
    if (in_a_pass) {
      const uint64_t from = phm::submitted();
      for (int k = 0; k < 30000 && phm::submitted() < from + 4 && ph_fortschritt() == seen; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_GE(phm::submitted(), from + 4) << "four slices of a pass not sent within 60 s";
      EXPECT_EQ(ph_fortschritt(), seen) << "a tile was sent in fewer than five command buffers";
    }
    ph_abbrechen();
    const AfterTheCancel after;
    const std::string got = answer.get();
    EXPECT_EQ(got, "{\"error\":\"Cancelled\"}");
    EXPECT_LE(after.sent(), 1u);
  }
}

TEST(DeviceDense, CancelOfAWideStateStopsBetweenTheSlicesOfAPass) {
  EXPECT_EQ(testing::rerun("DeviceDenseCancel.Child", {"PH_KETTE_BOND=0", "PH_OPENCL_CPU=1"}), 0);
}

// The bound is on a delay that a loaded machine stretches (PoCL's threads then share the processors with
// everything else), so a child gets three chances; a cancel that waits for whole command buffers misses it
// every time.
// `before` runs ahead of each attempt.
static int rerunUpToThreeTimes(const std::string& child, const std::vector<std::string>& env,
                               const std::function<void()>& before = [] {}) {
  int status = 1;
  for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
    before();
    status = testing::rerun(child, env);
  }
  return status;
}

// Inside a rerun with an empty compiler cache, where building the device's program takes seconds, and with
// PH_KETTE_BOND=0: a cancel while the device is being opened is answered at once, and the opening goes on,
// so the next run of the process uses the device; a cancel while a wide state is cleared, likewise.
TEST(DeviceOpeningCancel, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  using Clock = std::chrono::steady_clock;
  const std::string text = "PHASENHOF_CORE_V1 16 1 5 z 3 device=gpu\n" + circuit(16, 4, false, 9);
  // The start sets the driver up, which may leave a file of its own in the cache.
  ASSERT_EQ(ph_start(4), 0);
  const char* cache = std::getenv("POCL_CACHE_DIR");
  ASSERT_NE(cache, nullptr);
  const auto entries = [&] {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(cache, error)) names.insert(e.path().filename());
    return names;
  };
  const std::set<std::string> set_up = entries();
  const auto t0 = Clock::now();
  auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
  // The cancel lands while the program is built on the opening's thread: the driver's compiler writes its
  // first files into the cache as the build begins. Choosing the device comes before, on the run's own
  // thread (more on a loaded machine or under a sanitizer); a fixed wait would cancel there on a slow
  // machine.
  const auto build_begun = [&] { return entries() != set_up; };
  for (int k = 0; k < 60000 && !build_begun(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(build_begun()) << "the device's program build never began";
  ph_abbrechen();
  const auto t1 = Clock::now();
  const std::string got = answer.get();
  const double answered = std::chrono::duration<double>(Clock::now() - t1).count();
  // The waiting run looks at the cancel every 20 ms; a sanitizer's slower unwinding and answer, on a loaded
  // machine, get room.
  EXPECT_LT(answered, testing::kSanitized ? 3.0 : 1.0);
  EXPECT_EQ(got, "{\"error\":\"Cancelled\"}");
  const Json again = run(text);
  EXPECT_FALSE(again.contains("error")) << again.dump();
  EXPECT_TRUE(capabilities()["gpu"].get<bool>());
  std::fprintf(stderr, "cancel answered after %.3f s; the opening and the second run ended %.3f s after the start\n",
               answered, std::chrono::duration<double>(Clock::now() - t0).count());

  // With the device open: a cancel while a 512 MiB state is being cleared (its memory faulted in, seconds
  // on a loaded machine) is answered between the clearing's slices. A cancel waits for the slices in flight
  // (two of 16 MiB): a run of a 32 MiB state (cleared, then its gates; timed the second time, when the
  // device's programs for it are built) takes about as long on this machine as it is now, loaded or not;
  // clearing the whole wide state takes many times that.
  const std::string small = "PHASENHOF_CORE_V1 21 1 5 z 3 device=gpu\n" + circuit(21, 2, false, 10);
  ASSERT_FALSE(run(small).contains("error"));
  const auto r0 = Clock::now();
  const Json small_got = run(small);
  ASSERT_FALSE(small_got.contains("error")) << small_got.dump();
  const double step = std::chrono::duration<double>(Clock::now() - r0).count();
  const std::string wide = "PHASENHOF_CORE_V1 25 1 5 z 3 device=gpu\n" + circuit(25, 2, false, 10);
  answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(wide.data(), wide.size())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ph_abbrechen();
  const auto t2 = Clock::now();
  const std::string wide_got = answer.get();
  const double waited = std::chrono::duration<double>(Clock::now() - t2).count();
  std::fprintf(stderr, "wide state's cancel answered after %.3f s; a run of 21 qubits took %.3f s\n", waited, step);
  // Within a second on a quiet machine; on a busy one within four runs of the 32 MiB state.
  EXPECT_LT(waited, std::max(1.0, 4 * step));
  EXPECT_EQ(wide_got, "{\"error\":\"Cancelled\"}");
}

TEST(DeviceDense, CancelWhileTheDeviceOpensIsAnsweredAtOnce) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("ph-pocl-leer-" + std::to_string(::getpid()));
  // Each child's cache starts empty: the build it cancels is the one it started.
  EXPECT_EQ(rerunUpToThreeTimes("DeviceOpeningCancel.Child",
                                {"PH_OPENCL_CPU=1", "PH_KETTE_BOND=0", "POCL_CACHE_DIR=" + cache.string()},
                                [&] {
                                  std::filesystem::remove_all(cache);
                                  std::filesystem::create_directories(cache);
                                }),
            0);
  std::filesystem::remove_all(cache);
}

// Inside a rerun with PH_KETTE_BOND=0 (no matrix-product state): PH_TEST_QUBITS qubits on the device, two
// runs with known answers; PH_TEST_KEPT=1 when the state buffer must stay after each (the second run then
// starts on the first one's buffer).
TEST(DeviceDenseWide, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const int n = std::atoi(std::getenv("PH_TEST_QUBITS"));
  const bool kept = std::string(std::getenv("PH_TEST_KEPT")) == "1";
  // Rotations on every qubit (beyond the sparse start and the Clifford methods), then a CX chain: the top
  // qubit's Z is the parity of all, so its expectation is the product of all cosines; qubit 0 keeps its own.
  std::string body;
  double all = 1;
  for (int k = 0; k < n; ++k) {
    const double angle = 0.02 * (k + 1);
    body += "RY " + std::to_string(k) + " " + std::to_string(angle) + "\n";
    all *= std::cos(angle);
  }
  for (int k = 0; k + 1 < n; ++k) body += "CX " + std::to_string(k) + " " + std::to_string(k + 1) + "\n";
  const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 z ";
  const struct {
    uint64_t z;
    double expected;
  } cases[] = {{uint64_t{1} << (n - 1), all}, {1, std::cos(0.02)}};
  for (const auto& c : cases) {
    const Json g = run(head + std::to_string(c.z) + " device=gpu\n" + body);
    ASSERT_FALSE(g.contains("error")) << g.dump();
    EXPECT_EQ(g["device"], "GPU");
    EXPECT_EQ(g["representation"], "real");
    EXPECT_NEAR(g["expectation"].get<double>(), c.expected, 1e-9) << n << " qubits, Z mask " << c.z;
    EXPECT_EQ(phm::state_bytes(), kept ? uint64_t{8} << n : 0u) << n << " qubits";
  }
}

using ::testing::brickwork;

// Inside a rerun with PH_KETTE_BOND=0 and PH_GPU_B=8: PH_TEST_QUBITS qubits on the device.
// PH_TEST_PART "kegel": shallow circuits, one-qubit <Z> against a numpy state vector of each qubit's light
// cone; "tief": a deep circuit in double-float, single and on the processor agrees. Every device run leaves
// its state on the device.
TEST(DeviceDenseWideLightCone, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "runs only as a rerun";
  const int n = std::atoi(std::getenv("PH_TEST_QUBITS"));
  if (std::string(std::getenv("PH_TEST_PART")) == "tief") {
    const std::string deep = brickwork(n, 6, 100 + static_cast<uint64_t>(n));
    const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string((uint64_t{1} << (n - 1)) | 1);
    const Json d = run(head + " device=gpu\n" + deep);
    const Json s = run(head + " device=gpu precision=single\n" + deep);
    ASSERT_FALSE(d.contains("error")) << d.dump();
    ASSERT_FALSE(s.contains("error")) << s.dump();
    EXPECT_EQ(d["precision"], "double-float");
    EXPECT_EQ(s["precision"], "single");
    EXPECT_NEAR(d["expectation"].get<double>(), s["expectation"].get<double>(), 1e-3) << n << " qubits, deep";
    EXPECT_EQ(phm::state_bytes(), uint64_t{16} << n);
    // With one tile width for both precisions a fault in the outer bits would agree with itself: the
    // processor answers without tiles.
    const Json p = run(head + " device=cpu\n" + deep);
    ASSERT_FALSE(p.contains("error")) << p.dump();
    EXPECT_NEAR(d["expectation"].get<double>(), p["expectation"].get<double>(), 1e-9) << n << " qubits, deep";
    return;
  }
  const std::string body = brickwork(n, 3, static_cast<uint64_t>(n));
  const std::vector<int> qubits = {0, n / 2};
  const std::string file = std::string(PH_BUILD_ROOT) + "/lichtkegel-" + std::to_string(getpid()) + ".txt";
  { std::ofstream(file) << body; }
  std::string command = "/usr/bin/python3 " + PH_TESTDATA + "/lichtkegel.py";
  for (int q : qubits) command += " " + std::to_string(q);
  FILE* p = popen((command + " < " + file).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, got);
  const int status = pclose(p);
  std::filesystem::remove(file);
  if (status != 0) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  const Json reference = Json::parse(text);
  for (size_t k = 0; k < qubits.size(); ++k) {
    const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string(uint64_t{1} << qubits[k]);
    const Json g = run(head + " device=gpu\n" + body);
    ASSERT_FALSE(g.contains("error")) << g.dump();
    EXPECT_EQ(g["device"], "GPU");
    EXPECT_EQ(g["precision"], "double-float");
    EXPECT_NEAR(g["expectation"].get<double>(), reference[k].get<double>(), 1e-9) << n << " qubits, Z" << qubits[k];
    EXPECT_EQ(phm::state_bytes(), uint64_t{16} << n);
  }
}

// One width and part of the wide-state tests in a process of its own. Tiles of 8 bits leave 23 qubits with
// the 15 bits outside the tile (2^15 tile groups per pass) that 26 qubits have at the widest tile, and 22
// with the 14 of 25 qubits, at an eighth of the work; each width's own state is checked cheaply below.
int wide_rerun(int qubits, const char* part) {
  return testing::rerun("DeviceDenseWideLightCone.Child",
                        {"PH_KETTE_BOND=0", "PH_OPENCL_CPU=1", "PH_GPU_B=8", "-PH_GPU_KEEP",
                         "PH_TEST_QUBITS=" + std::to_string(qubits), std::string("PH_TEST_PART=") + part});
}

TEST(DeviceDense, FourteenOuterBitsAgainstTheirLightCones) { EXPECT_EQ(wide_rerun(22, "kegel"), 0); }
TEST(DeviceDense, FifteenOuterBitsAgainstTheirLightCones) { EXPECT_EQ(wide_rerun(23, "kegel"), 0); }
TEST(DeviceDense, DeepCircuitsWithFourteenOuterBitsInBothPrecisions) { EXPECT_EQ(wide_rerun(22, "tief"), 0); }
TEST(DeviceDense, DeepCircuitsWithFifteenOuterBitsInBothPrecisions) { EXPECT_EQ(wide_rerun(23, "tief"), 0); }

// A device state of PH_TEST_QUBITS qubits checked in a process of its own: above 25 qubits (half a GiB
// and more) it is released after its run unless PH_GPU_KEEP asks to keep it; 25 qubits always stay.
int wide_state_rerun(int qubits, bool keep) {
  const bool kept = keep || qubits <= 25;
  return testing::rerun("DeviceDenseWide.Child",
                        {"PH_KETTE_BOND=0", "PH_OPENCL_CPU=1", keep ? "PH_GPU_KEEP=1" : "-PH_GPU_KEEP",
                         "PH_TEST_QUBITS=" + std::to_string(qubits), std::string("PH_TEST_KEPT=") + (kept ? "1" : "0")});
}

TEST(DeviceDense, WideStatesAreReleased) { EXPECT_EQ(wide_state_rerun(26, false), 0); }
TEST(DeviceDense, WideStatesStayWhenKept) { EXPECT_EQ(wide_state_rerun(26, true), 0); }
TEST(DeviceDense, TwentyFiveQubitStatesStay) { EXPECT_EQ(wide_state_rerun(25, false), 0); }

}  // namespace
}  // namespace ph
