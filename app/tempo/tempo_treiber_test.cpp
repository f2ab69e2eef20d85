// The environment stays as it is while threads run: a benchmark run's first look at the graphics device (on
// the run's thread, through Kern) is the library's first device search, and an OpenCL driver may write the
// environment when it sets its devices up (PoCL writes HWLOC_PLUGINS_PATH), which glibc makes safe only
// while no other thread reads it. The programs set the drivers up first, before any thread. This program
// has its own setenv, unsetenv, putenv and clearenv, which the libraries' calls reach too; they note every
// call made while more than one thread runs and pass it on.
#include <dirent.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "kern/kern.h"
#include "tempo/tempo.h"
#include "tempo/tempo_testhilfe.h"

namespace {

std::mutex gemerktSperre;
std::vector<std::string>& gemerkt() {
  static std::vector<std::string> liste;
  return liste;
}

int faeden() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

void merken(const char* was, const char* name) {
  const int n = faeden();
  if (n <= 1) return;
  const std::lock_guard halt(gemerktSperre);
  gemerkt().push_back(std::string(was) + " " + (name != nullptr ? name : "") + " bei " + std::to_string(n) + " Fäden");
}

template <class F>
F echt(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int setenv(const char* name, const char* wert, int ersetzen) noexcept {
  merken("setenv", name);
  static const auto weiter = echt<int (*)(const char*, const char*, int)>("setenv");
  return weiter(name, wert, ersetzen);
}

extern "C" int unsetenv(const char* name) noexcept {
  merken("unsetenv", name);
  static const auto weiter = echt<int (*)(const char*)>("unsetenv");
  return weiter(name);
}

extern "C" int putenv(char* eintrag) noexcept {
  merken("putenv", eintrag);
  static const auto weiter = echt<int (*)(char*)>("putenv");
  return weiter(eintrag);
}

extern "C" int clearenv() noexcept {
  merken("clearenv", "");
  static const auto weiter = echt<int (*)()>("clearenv");
  return weiter();
}

namespace {

struct TempoTreiber : tempo_test::Bank {
  void SetUp() override {
    ASSERT_EQ(faeden(), 1);
    tempo_test::Bank::SetUp();
    // The processor's OpenCL device counts as a graphics device; the answer of the device search is kept in
    // this test's own cache folder.
    setenv("PH_OPENCL_CPU", "1", 1);
    setenv("XDG_CACHE_HOME", (ort / "cache").c_str(), 1);
  }
};

// As phasenhof-tempo and the application start: the drivers first, then the run with its threads.
TEST_F(TempoTreiber, ARunsFirstDeviceSearchChangesNoEnvironmentUnderRunningThreads) {
  Kern::treiberLaden();
  TempoDienste d = TempoDienste::echt();
  d.faelle = tempo_test::testFaelle();
  d.kandidaten = [] { return std::vector<std::string>{}; };
  Tempo t(d);
  t.starten();
  ASSERT_TRUE(t.laeuft());
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  ASSERT_TRUE(t.bericht());
  EXPECT_TRUE(t.bericht()->vollstaendig);
  // The run has looked at the device: the machine's chip is the device's name when there is one.
  const nlohmann::json f = Kern::faehigkeiten();
  if (f.value("gpu", false)) {
    EXPECT_EQ(t.bericht()->mac.at("chip"), f.value("gpu_name", ""));
  }
  const std::lock_guard halt(gemerktSperre);
  EXPECT_EQ(gemerkt(), std::vector<std::string>{});
}

}  // namespace
