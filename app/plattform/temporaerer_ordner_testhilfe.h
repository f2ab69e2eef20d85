// Test helper: a folder of a test's own in the system's temporary folder ($TMPDIR as it is when the folder is
// made, else /tmp), gone with everything in it when the object goes, also when the test ends early at a failed
// assertion and when it took rights away inside. (A child program's working folder is
// plattform/eigener_ordner.h.) Main thread only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plattform::testhilfe {

// Removes `pfad` with everything in it; a folder in it that a test made unreadable, closed or read-only is
// opened to its owner first. Links are removed, never followed.
inline void wegraeumen(const std::filesystem::path& pfad) {
  namespace fs = std::filesystem;
  std::error_code egal;
  if (fs::symlink_status(pfad, egal).type() == fs::file_type::directory) {
    fs::permissions(pfad, fs::perms::owner_all, fs::perm_options::add, egal);
    for (fs::directory_iterator i(pfad, egal), ende; !egal && i != ende; i.increment(egal)) wegraeumen(i->path());
  }
  fs::remove_all(pfad, egal);
}

class TemporaererOrdner {
 public:
  // Makes <temporary folder>/<praefix>.XXXXXX (mode 0700); throws when it cannot.
  explicit TemporaererOrdner(const std::string& praefix) {
    std::string muster = (std::filesystem::temp_directory_path() / (praefix + ".XXXXXX")).string();
    if (!::mkdtemp(muster.data())) throw std::runtime_error("no temporary folder " + muster);
    pfad_ = muster;
  }
  ~TemporaererOrdner() { wegraeumen(pfad_); }
  TemporaererOrdner(const TemporaererOrdner&) = delete;
  TemporaererOrdner& operator=(const TemporaererOrdner&) = delete;

  const std::filesystem::path& pfad() const { return pfad_; }

 private:
  std::filesystem::path pfad_;
};

}  // namespace plattform::testhilfe
