// The bonds-per-pass setting and the choice between the graphics card and the processor.
#include "sector/sector_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sektor_cpu {
namespace {

TEST(SectorChoice, BondsPerPassFromTheEnvironment) {
  unsetenv("PH_SEKTOR_K");
  EXPECT_EQ(bonds_per_pass(3), 3);
  EXPECT_EQ(bonds_per_pass(2), 2);
  struct Case {
    const char* text;
    int K;
  } cases[] = {{"0", 1}, {"1", 1}, {"-5", 1}, {"abc", 1}, {"2", 2}, {"4", 4}, {"6", 6}, {"9", 6}, {"5x", 5}};
  for (const Case& c : cases) {
    setenv("PH_SEKTOR_K", c.text, 1);
    EXPECT_EQ(bonds_per_pass(3), c.K) << c.text;
  }
  unsetenv("PH_SEKTOR_K");
}

constexpr uint64_t GiB = 1ULL << 30;

// Path for a sector with a fake device (nullopt: none), or the error text.
std::string choose(int n, uint64_t dim, int setting, std::optional<DeviceLimits> device, bool* asked = nullptr,
                   uint64_t physical = 16 * GiB) {
  try {
    const Path p = choose_path(n, dim, static_cast<ph::Device>(setting), physical, [&] {
      if (asked) *asked = true;
      return device;
    });
    return p == Path::device ? "device" : "processor";
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
}

TEST(SectorChoice, DeviceWhenItFitsElseProcessor) {
  const DeviceLimits big{16 * GiB, 8 * GiB};
  const uint64_t four_g = 1ULL << 32;
  struct Case {
    int n;
    uint64_t dim;
    int setting;  // 0 auto, 1 cpu, 2 gpu
    std::optional<DeviceLimits> device;
    std::string path;
  } cases[] = {
      {20, 65536, 0, big, "device"},
      {20, 65535, 0, big, "processor"},
      {20, 65535, 2, big, "GPU memory is busy"},
      {20, 184756, 1, big, "processor"},
      {20, 184756, 2, std::nullopt, "GPU memory is busy"},
      {20, 184756, 0, std::nullopt, "processor"},
      // Working set of 1 GiB or less leaves nothing usable.
      {20, 184756, 2, DeviceLimits{GiB, 8 * GiB}, "GPU memory is busy"},
      // 16 bytes per state must fit one buffer.
      {30, 300000000, 0, DeviceLimits{64 * GiB, 4 * GiB}, "processor"},
      {30, 150000000, 0, DeviceLimits{64 * GiB, 4 * GiB}, "device"},
      // dim x 20 + 64 MiB + tables within min(working set - 1 GiB, largest buffer).
      {30, 300000000, 0, DeviceLimits{7 * GiB, 8 * GiB}, "device"},
      {30, 300000000, 0, DeviceLimits{6 * GiB, 8 * GiB}, "processor"},
      // 2^32 states or more: one thread per state does not fit the device's 32-bit count.
      {60, four_g, 2, DeviceLimits{1024 * GiB, 1024 * GiB}, "GPU memory is busy"},
      {60, four_g - 1, 2, DeviceLimits{1024 * GiB, 1024 * GiB}, "device"},
      // The processor: 24 (beyond 32 sites) or 20 bytes per state + 256 MiB + tables within 0.7 x memory.
      {60, 118264581564861424ULL, 0, std::nullopt, "Sector does not fit into memory"},
      {40, 500000000, 1, std::nullopt, "Sector does not fit into memory"},
      {32, 400000000, 1, std::nullopt, "processor"},
      {20, 0, 1, std::nullopt, "Sector does not fit into memory"},
  };
  for (const Case& c : cases) EXPECT_EQ(choose(c.n, c.dim, c.setting, c.device), c.path) << c.n << " " << c.dim;
}

TEST(SectorChoice, DeviceIsAskedOnlyForSectorsItCouldTake) {
  const DeviceLimits big{16 * GiB, 8 * GiB};
  for (const auto& [dim, setting, asked] :
       {std::tuple<uint64_t, int, bool>{65536, 0, true}, {65536, 1, false}, {65535, 2, false}, {1ULL << 32, 0, false}}) {
    bool was = false;
    choose(60, dim, setting, big, &was);
    EXPECT_EQ(was, asked) << dim << " " << setting;
  }
}

}  // namespace
}  // namespace sektor_cpu
