// Test helpers of the diamond lab: the shipped lab data in the source tree, and a lab root in the temporary
// folder with station data files that a test writes itself, removed at the end of the test. Tests only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "labor/zuzazidlabor.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

class ZuzazidWurzel {
 public:
  ZuzazidWurzel() { std::filesystem::create_directories(pfad() / "messplatz"); }

  const std::filesystem::path& pfad() const { return ordner_.pfad(); }

  // Writes "messplatz/<name>" (a subfolder in `name` is created).
  void schreibeText(const std::string& name, const std::string& inhalt) const {
    const std::filesystem::path ziel = pfad() / "messplatz" / name;
    std::filesystem::create_directories(ziel.parent_path());
    std::ofstream(ziel, std::ios::binary) << inhalt;
  }
  void schreibe(const std::string& name, const nlohmann::json& wert) const { schreibeText(name, wert.dump()); }

 private:
  plattform::testhilfe::TemporaererOrdner ordner_{"zuzazid-test"};
};

// The shipped lab data in the source tree.
inline std::filesystem::path gelieferteZuzazidwurzel() {
  return std::filesystem::path(PH_TESTDATA).parent_path() / "data" / Zuzazidlabor::datenordner;
}
