// A folder of a fuzzer's own in the temporary folder (TMPDIR), made at the first call and removed with
// everything in it when the fuzzer ends. One per program: the name of the first call holds.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& fuzzOrdner(const std::string& name) {
  static const struct Ordner {
    std::filesystem::path pfad;
    explicit Ordner(const std::string& name) {
      std::string muster = (std::filesystem::temp_directory_path() / (name + ".XXXXXX")).string();
      if (!mkdtemp(muster.data())) std::abort();
      pfad = muster;
    }
    ~Ordner() {
      std::error_code egal;
      std::filesystem::remove_all(pfad, egal);
    }
  } ordner(name);
  return ordner.pfad;
}
