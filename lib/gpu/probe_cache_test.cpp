// The remembered "no device" answer: a second process on an unchanged machine loads no OpenCL at all;
// any change of what decides the probe (ICD files, their libraries, the loader's settings, PH_OPENCL_CPU)
// makes the probe run again; damaged or unwritable cache files never hide a device, and a FIFO in a cache
// file's place is never waited on.
#include "gpu/probe_cache.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/rerun_testhilfe.h"
#include "gpu/phm.h"

namespace ph {
namespace {

namespace fs = std::filesystem;

// Exit codes of the child that starts the graphics layer once.
constexpr int kNoDeviceNothingLoaded = 0;
constexpr int kNoDeviceLoaded = 10;
constexpr int kDevice = 20;
constexpr int kWrong = 30;

// A folder of a test's own in the temporary folder (TMPDIR), gone with everything in it however the test
// ends, also what the test made read-only inside; an empty path when none could be made.
class OwnFolder {
 public:
  explicit OwnFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~OwnFolder() {
    if (!path_.empty()) clear(path_);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  static void clear(const fs::path& p) {
    std::error_code ignored;
    if (fs::symlink_status(p, ignored).type() == fs::file_type::directory) {
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
      for (fs::directory_iterator i(p, ignored), end; !ignored && i != end; i.increment(ignored)) clear(i->path());
    }
    fs::remove_all(p, ignored);
  }
  fs::path path_;
};

bool opencl_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libOpenCL") != std::string::npos;
}

TEST(ProbeCache, Child) {
  if (!testing::in_rerun()) GTEST_SKIP() << "started by the tests below";
  std::string reason;
  const bool device = phm::start(reason);
  if (device) std::exit(kDevice);
  if (reason != "no OpenCL device") std::exit(kWrong);
  std::exit(opencl_mapped() ? kNoDeviceLoaded : kNoDeviceNothingLoaded);
}

class ProbeCacheRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    void* loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loader == nullptr) GTEST_SKIP() << "no OpenCL loader on this machine";
    dlclose(loader);
    folder_ = std::make_unique<OwnFolder>("ph-probe");
    root_ = folder_->path();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "vendors");
    // A driver that is not there: the loader loads, finds no platform, and the answer is "no device".
    write(root_ / "vendors" / "nirgends.icd", "libph-nirgends.so.1\n");
  }
  void TearDown() override { folder_.reset(); }

  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  int child(std::vector<std::string> env = {}) {
    env.insert(env.begin(), {"XDG_CACHE_HOME=" + (root_ / "cache").string(),
                             "OCL_ICD_VENDORS=" + (root_ / "vendors").string(), "-PH_OPENCL_CPU",
                             "-OCL_ICD_FILENAMES", "-OPENCL_VENDOR_PATH"});
    return testing::rerun("ProbeCache.Child", env);
  }

  std::vector<fs::path> cache_files() {
    std::vector<fs::path> files;
    if (fs::exists(root_ / "cache" / "phasenhof"))
      for (const auto& e : fs::directory_iterator(root_ / "cache" / "phasenhof")) files.push_back(e.path());
    return files;
  }

  std::unique_ptr<OwnFolder> folder_;
  fs::path root_;
};

TEST_F(ProbeCacheRuns, SecondRunLoadsNothingUntilTheMachineChanges) {
  // Each step: what changes before the child runs, then the answers of two children in a row.
  struct Step {
    const char* change;
    int first, second;
  };
  const Step steps[] = {
      {"nothing yet", kNoDeviceLoaded, kNoDeviceNothingLoaded},
      {"ICD file touched", kNoDeviceLoaded, kNoDeviceNothingLoaded},
      {"second ICD file", kNoDeviceLoaded, kNoDeviceNothingLoaded},
      {"ICD names another library", kNoDeviceLoaded, kNoDeviceNothingLoaded},
      {"cache file damaged", kNoDeviceLoaded, kNoDeviceNothingLoaded},
      {"cache file cut short", kNoDeviceLoaded, kNoDeviceNothingLoaded},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.change);
    const std::string c = s.change;
    if (c == "ICD file touched") {
      const fs::path icd = root_ / "vendors" / "nirgends.icd";
      fs::last_write_time(icd, fs::last_write_time(icd) + std::chrono::seconds(5));
    } else if (c == "second ICD file") {
      write(root_ / "vendors" / "zweiter.icd", "libph-zweiter.so.1\n");
    } else if (c == "ICD names another library") {
      write(root_ / "vendors" / "zweiter.icd", "libph-dritter.so.1\n");
    } else if (c == "cache file damaged" || c == "cache file cut short") {
      const auto files = cache_files();
      ASSERT_FALSE(files.empty());
      for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c == "cache file damaged") text[text.size() / 2] ^= 1;
        else text.resize(text.size() - 3);
        write(f, text);
      }
    }
    EXPECT_EQ(child(), s.first);
    EXPECT_EQ(child(), s.second);
  }
  // One file per machine state; no temporary files are left behind.
  for (const fs::path& f : cache_files()) EXPECT_EQ(f.extension(), "") << f;
}

