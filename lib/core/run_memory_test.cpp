// The memory a run may use under control-group and process limits.
#include "core/run_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(RunMemory, ControlGroupLimits) {
  const std::string v1 = std::string(PH_TESTDATA) + "/cgroup/v1", v2 = std::string(PH_TESTDATA) + "/cgroup/v2";
  struct Case {
    const char* membership;
    const std::string& root;
    uint64_t limit;
  } const cases[] = {
      // Version 2: the group's own "max" gives way to the limit of the group above it.
      {"0::/dienst/lauf\n", v2, 2 * kGiB},
      {"0::/\n", v2, UINT64_MAX},
      {"0::/anderswo\n", v2, UINT64_MAX},
      // Version 1: the memory controller's line, among others; the nearer, smaller limit counts, and the
      // root's huge page-rounded value never wins over physical memory later.
      {"4:memory:/dienst/lauf\n3:cpuset:/\n0::/\n", v1, kGiB},
      {"4:cpuacct,memory:/dienst\n", v1, 4 * kGiB},
      {"4:memory:/\n", v1, 9223372036854771712ULL},
      {"4:cpu:/dienst/lauf\n", v1, UINT64_MAX},
      {"kaputt\n\n", v1, UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ph::cgroup_memory_limit(c.membership, c.root), c.limit) << c.membership;
}

TEST(RunMemory, FreeMemoryOfTheMachine) {
  struct Case {
    const char* meminfo;
    uint64_t bytes;
  } const cases[] = {
      {"MemTotal:       24000000 kB\nMemFree:         1000000 kB\nMemAvailable:   16000000 kB\n", 16000000ULL * 1024},
      {"MemAvailable:\t12 kB\n", 12 * 1024},
      {"MemAvailable:          0 kB\n", 0},
      // Older kernels have no such line; a broken or absurd one counts as unknown, never as a small number.
      {"MemTotal:       24000000 kB\nMemFree:         1000000 kB\n", UINT64_MAX},
      {"MemAvailable:   kaputt kB\n", UINT64_MAX},
      {"MemAvailable:   -5 kB\n", UINT64_MAX},
      {"MemAvailable:   12 MB\n", UINT64_MAX},
      {"MemAvailable:   99999999999999999999 kB\n", UINT64_MAX},
      {"XMemAvailable:   12 kB\n", UINT64_MAX},
      {"", UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ph::meminfo_available(c.meminfo), c.bytes) << c.meminfo;
  // On this machine the free memory is known and bounds what a run may use.
  const uint64_t now = ph::run_memory_available();
  EXPECT_LE(now, ph::run_memory());
  EXPECT_GT(now, 0u);
}

// Bytes the process maps now as a limit counts them: the whole address space, or its data part.
uint64_t mapped_now(int resource) {
  std::ifstream in("/proc/self/statm");
  uint64_t pages[6] = {};
  for (uint64_t& p : pages) in >> p;
  return (resource == RLIMIT_AS ? pages[0] : pages[5]) * 4096;
}

// A process limit counts like a smaller machine: what is left under it, not the physical memory. Each
// case lowers the limit in a child process of its own.
TEST(RunMemoryDeathTest, ProcessLimits) {
  ASSERT_GT(ph::run_memory(), kGiB);
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    EXPECT_EXIT(
        {
          rlimit r{};
          r.rlim_cur = r.rlim_max = mapped_now(resource) + 2 * kGiB;
          if (setrlimit(resource, &r) != 0) std::exit(2);
          const uint64_t room = ph::run_memory();
          std::exit(room <= 2 * kGiB && room >= kGiB ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << resource;
  }
}

}  // namespace
