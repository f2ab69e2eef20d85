// Test helpers of the diamond lab: the shipped lab data in the source tree, and a temporary lab root with
// station data files that a test writes itself, removed at the end of the test. Tests only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "labor/zuzazidlabor.h"

class ZuzazidWurzel {
 public:
  ZuzazidWurzel() {
    char muster[] = "/tmp/zuzazid-test-XXXXXX";
    if (mkdtemp(muster) == nullptr) ADD_FAILURE() << "no temporary folder";
    pfad_ = muster;
    std::filesystem::create_directories(pfad_ / "messplatz");
  }
  ~ZuzazidWurzel() {
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
  }
  ZuzazidWurzel(const ZuzazidWurzel&) = delete;
  ZuzazidWurzel& operator=(const ZuzazidWurzel&) = delete;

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

// The shipped lab data in the source tree.
inline std::filesystem::path gelieferteZuzazidwurzel() {
  return std::filesystem::path(PH_TESTDATA).parent_path() / "data" / Zuzazidlabor::datenordner;
}
