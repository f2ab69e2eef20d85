// The split method through the library: random two-block programs against the numpy state vector,
// the 34- and 40-qubit example programs, the memory refusal and the cancel and progress paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "core/compile.h"
#include "api/phasenhof.h"
#include "core/program.h"
#include "core/register_result.h"
#include "core/settings.h"
#include "core/workers.h"
#include "structured/split.h"

namespace sp {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 4;

json run(const std::string& text) {
  EXPECT_EQ(ph_start(kThreads), 0);
  return json::parse(ph_rechnen(text.data(), text.size()));
}

// Split settings for one test, restored afterwards.
struct SplitSettings {
  ph::Settings saved = ph::settings();
  SplitSettings(int min, int half, int bridges) {
    ph::settings().split_min = min;
    ph::settings().split_half = half;
    ph::settings().split_bridges = bridges;
  }
  ~SplitSettings() { ph::settings() = saved; }
};

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string with_header(const std::string& program, const std::string& header) {
  return header + program.substr(program.find('\n'));
}

bool numpy_available() { return std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0; }

// Everything the command writes on its standard output.
std::string python_output(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string all;
  if (p == nullptr) return all;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  pclose(p);
  return all;
}

std::vector<std::string> python_lines(const std::string& command) {
  const std::string all = python_output(command);
  std::vector<std::string> lines;
  std::istringstream s(all);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Upper tail of the chi-square distribution (Wilson-Hilferty).
double chi_square_p(double chi, double dof) {
  const double k = 2.0 / (9.0 * dof);
  const double z = (std::cbrt(chi / dof) - (1.0 - k)) / std::sqrt(k);
  return 0.5 * std::erfc(z / std::sqrt(2.0));
}

// Pearson's test of sampled counts against probabilities; cells expected fewer than 5 times are pooled.
double counts_p(const json& counts, const std::vector<double>& probs, int shots, int n) {
  std::vector<int> seen(probs.size(), 0);
  for (const auto& [key, count] : counts.items()) {
    uint64_t i = 0;
    for (int q = 0; q < n; ++q)
      if (key[static_cast<size_t>(n - 1 - q)] == '1') i |= uint64_t{1} << q;
    seen[i] += count.get<int>();
  }
  double chi = 0, rest_e = 0, rest_o = 0;
  int cells = 0;
  for (size_t i = 0; i < probs.size(); ++i) {
    const double e = probs[i] * shots;
    if (e < 5) {
      rest_e += e;
      rest_o += seen[i];
      if (seen[i] > 0 && probs[i] < 1e-12) return 0.0;  // an impossible answer
      continue;
    }
    chi += (seen[i] - e) * (seen[i] - e) / e;
    ++cells;
  }
  if (rest_e > 0) {
    chi += (rest_o - rest_e) * (rest_o - rest_e) / rest_e;
    ++cells;
  }
  return cells < 2 ? 1.0 : chi_square_p(chi, cells - 1);
}

// 16 qubits in two interleaved blocks of 8 with random gates inside and 1 to 4 CX, CZ or CP across.
std::string two_block_program(std::mt19937_64& rng) {
  std::vector<int> perm(16);
  for (int i = 0; i < 16; ++i) perm[static_cast<size_t>(i)] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  const std::vector<int> a(perm.begin(), perm.begin() + 8), b(perm.begin() + 8, perm.end());
  std::uniform_real_distribution<double> angle(-3.2, 3.2);
  auto pick = [&](const std::vector<int>& block) { return block[rng() % block.size()]; };
  auto num = [&] {
    char t[32];
    std::snprintf(t, sizeof t, " %.17g", angle(rng));
    return std::string(t);
  };
  std::vector<std::string> lines;
  for (int q = 0; q < 16; ++q) lines.push_back("H " + std::to_string(q));
  for (int g = 0; g < 48; ++g) {
    const std::vector<int>& block = g % 2 ? a : b;
    const int x = pick(block);
    int y = pick(block);
    while (y == x) y = pick(block);
    static const char* names[] = {"U", "RX", "CX", "CZ", "CY", "SWAP"};
    const std::string name = names[rng() % 6];
    if (name == "U") lines.push_back("U " + std::to_string(x) + num() + num() + num());
    else if (name == "RX") lines.push_back("RX " + std::to_string(x) + num());
    else lines.push_back(name + " " + std::to_string(x) + " " + std::to_string(y));
  }
  const int bridges = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < bridges; ++k) {
    int x = pick(a), y = pick(b);
    if (rng() % 2) std::swap(x, y);
    const int form = static_cast<int>(rng() % 3);
    const std::string line = form == 0   ? "CX " + std::to_string(x) + " " + std::to_string(y)
                             : form == 1 ? "CZ " + std::to_string(x) + " " + std::to_string(y)
                                         : "CP " + std::to_string(x) + " " + std::to_string(y) + num();
    lines.insert(lines.begin() + 16 + static_cast<std::ptrdiff_t>(rng() % (lines.size() - 15)), line);
  }
  // Gates after the last bridge on both blocks, so that every bridge matters for the answers.
  lines.push_back("U " + std::to_string(pick(a)) + num() + num() + num());
  lines.push_back("U " + std::to_string(pick(b)) + num() + num() + num());
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(SplitRun, RandomTwoBlockProgramsMatchTheStateVector) {
  if (!numpy_available()) GTEST_SKIP() << "numpy not installed";
  SplitSettings settings(12, 8, 4);
  std::mt19937_64 rng(1312);
  const int count = 200, shots = 4096;
  std::vector<std::string> bodies;
  for (int i = 0; i < count; ++i) bodies.push_back(two_block_program(rng));
  const std::string in = std::string(PH_BUILD_ROOT) + "/split_reference_programs.txt";
  {
    std::ofstream f(in);
    for (const std::string& b : bodies) f << "PHASENHOF_CORE_V1 16 1 1 samples\n" << b << "---\n";
  }
  // The probabilities of every program's 2^16 basis states, as doubles.
  const std::string reference =
      python_output("/usr/bin/python3 " + std::string(PH_TESTDATA) + "/reference/statevector.py --binary < " + in);
  std::filesystem::remove(in);
  constexpr size_t kStates = 65536;
  ASSERT_EQ(reference.size(), static_cast<size_t>(count) * kStates * sizeof(double));
  for (int i = 0; i < count; ++i) {
    std::vector<double> probs(kStates);
    std::memcpy(probs.data(), reference.data() + static_cast<size_t>(i) * kStates * sizeof(double), kStates * sizeof(double));
    const uint64_t mask = 1 + rng() % 65535;
    double want = 0;
    for (uint64_t x = 0; x < probs.size(); ++x) want += (__builtin_popcountll(x & mask) & 1 ? -1 : 1) * probs[x];
    const json z = run("PHASENHOF_CORE_V1 16 1 1 z " + std::to_string(mask) + "\n" + bodies[static_cast<size_t>(i)]);
    ASSERT_EQ(z["method"], "split") << z.dump() << "\n" << bodies[static_cast<size_t>(i)];
    EXPECT_NEAR(z["expectation"].get<double>(), want, 1e-10) << i;
    const std::string sampled = "PHASENHOF_CORE_V1 16 " + std::to_string(shots) + " " + std::to_string(i) + " samples\n" +
                                bodies[static_cast<size_t>(i)];
    const json j = run(sampled);
    ASSERT_EQ(j["method"], "split") << i;
    EXPECT_GT(counts_p(j["counts"], probs, shots, 16), 0.001) << i << "\n" << bodies[static_cast<size_t>(i)];
    if (i < 5) {
      EXPECT_EQ(run(sampled)["counts"], j["counts"]) << i;  // same seed and threads: same counts
    }
  }
}

TEST(SplitRun, ThirtyFourQubitsAcrossOneBridge) {
  if (!numpy_available()) GTEST_SKIP() << "numpy not installed";
  const std::string path = std::string(PH_TESTDATA) + "/programs/split_34.txt";
  const std::string program = read_file(path);
  const std::vector<uint64_t> masks = {1 | uint64_t{1} << 16,                                         // half A
                                       uint64_t{1} << 17 | uint64_t{1} << 33,                         // half B
                                       1 | uint64_t{1} << 16 | uint64_t{1} << 17 | uint64_t{1} << 33,  // both
                                       0x2f0f00ff0ULL};
  std::string command = "OMP_NUM_THREADS=1 /usr/bin/python3 " + std::string(PH_TESTDATA) + "/reference/split_halves.py " +
                        path + " 17";
  for (uint64_t m : masks) command += " " + std::to_string(m);
  const std::vector<std::string> want = python_lines(command);
  ASSERT_EQ(want.size(), masks.size());
  for (size_t k = 0; k < masks.size(); ++k) {
    const json j = run(with_header(program, "PHASENHOF_CORE_V1 34 1000 7 z " + std::to_string(masks[k])));
    ASSERT_EQ(j["method"], "split") << j.dump();
    EXPECT_EQ(j["bridges"], 1);
    EXPECT_EQ(j["halves"], json::array({17, 17}));
    EXPECT_GT(j["permutations"].get<int>(), 0);  // halves of 17 qubits are permuted and restored
    EXPECT_NEAR(j["expectation"].get<double>(), std::stod(want[k]), 1e-10) << masks[k];
  }

  // One thread and all threads: the same answer up to the order of the partial sums.
  size_t body = 0;
  const ph::ProgramHeader header = ph::read_header(program, &body);
  const ph::Program parsed = ph::read_instructions(header, std::string_view(program).substr(body));
  std::vector<ph::Op> ops;
  for (const ph::Gate& g : parsed.gates) ops.push_back(ph::compile(g));
  Plan plan;
  ASSERT_TRUE(find(34, ops, 20, 6, plan));
  double z[2];
  for (int t = 0; t < 2; ++t) {
    ph::run_threads = t == 0 ? 1 : kThreads;
    ph::Rng rng(1);
    ph::RegisterResult r;
    run_plan(plan, ops, {34, parsed.gates, masks[3]}, ph::LoneRun(ph::Output::kZ, 1, rng).ctx, r);
    z[t] = r.expectation;
  }
  ph::run_threads = 1;
  EXPECT_NEAR(z[0], z[1], 1e-12);
}

TEST(SplitRun, FortyQubitsAcrossFourBridges) {
  const json j = run(read_file(std::string(PH_TESTDATA) + "/programs/split_40.txt"));
  ASSERT_EQ(j["method"], "split") << j.dump().substr(0, 400);
  EXPECT_EQ(j["bridges"], 4);
  EXPECT_EQ(j["halves"], json::array({20, 20}));
  int total = 0;
  for (const auto& [key, count] : j["counts"].items()) total += count.get<int>();
  EXPECT_EQ(total, 1000);
}

// Two blocks of `half` qubits, each held together by SWAPs, joined by `bridges` CX, then `layers` of U
// (not rotations, so that the frame method stays out) and CX within the blocks.
std::string rigid_blocks(int half, int bridges, int layers, const std::string& header) {
  std::string t = header + "\n";
  const int n = 2 * half;
  for (int q = 0; q < n; ++q) t += "H " + std::to_string(q) + "\n";
  for (int b = 0; b < 2; ++b)
    for (int q = 0; q + 1 < half; ++q) t += "SWAP " + std::to_string(b * half + q) + " " + std::to_string(b * half + q + 1) + "\n";
  for (int k = 0; k < bridges; ++k) t += "CX " + std::to_string(k % half) + " " + std::to_string(half + (k * 7) % half) + "\n";
  for (int l = 0; l < layers; ++l) {
    for (int q = 0; q < n; ++q) t += "U " + std::to_string(q) + " 0." + std::to_string(q % 9 + 1) + " 0.2 0.3\n";
    for (int b = 0; b < 2; ++b)
      for (int q = l % 2; q + 1 < half; q += 2) t += "CX " + std::to_string(b * half + q) + " " + std::to_string(b * half + q + 1) + "\n";
  }
  return t;
}

TEST(SplitRun, PlansBeyondTheMachineAreRefusedUpFront) {
  SplitSettings settings(32, 20, 12);
  const json j = run(rigid_blocks(20, 12, 1, "PHASENHOF_CORE_V1 40 100 1 samples"));
  EXPECT_EQ(j, json::parse(R"({"error":"Not enough memory for the state"})"));
}

TEST(SplitRun, CancelDuringALongRun) {
  // 256 branch pairs of 16 qubits: bridging, flushing and above all sampling take seconds.
  ASSERT_EQ(ph_start(kThreads), 0);
  SplitSettings settings(32, 16, 8);
  const std::string text = rigid_blocks(16, 8, 1, "PHASENHOF_CORE_V1 32 1000 1 samples");
  // One shot of the same program passes once through every stage (bridging, flushing, the Gram matrix,
  // the marginal, one conditional): the longest stretch a cancel may wait for, on this machine as it is now.
  const std::string eins = rigid_blocks(16, 8, 1, "PHASENHOF_CORE_V1 32 1 1 samples");
  const Clock::time_point r0 = Clock::now();
  ASSERT_EQ(std::string(ph_rechnen(eins.data(), eins.size())).find("\"error\""), std::string::npos);
  const double stufen = std::chrono::duration<double>(Clock::now() - r0).count();
  auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "finished before the cancel";
  const Clock::time_point t0 = Clock::now();
  ph_abbrechen();
  const std::string got = answer.get();
  // Answered within a second on a quiet machine; the bound leaves room for a loaded test machine, and
  // grows with it.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), std::max(5.0, 2 * stufen))
      << "one shot took " << stufen << " s";
  EXPECT_EQ(got, "{\"error\":\"Cancelled\"}");
}

// A run that sets no progress of its own leaves the counters at 0, so that the next run's first values
// are its own and not the last run's.
void reset_progress() {
  const std::string clifford = "PHASENHOF_CORE_V1 1 1 1 samples\nX 0\n";
  ph_rechnen(clifford.data(), clifford.size());
  ASSERT_EQ(ph_fortschritt(), 0.0);
}

TEST(SplitRun, ProgressOnlyGrowsOverTheWholeRun) {
  ASSERT_EQ(ph_start(kThreads), 0);
  SplitSettings settings(32, 20, 4);
  // Three bridges between the first flushes and the two long final ones, one per half.
  const std::string text = rigid_blocks(20, 3, 8, "PHASENHOF_CORE_V1 40 10 1 samples");
  reset_progress();
  auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
  std::vector<double> seen;
  bool fell = false;
  // Watched to its end, however long a loaded machine or a sanitizer build makes it (the test's time limit
  // bounds it): a cancel would turn the answer into an error.
  while (answer.wait_for(std::chrono::microseconds(200)) == std::future_status::timeout) {
    const double p = ph_fortschritt();
    if (p > 0 && (seen.empty() || p != seen.back())) {
      fell = fell || (!seen.empty() && p < seen.back());
      seen.push_back(p);
    }
  }
  const std::string got = answer.get();
  EXPECT_FALSE(fell) << ::testing::PrintToString(seen);
  // Within the long flushes at the end it rises step by step.
  EXPECT_GE(seen.size(), 4u) << ::testing::PrintToString(seen) << got.substr(0, 200);
  EXPECT_EQ(got.find("\"error\""), std::string::npos) << got.substr(0, 200);
}

TEST(SplitRun, ACancelStopsAFlush) {
  ASSERT_EQ(ph_start(kThreads), 0);
  SplitSettings settings(32, 20, 4);
  const std::string text = rigid_blocks(20, 1, 60, "PHASENHOF_CORE_V1 40 10 1 samples");
  reset_progress();
  auto answer = std::async(std::launch::async, [&] { return std::string(ph_rechnen(text.data(), text.size())); });
  const Clock::time_point start = Clock::now();
  // The final flushes have begun once more than the H and SWAP layers and the bridge are done.
  while (Clock::now() - start < std::chrono::seconds(20) && ph_fortschritt() < 0.2 &&
         answer.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout) {
  }
  ph_abbrechen();
  EXPECT_EQ(answer.get(), "{\"error\":\"Cancelled\"}");
}

}  // namespace
}  // namespace sp
