// The benchmark model's test bench: temporary XDG folders, waiting while the real GLib main loop runs,
// services that stand in for the library, the script and the machine, and a small report.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plattform/hauptschleife_testhilfe.h"
#include "tempo/tempo.h"

namespace tempo_test {

// Runs the default main context until `bedingung` holds or `ms` have passed; answers whether it holds.
inline bool warteBis(const std::function<bool()>& bedingung, int ms = 120000) {
  return plattform::warteBis(bedingung, ms);
}

using plattform::pumpen;

// The fixed test case list: three cases of 4 to 6 qubits.
inline std::filesystem::path testFaelle() { return std::filesystem::path(PH_TESTDATA) / "tempo" / "faelle.json"; }

// Services that never touch the library, a script or the machine: every case takes 0.5 s in the library,
// the machine has no hints, the search finds nothing. Tests change what they need.
inline TempoDienste stille() {
  TempoDienste d;
  d.kernMessen = [](const nlohmann::json&, bool, const std::function<void(double)>& beiLauf) -> std::optional<double> {
    for (int i = 0; i < 6; ++i)
      if (beiLauf) beiLauf(0.5);
    return 0.5;
  };
  d.ausfuehren = [](const std::string&, const std::vector<std::string>&, double,
                    const TempoDienste::Zeile&) -> std::optional<SkriptAntwort> { return std::nullopt; };
  d.zustand = [] { return std::vector<std::string>{}; };
  d.macAngaben = [] { return std::map<std::string, std::string>{{"modell", "Prüfstand"}}; };
  d.kandidaten = [] { return std::vector<std::string>{}; };
  d.kernAbbrechen = [] {};
  d.faelle = testFaelle();
  return d;
}

// Each test on fresh XDG folders.
struct Bank : ::testing::Test {
  void SetUp() override {
    // The default main context (with its wake-up descriptor) is made here, before any worker thread
    // posts to it: GLib's own lock around its creation is invisible to the thread sanitizer.
    g_main_context_default();
    char muster[] = "/tmp/phasenhof-tempo.XXXXXX";
    ASSERT_NE(mkdtemp(muster), nullptr);
    ort = muster;
    setenv("XDG_DATA_HOME", (ort / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (ort / "config").c_str(), 1);
  }
  void TearDown() override {
    std::error_code f;
    std::filesystem::remove_all(ort, f);
  }

  std::filesystem::path letzter() const { return ort / "data" / "phasenhof" / "Tempo" / "letzter.json"; }

  std::filesystem::path ort;
};

}  // namespace tempo_test
