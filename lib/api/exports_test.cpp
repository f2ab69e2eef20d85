// The exported functions as the application calls them.
#include "api/phasenhof.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error_json.h"
#include "api/processor_memory.h"

namespace {

std::string run(const std::string& text) { return ph_rechnen(text.data(), text.size()); }

void start() { ASSERT_EQ(ph_start(4), 0); }

// Before the first successful start (each death-test child is a fresh process).
TEST(ExportsDeathTest, StartCodesAndMissingStart) {
  EXPECT_EXIT(
      {
        bool ok = run("PHASENHOF_CORE_V1 1 1 1 samples\nH 0") == "{\"error\":\"ph_start fehlt\"}";
        ok = ok && ph_start(0) == 1 && ph_start(21) == 1;
        setenv("PH_RAHMEN_K", "31", 1);
        ok = ok && ph_start(4) == 3;
        setenv("PH_RAHMEN_K", "-1", 1);
        ok = ok && ph_start(4) == 3;
        unsetenv("PH_RAHMEN_K");
        setenv("PH_CLIFFORD_MIN", "62", 1);
        ok = ok && ph_start(4) == 3;
        ok = ok && run("PHASENHOF_CORE_V1 1 1 1 samples\nH 0") == "{\"error\":\"ph_start fehlt\"}";
        // Values read by a refused start stay in force until the environment gives new ones.
        unsetenv("PH_CLIFFORD_MIN");
        ok = ok && ph_start(4) == 3;
        setenv("PH_RAHMEN_K", "30", 1);
        setenv("PH_CLIFFORD_MIN", "25", 1);
        ok = ok && ph_start(4) == 0 && ph_start(4) == 0 && ph_start(8) == 2;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Exports, ErrorTextIsSanitised) {
  EXPECT_EQ(ph::error_json("a\"b\\c\td\ne"), "{\"error\":\"a b c d e\"}");
  EXPECT_EQ(ph::error_json("Kette f\xC3\xBCr"), "{\"error\":\"Kette f  r\"}");
  start();
  EXPECT_EQ(run(""), "{\"error\":\"Missing bounded header\"}");
  EXPECT_EQ(ph_rechnen(nullptr, 0), std::string("{\"error\":\"Missing bounded header\"}"));
}

TEST(Exports, VersionAndCapabilities) {
  EXPECT_STREQ(ph_version(), "phasenhof-core 0.9.0-beta (2026-11-17)");
  start();
  const std::string text = ph_faehigkeiten();
  // The processor's width follows this machine's memory: the widest state the dense step accepts.
  const int cpu = nlohmann::json::parse(text)["cpu_dense_qubits"].get<int>();
  EXPECT_GE(cpu, 24);
  EXPECT_LE(cpu, 34);
  if (cpu > 24) {
    EXPECT_TRUE(ph::processor_holds(cpu, 0, 0));
  }
  if (cpu < 34) {
    EXPECT_FALSE(ph::processor_holds(cpu + 1, 0, 0));
  }
  EXPECT_EQ(text, "{\"version\":\"phasenhof-core 0.9.0-beta (2026-11-17)\",\"max_shots\":1048576,\"max_width\":60,"
                  "\"cpu_dense_qubits\":" + std::to_string(cpu) +
                  ",\"threads\":4,\"gpu\":false,\"precisions\":[\"exact\",\"single\"],"
                  "\"formats\":[\"phasenhof\",\"openqasm2\",\"openqasm3-subset\"]}");
  EXPECT_EQ(ph_fortschritt(), 0.0);
}

TEST(Exports, PackedShotsThroughFieldAndText) {
  start();
  const std::string answer = run("PHASENHOF_CORE_V1 3 2 1 samples packed\nX 0\nX 2");
  EXPECT_NE(answer.find("\"bytes_per_shot\":1,\"modul\":true"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("counts"), std::string::npos);
  uint8_t field[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ph_feld(field, 2, 3), 0);
  EXPECT_EQ(std::vector<uint8_t>(field, field + 6), (std::vector<uint8_t>{1, 0, 1, 1, 0, 1}));
  char text[7] = {};
  ASSERT_EQ(ph_text(text, 2, 3), 0);
  EXPECT_EQ(std::string(text, 7), std::string("101\n101", 7));
  EXPECT_EQ(ph_feld(field, 2, 4), 1);
  EXPECT_EQ(ph_feld(field, 1, 3), 1);
  EXPECT_EQ(ph_feld(field, 2, 0), 1);

  // A run without "packed" keeps no shots: count 0 is the only match.
  run("PHASENHOF_CORE_V1 3 2 1 samples\nX 0");
  EXPECT_EQ(ph_feld(field, 0, 3), 0);
  EXPECT_EQ(ph_text(text, 0, 3), 1);
  // After a failure nothing matches.
  run("PHASENHOF_CORE_V1 3 2 1 samples\nX 9");
  EXPECT_EQ(ph_feld(field, 0, 3), 1);
}

// The application runs under the user's locale; numbers in and out keep their points.
TEST(Exports, AnswersIndependentOfLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not generated";
  start();
  const std::string answer = run("PHASENHOF_CORE_V1 1 1 1 z 1\nRY 0 0.5");
  std::setlocale(LC_ALL, "C");
  const auto j = nlohmann::json::parse(answer);
  EXPECT_NEAR(j["expectation"].get<double>(), 0.87758256189037276, 1e-15) << answer;
  EXPECT_EQ(answer.find("0,8"), std::string::npos) << answer;
}

TEST(Exports, CancelFromAnotherThreadIsPrompt) {
  start();
  std::string program = "PHASENHOF_CORE_V1 24 1 1 samples\n";
  for (int layer = 0; layer < 20; ++layer)
    for (int q = 0; q < 24; ++q) program += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " + std::to_string((q + 1) % 24) + "\n";
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ph_abbrechen();
    done = true;
  });
  const auto t0 = std::chrono::steady_clock::now();
  const std::string answer = run(program);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  canceller.join();
  EXPECT_EQ(answer, "{\"error\":\"Cancelled\"}");
  // The flag is read between blocked runs; one run of this circuit is a few passes over 256 MiB, so even
  // on a loaded machine the answer comes within seconds, far before the run would end.
  EXPECT_LT(seconds, 20.0);
  // The next run is not affected by the old cancel.
  EXPECT_NE(run("PHASENHOF_CORE_V1 1 1 1 samples\nX 0").find("\"counts\":{\"1\":1}"), std::string::npos);
}

TEST(Exports, QasmAnswersOnEveryThreadWhileARunHoldsTheLock) {
  start();
  std::string program = "PHASENHOF_CORE_V1 20 1 1 samples\n";
  for (int layer = 0; layer < 20; ++layer)
    for (int q = 0; q < 20; ++q) program += "RY " + std::to_string(q) + " 0.7\nCX " + std::to_string(q) + " " + std::to_string((q + 3) % 20) + "\n";
  std::thread runner([&] { run(program); });
  std::vector<std::thread> readers;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        const std::string qasm = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\nh q[0];\ncx q[0],q[1];\n";
        const std::string answer = ph_qasm(qasm.data(), qasm.size());
        if (answer.find("\"program\"") != std::string::npos) ++good;
      }
    });
  for (auto& r : readers) r.join();
  runner.join();
  EXPECT_EQ(good.load(), 80);
}

