// Wide static groups on the processor's dense engine, each case in a process of its own (CTest runs every
// case alone, and the cases of this program share one lock, so that two states of up to 4 GiB never meet):
// <Z> of shallow circuits against numpy over each qubit's light cone, a phased GHZ state sampled and
// checked by chi-square, a deep circuit against the OpenCL path on PoCL's processor device, Grover rounds
// at 24 qubits against the closed form, cancel during a 28-qubit run, and the refusals beyond memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"
#include "core/brickwork_testhilfe.h"
#include "core/rerun_testhilfe.h"
#include "core/sanitizer_testhilfe.h"

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The dense step is what these cases test: the matrix-product state and the frame would take some of
// the circuits first. Settings are read by ph_start, so they are set before it.
const bool kDenseOnly = [] {
  setenv("PH_KETTE_BOND", "0", 0);
  setenv("PH_RAHMEN", "0", 0);
  // The work limit follows the speed the engine measures here; a sanitized build is several times slower,
  // so its wide runs get the room a plain build's have.
  if (ph::testing::kSanitized) setenv("PH_RECHNEN_LIMIT_S", "6000", 0);
  return true;
}();

constexpr int kThreads = 8;

Json run(const std::string& text) {
  EXPECT_EQ(ph_start(kThreads), 0);
  return Json::parse(ph_rechnen(text.data(), text.size()));
}

using testing::brickwork;

// <Z_q> of each asked qubit from numpy over its light cone; empty when /usr/bin/python3 has no numpy.
std::vector<double> light_cone(const std::string& body, const std::vector<int>& qubits) {
  const std::string file = std::string(PH_BUILD_ROOT) + "/lichtkegel-" + std::to_string(getpid()) + ".txt";
  { std::ofstream(file) << body; }
  std::string command = "/usr/bin/python3 " + PH_TESTDATA + "/lichtkegel.py";
  for (int q : qubits) {
    command += ' ';
    command += std::to_string(q);
  }
  FILE* p = popen((command + " < " + file + " 2>/dev/null").c_str(), "r");
  std::string text;
  if (p != nullptr) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, got);
  }
  const int status = p != nullptr ? pclose(p) : -1;
  std::filesystem::remove(file);
  if (status != 0) return {};
  return Json::parse(text).get<std::vector<double>>();
}

void expect_light_cones(int n, const std::vector<int>& qubits) {
  const std::string body = brickwork(n, 3, static_cast<uint64_t>(n));
  const std::vector<double> reference = light_cone(body, qubits);
  if (reference.empty()) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  for (size_t k = 0; k < qubits.size(); ++k) {
    const Json j = run("PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 5 z " + std::to_string(uint64_t{1} << qubits[k]) +
                       "\n" + body);
    ASSERT_FALSE(j.contains("error")) << j.dump();
    EXPECT_EQ(j["device"], "CPU");
    EXPECT_EQ(j["method"], "statevector");
    EXPECT_NEAR(j["expectation"].get<double>(), reference[k], 1e-10) << n << " qubits, Z" << qubits[k];
  }
}

// Without a graphics device (device=auto) a static group of 25 to 28 qubits runs on the processor.
TEST(DenseWide, TwentyFiveQubitsAgainstTheirLightCones) { expect_light_cones(25, {0, 12}); }
TEST(DenseWide, TwentySixQubitsAgainstTheirLightCones) { expect_light_cones(26, {25}); }
TEST(DenseWide, TwentySevenQubitsAgainstTheirLightCones) { expect_light_cones(27, {13}); }
TEST(DenseWide, TwentyEightQubitsAgainstTheirLightCones) { expect_light_cones(28, {0}); }

