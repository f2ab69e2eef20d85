// The benchmark model's test bench: temporary XDG folders, waiting while the real GLib main loop runs,
// services that stand in for the library, the script and the machine, and a small report.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "plattform/hauptschleife_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"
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
  d.faelle = testFaelle();
  return d;
}

// The process's folder in the temporary folder, whose "data" and "config" are the XDG data and settings
// folders: made, and named in the environment, as the first test begins, before any thread runs (the
// environment is not changed again while the runs' threads live); removed when the process ends.
inline const std::filesystem::path& prozessOrdner() {
  struct Ordner {
    std::filesystem::path pfad;
    Ordner() {
      std::string muster = (std::filesystem::temp_directory_path() / "phasenhof-tempo.XXXXXX").string();
      if (mkdtemp(muster.data()) == nullptr) return;
      pfad = muster;
      setenv("XDG_DATA_HOME", (pfad / "data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (pfad / "config").c_str(), 1);
    }
    ~Ordner() {
      if (!pfad.empty()) plattform::testhilfe::wegraeumen(pfad);
    }
  };
  static const Ordner ordner;
  return ordner.pfad;
}

// Each test on empty XDG folders.
struct Bank : ::testing::Test {
  void SetUp() override {
    // The default main context (with its wake-up descriptor) is made here, before any worker thread
    // posts to it: GLib's own lock around its creation is invisible to the thread sanitizer.
    g_main_context_default();
    ort = prozessOrdner();
    ASSERT_FALSE(ort.empty());
  }
  void TearDown() override {
    std::error_code f;
    std::vector<std::filesystem::path> inhalt;
    for (const auto& e : std::filesystem::directory_iterator(ort, f)) inhalt.push_back(e.path());
    for (const std::filesystem::path& p : inhalt) std::filesystem::remove_all(p, f);
  }

  std::filesystem::path letzter() const { return ort / "data" / "phasenhof" / "Tempo" / "letzter.json"; }

  std::filesystem::path ort;
};

}  // namespace tempo_test
