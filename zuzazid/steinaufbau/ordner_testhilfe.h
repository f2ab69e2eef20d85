// Test helper: a fresh folder of the test's own in the temporary folder (TMPDIR), removed with everything in
// it when the object dies.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zuzazid {

class TestOrdner {
 public:
  TestOrdner() {
    std::string muster = (std::filesystem::temp_directory_path() / "steinaufbau_test.XXXXXX").string();
    if (::mkdtemp(muster.data()) == nullptr) throw std::runtime_error("no temporary folder " + muster);
    pfad_ = muster;
  }
  ~TestOrdner() {
    std::error_code egal;
    std::filesystem::remove_all(pfad_, egal);
  }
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
