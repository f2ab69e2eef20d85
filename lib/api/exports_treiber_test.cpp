// The library changes no environment under running threads: an OpenCL driver may write the environment as
// it sets its devices up on the first device search (PoCL writes HWLOC_PLUGINS_PATH), which glibc makes safe
// only while no other thread reads it, so ph_start sets the drivers up before its pool's threads exist.
// This program has its own setenv, unsetenv, putenv and clearenv, which the drivers' calls reach too; they
// note every call made while more than one thread runs and pass it on.
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/phasenhof.h"

namespace {

std::mutex noted_lock;
std::vector<std::string>& noted() {
  static std::vector<std::string> calls;
  return calls;
}

int threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

void note(const char* what, const char* name) {
  const int n = threads();
  if (n <= 1) return;
  const std::lock_guard<std::mutex> hold(noted_lock);
  noted().push_back(std::string(what) + " " + (name != nullptr ? name : "") + " with " + std::to_string(n) +
                    " threads");
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int replace) noexcept {
  note("setenv", name);
  static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
  return real(name, value, replace);
}

extern "C" int unsetenv(const char* name) noexcept {
  note("unsetenv", name);
  static const auto real = next<int (*)(const char*)>("unsetenv");
  return real(name);
}

extern "C" int putenv(char* entry) noexcept {
  note("putenv", entry);
  static const auto real = next<int (*)(char*)>("putenv");
  return real(entry);
}

extern "C" int clearenv() noexcept {
  note("clearenv", "");
  static const auto real = next<int (*)()>("clearenv");
  return real();
}

namespace {

// The first device search comes after the start, from the capabilities on the calling thread while the
// pool's threads wait; the processor's OpenCL device counts, and the search's answer is kept in a cache
// folder of the test's own.
TEST(ExportsDrivers, TheFirstDeviceSearchAfterTheStartChangesNoEnvironment) {
  ASSERT_EQ(threads(), 1);
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } cache;
  std::string pattern = (std::filesystem::temp_directory_path() / "ph-treiber.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  cache.path = pattern;
  setenv("PH_OPENCL_CPU", "1", 1);
  setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
  ASSERT_EQ(ph_start(4), 0);
  EXPECT_GT(threads(), 1);  // the pool
  const nlohmann::json capabilities = nlohmann::json::parse(ph_faehigkeiten());
  EXPECT_TRUE(capabilities.contains("gpu"));
  const std::lock_guard<std::mutex> hold(noted_lock);
  EXPECT_EQ(noted(), std::vector<std::string>{});
}

}  // namespace
