// Test helper: a folder of a test's own in the system's temporary folder ($TMPDIR as it is when the folder is
// made, else /tmp), gone with everything in it when the object goes, also when the test ends early at a failed
// assertion. (A child program's working folder is plattform/eigener_ordner.h.) Main thread only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plattform::testhilfe {

class TemporaererOrdner {
 public:
  // Makes <temporary folder>/<praefix>.XXXXXX (mode 0700); throws when it cannot.
  explicit TemporaererOrdner(const std::string& praefix) {
    std::string muster = (std::filesystem::temp_directory_path() / (praefix + ".XXXXXX")).string();
    if (!::mkdtemp(muster.data())) throw std::runtime_error("no temporary folder " + muster);
    pfad_ = muster;
  }
  ~TemporaererOrdner() {
    std::error_code egal;
    std::filesystem::remove_all(pfad_, egal);
  }
  TemporaererOrdner(const TemporaererOrdner&) = delete;
  TemporaererOrdner& operator=(const TemporaererOrdner&) = delete;

  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace plattform::testhilfe