// GHZ on 26 qubits, RZ phases summing to phi, then H on every qubit: P(x) = (1 + (-1)^|x| cos phi) / 2^26.
// Counted by the low four bits and the parity, every one of the 32 cells has (1 +- cos phi) / 32.
TEST(DenseWide, PhasedGhzSamplesOnTwentySixQubits) {
  constexpr int n = 26, shots = 100000;
  std::string body = "H 0\n";
  for (int q = 0; q + 1 < n; ++q) body += "CX " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  double phi = 0;
  for (int q = 0; q < n; ++q) {
    const std::string theta = "0.0" + std::to_string(25 + q);  // 0.025 to 0.050, phi = 0.975
    phi += std::stod(theta);
    body += "RZ " + std::to_string(q) + " " + theta + "\n";
  }
  for (int q = 0; q < n; ++q) body += "H " + std::to_string(q) + "\n";
  const std::string text = "PHASENHOF_CORE_V1 26 " + std::to_string(shots) + " 77 samples packed\n" + body;
  auto cells = [&]() {
    const Json j = run(text);
    EXPECT_FALSE(j.contains("error")) << j.dump();
    EXPECT_EQ(j["device"], "CPU");
    std::vector<uint8_t> field(static_cast<size_t>(shots) * n);
    EXPECT_EQ(ph_feld(field.data(), shots, n), 0);
    std::vector<long> count(32, 0);
    for (int s = 0; s < shots; ++s) {
      const uint8_t* bits = field.data() + static_cast<size_t>(s) * n;
      int low = 0, parity = 0;
      for (int q = 0; q < n; ++q) {
        parity ^= bits[q];
        if (q < 4) low |= bits[q] << q;
      }
      ++count[static_cast<size_t>(low * 2 + parity)];
    }
    return count;
  };
  const std::vector<long> first = cells();
  double chi2 = 0;
  for (int c = 0; c < 32; ++c) {
    const double p = (1.0 + ((c & 1) ? -1.0 : 1.0) * std::cos(phi)) / 32.0;
    const double expected = p * shots;
    chi2 += (first[static_cast<size_t>(c)] - expected) * (first[static_cast<size_t>(c)] - expected) / expected;
  }
  EXPECT_LT(chi2, 80.0) << "31 degrees of freedom; 80 is beyond p = 1e-5";
  // The same seed and thread count give the same shots.
  EXPECT_EQ(cells(), first);
}

// A 26-qubit circuit whose every <Z> depends on every gate, against the OpenCL path on PoCL's processor
// device: agreement to 1e-9 shows that the two engines compute the same state. In a process of its own
// with the processor device admitted.
TEST(DenseWide, DeepTwentySixQubitsAgainstTheDevice) {
  if (!ph::testing::in_rerun()) {
    EXPECT_EQ(ph::testing::rerun("DenseWide.DeepTwentySixQubitsAgainstTheDevice", {"PH_OPENCL_CPU=1", "PH_GPU_KEEP=1"}), 0);
    return;
  }
  constexpr int n = 26;
  std::mt19937_64 rng(26);
  std::uniform_real_distribution<double> u(0.1, 3.0);
  std::string body;
  for (int layer = 0; layer < 4; ++layer) {
    for (int q = 0; q < n; ++q) body += "RY " + std::to_string(q) + " " + std::to_string(u(rng)) + "\n";
    // Pairs far apart: after four layers every qubit's light cone holds every qubit.
    std::vector<int> order(n);
    for (int q = 0; q < n; ++q) order[static_cast<size_t>(q)] = q;
    std::shuffle(order.begin(), order.end(), rng);
    for (int k = 0; k + 1 < n; k += 2)
      body += "CX " + std::to_string(order[static_cast<size_t>(k)]) + " " + std::to_string(order[static_cast<size_t>(k + 1)]) + "\n";
  }
  for (int q = 0; q < n; ++q) body += "RZ " + std::to_string(q) + " " + std::to_string(u(rng)) + "\nH " + std::to_string(q) + "\n";
  const std::string mask = std::to_string((uint64_t{1} << 3) | (uint64_t{1} << 17) | (uint64_t{1} << 25));
  const Json cpu = run("PHASENHOF_CORE_V1 26 1 3 z " + mask + " device=cpu\n" + body);
  ASSERT_FALSE(cpu.contains("error")) << cpu.dump();
  EXPECT_EQ(cpu["device"], "CPU");
  const Json gpu = run("PHASENHOF_CORE_V1 26 1 3 z " + mask + " device=gpu\n" + body);
  ASSERT_FALSE(gpu.contains("error")) << gpu.dump();
  if (gpu["device"] != "GPU") GTEST_SKIP() << "no OpenCL processor device";
  EXPECT_EQ(gpu["precision"], "double-float");
  EXPECT_GT(std::fabs(cpu["expectation"].get<double>()), 1e-4);
  EXPECT_NEAR(cpu["expectation"].get<double>(), gpu["expectation"].get<double>(), 1e-9);
}

// H on all 24 qubits, then r rounds of MARK and DIFFUSE. The target t has bit 0 clear, so with N = 2^24
// and p its probability, <Z_0> = p - (1 - p) / (N - 1).
double grover_probability(const Json& j) {
  const double n = std::ldexp(1.0, 24);
  return (j["expectation"].get<double>() * (n - 1) + 1) / n;
}

