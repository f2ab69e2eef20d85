// The gateway over the real library: shot fields, concurrent callers, cancelling, progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kern/kern.h"

namespace {

using namespace std::chrono;

// A static circuit on w qubits that keeps the dense engine busy for seconds, in many short blocked runs (20
// qubits and 200 layers stay below the work budget).
std::string langerLauf(int w, int lagen) {
  std::string p = "PHASENHOF_CORE_V1 " + std::to_string(w) + " 1 1 samples\n";
  for (int l = 0; l < lagen; ++l)
    for (int q = 0; q < w; ++q)
      p += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " + std::to_string((q + 1 + l % (w - 1)) % w) +
           "\n";
  return p;
}

TEST(KernBibliothek, ShotFieldOfASampledRun) {
  const Kern::MitFeld r = Kern::rechnenMitFeld("PHASENHOF_CORE_V1 3 4 1 samples packed\nX 0\nX 2\n", 4, 3);
  EXPECT_FALSE(r.antwort.contains("error")) << r.antwort.dump();
  EXPECT_EQ(r.antwort["modul"], true);
  ASSERT_TRUE(r.feld);
  EXPECT_EQ(*r.feld, (std::vector<uint8_t>{1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1}));

  // A width the library cannot have stored, or another shot count: no field, the reply unchanged.
  const Kern::MitFeld breit = Kern::rechnenMitFeld("PHASENHOF_CORE_V1 3 4 1 samples packed\nX 0\n", 4, 65);
  EXPECT_EQ(breit.antwort["modul"], true);
  EXPECT_FALSE(breit.feld);
  EXPECT_FALSE(Kern::rechnenMitFeld("PHASENHOF_CORE_V1 3 4 1 samples packed\nX 0\n", 5, 3).feld);
  // A failed run.
  const Kern::MitFeld fehler = Kern::rechnenMitFeld("PHASENHOF_CORE_V1 3 4 1 samples packed\nFOO 0\n", 4, 3);
  EXPECT_EQ(fehler.antwort, (nlohmann::json{{"error", "Unknown instruction"}}));
  EXPECT_FALSE(fehler.feld);
}

TEST(KernBibliothek, ConcurrentCallersEachGetTheirOwnProgramsAnswer) {
  // Caller t sets the qubits of the bits of t + 1 on 4 qubits; odd callers ask for the field, even ones for
  // counts. The gateway's lock keeps each run and its field together.
  std::vector<std::thread> faeden;
  std::atomic<int> falsch{0};
  for (int t = 0; t < 8; ++t)
    faeden.emplace_back([t, &falsch] {
      const int muster = t + 1;
      for (int runde = 0; runde < 20; ++runde) {
        std::string p = "PHASENHOF_CORE_V1 4 3 1 samples";
        p += t % 2 ? " packed\n" : "\n";
        for (int q = 0; q < 4; ++q)
          if (muster >> q & 1) p += "X " + std::to_string(q) + "\n";
        if (t % 2) {
          const Kern::MitFeld r = Kern::rechnenMitFeld(p, 3, 4);
          std::vector<uint8_t> erwartet;
          for (int s = 0; s < 3; ++s)
            for (int q = 0; q < 4; ++q) erwartet.push_back(static_cast<uint8_t>(muster >> q & 1));
          if (!r.feld || *r.feld != erwartet) ++falsch;
        } else {
          std::string bits;
          for (int q = 3; q >= 0; --q) bits += (muster >> q & 1) ? '1' : '0';
          const nlohmann::json r = Kern::rechnen(p);
          if (r.value("counts", nlohmann::json::object()) != nlohmann::json{{bits, 3}}) ++falsch;
        }
      }
    });
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch.load(), 0);
}

TEST(KernBibliothek, CancelStopsTheRunningProgramPromptly) {
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  ASSERT_FALSE(Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n").contains("error"));
  ASSERT_EQ(Kern::fortschritt(), 0.0);
  const auto start = steady_clock::now();
  auto lauf = std::async(std::launch::async, [] { return Kern::rechnen(langerLauf(20, 200)); });
  const auto grenze = start + seconds(600);
  while (Kern::fortschritt() <= 0 && steady_clock::now() < grenze &&
         lauf.wait_for(milliseconds(5)) == std::future_status::timeout) {
  }
  ASSERT_GT(Kern::fortschritt(), 0.0);
  // The first blocked run, reading the program included: what one step of this run takes on this machine
  // now, loaded or not. The whole run is many such steps.
  const double schritt = duration<double>(steady_clock::now() - start).count();
  const auto t0 = steady_clock::now();
  Kern::abbrechen();
  const nlohmann::json antwort = lauf.get();
  const double sekunden = duration<double>(steady_clock::now() - t0).count();
  EXPECT_EQ(antwort, (nlohmann::json{{"error", "Cancelled"}}));
  // Within a second on a quiet machine; on a busy one within a few of its own steps, far below the rest
  // of the run that a cancel seen only at the end would take.
  EXPECT_LT(sekunden, std::max(1.0, 3 * schritt)) << "one step took " << schritt << " s";
}

TEST(KernBibliothek, ACancelWithNoRunInProgressLeavesTheNextRunWhole) {
  Kern::abbrechen();
  const nlohmann::json antwort = Kern::rechnen("PHASENHOF_CORE_V1 2 8 1 samples\nX 1\n");
  EXPECT_EQ(antwort.value("counts", nlohmann::json()), (nlohmann::json{{"10", 8}})) << antwort.dump();
}

TEST(KernBibliothek, CapabilitiesVersionAndTheOpenQasmReader) {
  EXPECT_EQ(Kern::version(), "phasenhof-core 0.9.0-beta (2026-11-17)");
  const nlohmann::json f = Kern::faehigkeiten();
  EXPECT_EQ(f["threads"], Kern::threads());
  EXPECT_EQ(f["max_width"], 60);
  const nlohmann::json q = Kern::qasm("OPENQASM 2.0;\nqreg q[1];\nx q[0];\n");
  EXPECT_EQ(q["program"], "X 0");
  EXPECT_EQ(Kern::qasm("OPENQASM 2.0;\nqreg q[1];\nfoo q[0];\n")["error"].get<std::string>().rfind(
                "OpenQASM line 3: ", 0),
            0u);
}

}  // namespace
