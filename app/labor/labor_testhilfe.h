// Test helper of the diamond lab: a temporary lab root with station data files that a test writes itself,
// removed at the end of the test. Tests only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

class LaborWurzel {
 public:
  LaborWurzel() {
    char muster[] = "/tmp/labor-test-XXXXXX";
    if (mkdtemp(muster) == nullptr) ADD_FAILURE() << "no temporary folder";
    pfad_ = muster;
    std::filesystem::create_directories(pfad_ / "messplatz");
  }
  ~LaborWurzel() {
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
  }
  LaborWurzel(const LaborWurzel&) = delete;
  LaborWurzel& operator=(const LaborWurzel&) = delete;

  const std::filesystem::path& pfad() const { return pfad_; }

  // Writes "messplatz/<name>" (a subfolder in `name` is created).
  void schreibeText(const std::string& name, const std::string& inhalt) const {
    const std::filesystem::path ziel = pfad_ / "messplatz" / name;
    std::filesystem::create_directories(ziel.parent_path());
    std::ofstream(ziel, std::ios::binary) << inhalt;
  }
  void schreibe(const std::string& name, const nlohmann::json& wert) const { schreibeText(name, wert.dump()); }

 private:
  std::filesystem::path pfad_;
};

// The shipped station data in the source tree.
inline std::filesystem::path gelieferteLaborwurzel() {
  return std::filesystem::path(PH_TESTDATA).parent_path() / "data" / "diamantlabor";
}
