// Test helpers of the workbench: a private copy of the shipped lab data to change, removed at the end, and
// the parsed body of a reply. Tests only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gemeinsam/lieferung.h"
#include "labor/zuzazid_testhilfe.h"

namespace Werkbank {

class Zuzazidkopie {
 public:
  Zuzazidkopie() {
    std::random_device zufall;
    wurzel_ = std::filesystem::temp_directory_path() / ("werkbank-test-" + std::to_string(zufall()) + std::to_string(zufall()));
    std::filesystem::copy(gelieferteZuzazidwurzel(), wurzel_, std::filesystem::copy_options::recursive);
  }
  ~Zuzazidkopie() {
    std::error_code egal;
    std::filesystem::remove_all(wurzel_, egal);
  }
  Zuzazidkopie(const Zuzazidkopie&) = delete;
  Zuzazidkopie& operator=(const Zuzazidkopie&) = delete;

  const std::filesystem::path& wurzel() const { return wurzel_; }
  std::filesystem::path operator/(const std::string& name) const { return wurzel_ / name; }

 private:
  std::filesystem::path wurzel_;
};

inline nlohmann::json koerper(const Lieferung& l) { return nlohmann::json::parse(l.daten, nullptr, false); }

// A temporary folder of the test's own as TMPDIR, so setup files left behind are this test's alone.
class EigenesTmp {
 public:
  EigenesTmp() {
    std::random_device zufall;
    ordner_ = std::filesystem::temp_directory_path() / ("werkbank-tmp-" + std::to_string(zufall()) + std::to_string(zufall()));
    std::filesystem::create_directories(ordner_);
    if (const char* alt = std::getenv("TMPDIR")) alt_ = alt;
    setenv("TMPDIR", ordner_.c_str(), 1);
  }
  ~EigenesTmp() {
    if (alt_) {
      setenv("TMPDIR", alt_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code egal;
    std::filesystem::remove_all(ordner_, egal);
  }
  EigenesTmp(const EigenesTmp&) = delete;
  EigenesTmp& operator=(const EigenesTmp&) = delete;

  // The workbench's setup files ("werkbank-*.json") left in the folder.
  std::vector<std::string> dateien() const {
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("werkbank-", 0) == 0 && e.path().extension() == ".json") namen.push_back(name);
    }
    return namen;
  }

 private:
  std::filesystem::path ordner_;
  std::optional<std::string> alt_;
};

}  // namespace Werkbank
