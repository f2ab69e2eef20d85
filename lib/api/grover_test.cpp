#include "api/grover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/isa.h"
#include "core/program.h"
#include "core/run_state.h"
#include "core/workers.h"

namespace ph {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

std::string untimed(const std::string& text) {
  return std::regex_replace(text, std::regex("(_seconds\":)[^,}]+"), "$1T");
}

class Grover : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (pool() == nullptr) install_pool(4);
  }

  // Runs a header line of output grover through the header reader, as the program runner does.
  static std::string run(const std::string& header_line, int threads = 4) {
    size_t body = 0;
    const ProgramHeader h = read_header(header_line, &body);
    return run_grover(h, threads, Clock::now());
  }

  static Json run_json(const std::string& header_line, int threads = 4) {
    return Json::parse(run(header_line, threads));
  }

  static std::string error_of(const ProgramHeader& h) {
    try {
      run_grover(h, 4, Clock::now());
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  static ProgramHeader header(int qubits, uint64_t target, uint64_t rounds, Device device = Device::kAuto) {
    ProgramHeader h;
    h.qubits = qubits;
    h.shots = 16;
    h.seed = 1;
    h.output = Output::kGrover;
    h.grover_target = target;
    h.grover_rounds = rounds;
    h.device = device;
    return h;
  }
};

// Probability of the marked state after r rounds on n qubits.
double success(int n, uint64_t r) {
  const double theta = std::asin(std::pow(2.0, -n / 2.0));
  const double s = std::sin((2.0 * static_cast<double>(r) + 1.0) * theta);
  return s * s;
}

TEST_F(Grover, AnswerTextHasTheFixedLayout) {
  const std::string text = run("PHASENHOF_CORE_V1 2 5 42 grover 3 1", 2);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Timings vary; everything else is fixed.
  const std::string shape =
      std::regex_replace(text, std::regex("(_seconds\":|max_amplitude_error\":)[^,}]+"), "$1T");
  EXPECT_EQ(shape,
            "{\"implementation\":\"phasenhof-core-v1\",\"qubits\":2,\"precision\":\"double\",\"device\":\"CPU\","
            "\"threads\":2,\"output\":\"samples\",\"method\":\"statevector\",\"representation\":\"real\","
            "\"grover\":{\"target\":3,\"rounds\":1,\"rounds_per_pass\":256},\"simulate_seconds\":T,"
            "\"sample_seconds\":T,\"compute_seconds\":T,\"shots\":5,\"check\":{\"norm\":1,"
            "\"target_probability\":1,\"max_amplitude_error\":T,\"passed\":true},\"counts\":{\"11\":5},"
            "\"total_seconds\":T}\n");
  const Json j = Json::parse(text);
  EXPECT_LT(j["check"]["max_amplitude_error"].get<double>(), 1e-15);
  for (const char* key : {"simulate_seconds", "sample_seconds", "compute_seconds", "total_seconds"}) {
    ASSERT_TRUE(j[key].is_number()) << key;
    EXPECT_GE(j[key].get<double>(), 0.0) << key;
  }
  EXPECT_DOUBLE_EQ(j["compute_seconds"].get<double>(),
                   j["simulate_seconds"].get<double>() + j["sample_seconds"].get<double>());
  EXPECT_GE(j["total_seconds"].get<double>(), j["compute_seconds"].get<double>());
}

// Success probabilities of the textbook search, one and several passes, checked against the shots.
TEST_F(Grover, SuccessProbabilityMatchesTheClosedForm) {
  struct Case {
    int n;
    uint64_t target;
    uint64_t rounds;
    double probability;  // known value, or < 0 to take the closed form
  };
  const Case cases[] = {
      {3, 5, 1, 0.78125},         // one round on 8 states
      {3, 0, 2, 0.9453125},       // the optimum on 8 states
      {2, 0, 2, 0.25},            // overshoot back to uniform
      {10, 777, 25, -1},          // optimal rounds on 1024 states
      {12, 4000, 50, -1},         // optimal rounds, last block
      {8, 255, 300, -1},          // two passes (256 + 44), far past the optimum
      {14, 1, 100, -1},           // within one pass
      {4, 9, 200000, -1},         // the round limit: 782 passes of accumulated rounding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " rounds=" + std::to_string(c.rounds));
    const int shots = 100000;
    const Json j = run_json("PHASENHOF_CORE_V1 " + std::to_string(c.n) + " " + std::to_string(shots) + " 7 grover " +
                            std::to_string(c.target) + " " + std::to_string(c.rounds));
    const double p = c.probability >= 0 ? c.probability : success(c.n, c.rounds);
    EXPECT_NEAR(j["check"]["target_probability"].get<double>(), p, 1e-12);
    EXPECT_NEAR(j["check"]["norm"].get<double>(), 1.0, 1e-12);
    EXPECT_LT(j["check"]["max_amplitude_error"].get<double>(), 1e-11);
    std::string key(static_cast<size_t>(c.n), '0');
    for (int q = 0; q < c.n; ++q)
      if ((c.target >> q) & 1) key[static_cast<size_t>(c.n - 1 - q)] = '1';
    const double hits = j["counts"].contains(key) ? j["counts"][key].get<double>() : 0.0;
    const double sigma = std::sqrt(shots * p * (1 - p));
    EXPECT_NEAR(hits, shots * p, 5 * sigma + 1);
  }
}

TEST_F(Grover, ShotsFollowTheStateAcrossBlocks) {
  // 4096 states in four sampling blocks; the target holds about 10 %, the rest is spread evenly.
  const int n = 12, shots = 200000;
  const uint64_t target = 4000, rounds = 10;
  const Json j = run_json("PHASENHOF_CORE_V1 12 200000 3 grover 4000 10");
  const double pt = success(n, rounds);
  const double po = (1 - pt) / 4095;
  double block_hits[4] = {};
  uint64_t previous = 0;
  bool first = true;
  long total = 0;
  for (const auto& [key, count] : j["counts"].items()) {
    ASSERT_EQ(key.size(), static_cast<size_t>(n));
    const uint64_t outcome = std::stoull(key, nullptr, 2);
    if (!first) {
      EXPECT_LT(previous, outcome) << "counts must be listed in ascending outcome order";
    }
    first = false;
    previous = outcome;
    total += count.get<long>();
    if (outcome != target) block_hits[outcome / 1024] += count.get<double>();
  }
  EXPECT_EQ(total, shots);
  for (int b = 0; b < 4; ++b) {
    const double p = po * (b == 3 ? 1023 : 1024);
    EXPECT_NEAR(block_hits[b], shots * p, 5 * std::sqrt(shots * p * (1 - p))) << "block " << b;
  }
  EXPECT_NEAR(j["counts"]["111110100000"].get<double>(), shots * pt, 5 * std::sqrt(shots * pt * (1 - pt)));
  // Nearly every non-target state is met at least once: the walk reaches every amplitude of a block.
  EXPECT_GT(j["counts"].size(), 4000u);
}

TEST_F(Grover, RefusesWhatItCannotRun) {
  struct Case {
    ProgramHeader h;
    const char* message;
  };
  const Case cases[] = {
      {header(1, 0, 1), "Invalid grover arguments"},
      {header(35, 0, 1), "Invalid grover arguments"},
      {header(4, 16, 1), "Invalid grover arguments"},
      {header(4, 3, 0), "Invalid grover arguments"},
      {header(4, 3, 200001), "Invalid grover arguments"},
      {header(29, 0, 1, Device::kCpu), "Grover on the processor is limited to 28 qubits"},
      {header(34, 0, 1, Device::kAuto), "Grover on the processor is limited to 28 qubits"},  // no card: falls back
      {header(15, 0, 1, Device::kGpu), "GPU memory is busy"},                               // too small for the card
      {header(20, 0, 1, Device::kGpu), "GPU memory is busy"},                               // no usable card here
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(c.h), c.message) << "n=" << c.h.qubits << " device=" << static_cast<int>(c.h.device);
  // A cancel that is already set stops the run before its first pass.
  cancel_flag.store(1);
  EXPECT_EQ(error_of(header(10, 3, 5)), "Cancelled");
  EXPECT_EQ(progress_done.load(), 0u);
  cancel_flag.store(0);
  // device=cpu and device=auto below the card's width run on the processor.
  EXPECT_EQ(run_json("PHASENHOF_CORE_V1 16 4 1 grover 9 3 device=cpu")["device"], "CPU");
  EXPECT_EQ(run_json("PHASENHOF_CORE_V1 16 4 1 grover 9 3")["device"], "CPU");
}

TEST_F(Grover, WidestProcessorStateRuns) {
  // 2^28 amplitudes: 2 GiB of state.
  const Json j = run_json("PHASENHOF_CORE_V1 28 100 1 grover 123456789 3");
  EXPECT_EQ(j["qubits"], 28);
  EXPECT_NEAR(j["check"]["target_probability"].get<double>(), success(28, 3), 1e-15);
  EXPECT_TRUE(j["check"]["passed"].get<bool>());
}

TEST_F(Grover, SameSeedAndThreadsGiveTheSameAnswer) {
  // Everything but the timings is repeated exactly.
  const std::string line = "PHASENHOF_CORE_V1 16 50000 99 grover 12345 60";
  for (int threads : {1, 3, 4}) {
    const std::string a = run(line, threads);
    EXPECT_EQ(untimed(a), untimed(run(line, threads))) << threads;
    EXPECT_NE(a.find(",\"threads\":" + std::to_string(threads) + ","), std::string::npos);
  }
  const nlohmann::json a = nlohmann::json::parse(run(line));
  const nlohmann::json c = nlohmann::json::parse(run("PHASENHOF_CORE_V1 16 50000 100 grover 12345 60"));
  EXPECT_EQ(a["check"], c["check"]);
  EXPECT_NE(a["counts"], c["counts"]);
}

TEST_F(Grover, EveryInstructionSetGivesTheSameAnswer) {
  // Three parts of 16384 amplitudes end off the vector width, so the padded tails are summed too.
  const std::string line = "PHASENHOF_CORE_V1 14 20000 5 grover 9000 700";
  const std::string best = untimed(run(line, 3));
  for (Isa isa : {Isa::plain, Isa::avx2, Isa::avx512}) {
    if (!select_isa(isa)) continue;
    EXPECT_EQ(untimed(run(line, 3)), best) << isa_name(isa);
  }
  select_isa(best_isa());
}

TEST_F(Grover, ProgressCountsRounds) {
  for (uint64_t rounds : {uint64_t{1}, uint64_t{256}, uint64_t{257}, uint64_t{1000}}) {
    run("PHASENHOF_CORE_V1 10 8 1 grover 3 " + std::to_string(rounds));
    EXPECT_EQ(progress_total.load(), rounds);
    EXPECT_EQ(progress_done.load(), rounds);
  }
}

TEST_F(Grover, CancelFromAnotherThreadStopsBetweenPasses) {
  // 2^24 amplitudes and the largest round count: minutes of work, stopped after its first passes.
  size_t body = 0;
  const ProgramHeader h = read_header("PHASENHOF_CORE_V1 24 10 1 grover 77 200000", &body);
  std::atomic<bool> finished{false};
  std::string error;
  Clock::time_point stopped;
  std::thread runner([&] {
    try {
      run_grover(h, 4, Clock::now());
    } catch (const std::exception& e) {
      error = e.what();
    }
    stopped = Clock::now();
    finished = true;
  });
  // Progress moves pass by pass, 256 at a time.
  const Clock::time_point begun = Clock::now();
  const Clock::time_point limit = begun + std::chrono::seconds(600);
  while (progress_done.load() < 512 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(progress_total.load(), 200000u);
  ASSERT_GE(progress_done.load(), 512u);
  EXPECT_EQ(progress_done.load() % 256, 0u);
  const Clock::time_point asked = Clock::now();
  // What 256 passes take on this machine now, loaded or not; the whole run is hundreds of them.
  const double steps = std::chrono::duration<double>(asked - begun).count() * 256 / double(progress_done.load());
  cancel_flag.store(1);
  runner.join();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(error, "Cancelled");
  EXPECT_LT(std::chrono::duration<double>(stopped - asked).count(), std::max(5.0, 10 * steps))
      << "256 passes took " << steps << " s";
  EXPECT_LT(progress_done.load(), 200000u);
  cancel_flag.store(0);
}

TEST_F(Grover, CancelAfterTheLastPassStopsTheCheckAndTheShots) {
  // The passes of 2^24 amplitudes end early; checking the state and drawing 2^20 shots take longer.
  size_t body = 0;
  const ProgramHeader h = read_header("PHASENHOF_CORE_V1 24 1048576 1 grover 77 1000", &body);
  std::string answer;
  std::atomic<bool> finished{false};
  std::thread runner([&] {
    try {
      answer = run_grover(h, 4, Clock::now());
    } catch (const std::exception& e) {
      answer = e.what();
    }
    finished = true;
  });
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
  while (progress_done.load() < 1000 && !finished.load() && Clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  cancel_flag.store(1);
  runner.join();
  EXPECT_EQ(answer, "Cancelled");
  cancel_flag.store(0);
}

TEST_F(Grover, NumbersIgnoreTheProcessLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string text = run("PHASENHOF_CORE_V1 3 1000 5 grover 2 1");
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  EXPECT_NE(text.find("\"target_probability\":0.78124999"), std::string::npos) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("[0-9],[0-9]"))) << text;
  EXPECT_TRUE(Json::accept(text));
}

}  // namespace
}  // namespace ph