TEST_F(ProbeCacheRuns, SettingsOfTheLoaderAreOtherMachineStates) {
  ASSERT_EQ(child(), kNoDeviceLoaded);
  ASSERT_EQ(child(), kNoDeviceNothingLoaded);
  // The same drivers under another variable the loader or a driver reads: probed afresh, then remembered.
  EXPECT_EQ(child({"POCL_DEVICES=pthread"}), kNoDeviceLoaded);
  EXPECT_EQ(child({"POCL_DEVICES=pthread"}), kNoDeviceNothingLoaded);
  EXPECT_EQ(child(), kNoDeviceNothingLoaded);
}

TEST_F(ProbeCacheRuns, ProcessorDeviceStillFoundWhenAsked) {
  const fs::path pocl = "/etc/OpenCL/vendors/pocl.icd";
  if (!fs::exists(pocl)) GTEST_SKIP() << "no PoCL on this machine";
  fs::copy_file(pocl, root_ / "vendors" / "pocl.icd");
  // PoCL offers a processor device only: no device by default, and that answer is remembered...
  ASSERT_EQ(child(), kNoDeviceLoaded);
  ASSERT_EQ(child(), kNoDeviceNothingLoaded);
  // ...but it never hides the processor device from a run that admits it, and the device found there
  // leaves the remembered answer for runs without it alone.
  EXPECT_EQ(child({"PH_OPENCL_CPU=1", "POCL_MAX_PTHREAD_COUNT=2"}), kDevice);
  EXPECT_EQ(child(), kNoDeviceNothingLoaded);
}

TEST_F(ProbeCacheRuns, WithoutAUsableCacheFolderTheProbeRunsEveryTime) {
  // The cache folder's place is a file, and then a folder that cannot be written.
  write(root_ / "cache", "kein Ordner");
  EXPECT_EQ(child(), kNoDeviceLoaded);
  EXPECT_EQ(child(), kNoDeviceLoaded);
  if (geteuid() == 0) return;  // root writes anyway
  fs::remove(root_ / "cache");
  fs::create_directories(root_ / "cache");
  fs::permissions(root_ / "cache", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(child(), kNoDeviceLoaded);
  EXPECT_EQ(child(), kNoDeviceLoaded);
}

// A FIFO in place of the cache file, or of the name a writer once put its answer under before renaming it
// (the cache file, a dot, the process id, ".tmp"), is never waited on: the reader finds no answer, the
// writer puts its answer in place all the same. Each step runs on a thread of its own; one that still
// waits on a FIFO after its bound is let go by opening the FIFO's other end, and fails.
TEST(ProbeCacheFile, AFifoInTheCacheIsNeverWaitedOn) {
  const OwnFolder folder("ph-probe-fifo");
  const fs::path root = folder.path();
  ASSERT_FALSE(root.empty());
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const std::string saved_xdg = xdg ? xdg : "";
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  // A writer let go finds no reader: it must fail quietly rather than end this program.
  const auto saved_pipe = std::signal(SIGPIPE, SIG_IGN);

  const std::string key = phm::probe_key();
  const fs::path file = phm::probe_cache_file(key);
  fs::create_directories(file.parent_path());
  const fs::path old_temp = file.string() + "." + std::to_string(getpid()) + ".tmp";
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(old_temp.c_str(), 0600), 0);

  // Runs `step`; false when it was still under way after the bound (and was let go).
  const auto in_time = [&](const std::function<void()>& step) {
    std::packaged_task<void()> task(step);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    for (const fs::path& fifo : {file, old_temp}) {
      if (ended || !fs::is_fifo(fifo)) continue;
      const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
    runner.join();
    return ended;
  };
  bool known = true;
  EXPECT_TRUE(in_time([&] { known = phm::known_without_device(key); }));
  EXPECT_FALSE(known);
  EXPECT_TRUE(in_time([&] { phm::remember_probe(key, false); }));
  // Its answer in place of the FIFO (asked only then: a FIFO left there would be waited on again).
  EXPECT_TRUE(fs::is_regular_file(file) && phm::known_without_device(key));

  std::signal(SIGPIPE, saved_pipe);
  if (xdg) setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

TEST(ProbeKey, NamesWhatDecidesTheProbe) {
  const std::string before = phm::probe_key();
  EXPECT_EQ(phm::probe_key(), before);
  setenv("PH_OPENCL_CPU", "1", 1);
  const std::string with_cpu = phm::probe_key();
  unsetenv("PH_OPENCL_CPU");
  EXPECT_NE(with_cpu, before);
  EXPECT_NE(phm::probe_cache_file(with_cpu), phm::probe_cache_file(before));
  // Only absolute cache folders count.
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const std::string saved_home = home ? home : "", saved_xdg = xdg ? xdg : "";
  setenv("XDG_CACHE_HOME", "relativ", 1);
  setenv("HOME", "/heim", 1);
  EXPECT_EQ(phm::probe_cache_file(before).rfind("/heim/.cache/phasenhof/opencl-", 0), 0u);
  unsetenv("HOME");
  EXPECT_EQ(phm::probe_cache_file(before), "");
  if (home) setenv("HOME", saved_home.c_str(), 1);
  if (xdg) setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace ph