// Threads that run their own programs get their own answers, each readable until that thread's next
// call, while the other threads go on calling.
TEST(Exports, EveryThreadReadsItsOwnAnswers) {
  start();
  constexpr int kThreads = 8, kRuns = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < kRuns; ++i) {
        // 2 to 9 qubits, X on the bits of a pattern of this thread and run: one certain outcome.
        const int n = 2 + (t + i) % 8;
        const unsigned pattern = static_cast<unsigned>(t * kRuns + i) % (1u << n);
        std::string program = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 samples\n";
        std::string key(static_cast<size_t>(n), '0');
        for (int q = 0; q < n; ++q)
          if ((pattern >> q) & 1) program += "X " + std::to_string(q) + "\n", key[static_cast<size_t>(n - 1 - q)] = '1';
        const char* answer = ph_rechnen(program.data(), program.size());
        if (i % 16 == t) {
          // Another function's answer in between leaves the run's answer alone. (The capabilities follow
          // the free memory of a busy machine, so only their fixed part is compared.)
          const std::string capabilities = ph_faehigkeiten();
          if (capabilities.rfind("{\"version\":\"phasenhof-core ", 0) != 0 ||
              capabilities.find("\"threads\":4,") == std::string::npos)
            ++wrong;
        }
        const std::string copy = answer;
        if (copy.find("\"qubits\":" + std::to_string(n) + ",") == std::string::npos ||
            copy.find("\"counts\":{\"" + key + "\":1}") == std::string::npos)
          ++wrong;
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