std::string grover_program(int rounds) {
  std::string text = "PHASENHOF_CORE_V1 24 1 1 z 1\n";
  for (int q = 0; q < 24; ++q) text += "H " + std::to_string(q) + "\n";
  for (int r = 0; r < rounds; ++r) text += "MARK 11184810\nDIFFUSE\n";
  return text;
}

void expect_grover_rounds(int rounds) {
  const Json j = run(grover_program(rounds));
  ASSERT_FALSE(j.contains("error")) << j.dump();
  EXPECT_EQ(j["device"], "CPU");
  const double expected = std::pow(std::sin((2 * rounds + 1) * std::asin(std::ldexp(1.0, -12))), 2);
  EXPECT_NEAR(grover_probability(j), expected, 1e-9) << rounds << " rounds";
}

TEST(DenseWide, AThousandGroverRoundsOnTwentyFourQubits) { expect_grover_rounds(1000); }
TEST(DenseWide, BestGroverRoundCountOnTwentyFourQubits) { expect_grover_rounds(3216); }

// A long run is cancelled while it works on a 28-qubit state.
TEST(DenseWide, CancelDuringATwentyEightQubitRun) {
  auto answer = std::async(std::launch::async, [] { return run("PHASENHOF_CORE_V1 28 1 5 z 1\n" + brickwork(28, 60, 9)); });
  const auto until = std::chrono::steady_clock::now() + 240s;
  while (ph_fortschritt() <= 0.0 && answer.wait_for(50ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < until) {
  }
  // Into the middle of a blocked run or a permutation.
  answer.wait_for(1500ms);
  ASSERT_EQ(answer.wait_for(0s), std::future_status::timeout) << "the run ended before it could be cancelled";
  ph_abbrechen();
  const auto asked = std::chrono::steady_clock::now();
  const Json j = answer.get();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(j, Json::parse(R"({"error":"Cancelled"})"));
  std::printf("cancel answered after %.3f s\n", seconds);
  // Generous: well within a second on a quiet machine.
  EXPECT_LT(seconds, 30.0);
}

// Widths beyond the machine's memory are refused before anything is allocated; the capability's processor
// width is one that fits.
TEST(DenseWide, WidthsBeyondMemoryAreRefused) {
  ASSERT_EQ(ph_start(kThreads), 0);
  const int holds = Json::parse(ph_faehigkeiten())["cpu_dense_qubits"].get<int>();
  EXPECT_GE(holds, 24);
  EXPECT_LE(holds, 34);
  if (holds >= 34) GTEST_SKIP() << "this machine holds every width";
  // Entangled across every cut, so that no split or chain takes it.
  const int n = holds + 1;
  std::string text = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 10 1 samples device=cpu\n";
  for (int i = 0; i + 1 < n; ++i) text += "CX " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  for (int i = 0; i < n; ++i) text += "U " + std::to_string(i) + " 1 1 2\n";
  for (int i = 0; i < n; ++i)
    if ((i * 13 + 7) % n != i) text += "CX " + std::to_string(i) + " " + std::to_string((i * 13 + 7) % n) + "\n";
  const Json j = run(text);
  EXPECT_EQ(j, Json::parse(R"({"error":"Not enough memory for the state"})"));
}

// Under an address-space limit that leaves the process half a gibibyte, the processor holds 24 qubits
// and refuses 25 before it allocates. In a process of its own, since the limit cannot be lifted again.
TEST(DenseWide, AddressSpaceLimitBoundsTheWidth) {
  if (ph::testing::kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
  if (!ph::testing::in_rerun()) {
    // No OpenCL implementation is loaded under the limit (the capability asks for a device): PoCL's own
    // start may not survive so little room.
    EXPECT_EQ(ph::testing::rerun("DenseWide.AddressSpaceLimitBoundsTheWidth", {"OCL_ICD_VENDORS=/nonexistent"}), 0);
    return;
  }
  ASSERT_EQ(ph_start(kThreads), 0);
  unsigned long long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 29);
  const rlimit r{limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &r), 0);
  EXPECT_EQ(Json::parse(ph_faehigkeiten())["cpu_dense_qubits"], 24);
  const Json j = run("PHASENHOF_CORE_V1 25 1 5 z 1 device=cpu\n" + brickwork(25, 3, 25));
  EXPECT_EQ(j, Json::parse(R"({"error":"Not enough memory for the state"})"));
}

}  // namespace

// LeakSanitizer: PoCL keeps its compiler's objects (LLVM) for the process and frees nothing at exit.
extern "C" [[gnu::used]] const char* __lsan_default_suppressions() { return "leak:libpocl.so\nleak:libLLVM-\n"; }
