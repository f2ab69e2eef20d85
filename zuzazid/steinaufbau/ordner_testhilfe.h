// Test helper: a fresh temporary folder, removed with everything in it when the object dies.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zuzazid {

class TestOrdner {
 public:
  TestOrdner() {
    static int zaehler = 0;
    pfad_ = std::filesystem::temp_directory_path() /
            ("steinaufbau_test_" + std::to_string(::getpid()) + "_" + std::to_string(++zaehler));
    std::filesystem::remove_all(pfad_);
    std::filesystem::create_directories(pfad_);
  }
  ~TestOrdner() { std::filesystem::remove_all(pfad_); }
  TestOrdner(const TestOrdner&) = delete;
  TestOrdner& operator=(const TestOrdner&) = delete;

  std::string datei(const std::string& name, const std::string& inhalt) const {
    const auto p = pfad_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << inhalt;
    return p.string();
  }
  std::string pfad() const { return pfad_.string(); }

 private:
  std::filesystem::path pfad_;
};

}  // namespace zuzazid
