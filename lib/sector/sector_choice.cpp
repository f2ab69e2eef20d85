/*
 * Settles how many bonds one pass joins and where a series runs. choose_path tries the device
 * first, then refuses if the setting insists on it, and only then tests the run's memory for the
 * processor.
 */
#include "sector/sector_choice.h"

#include <algorithm>
#include <stdexcept>

#include "core/settings.h"

namespace sektor_cpu {

int bonds_per_pass(int fallback) {
  if (!ph::env_present("PH_SEKTOR_K")) return fallback;
  const int64_t k = ph::env_int64("PH_SEKTOR_K", fallback);
  return k < 2 ? 1 : static_cast<int>(std::min<int64_t>(k, 6));
}

namespace {

constexpr double kGiB = 1073741824.0;

bool device_fits(int n, uint64_t dim, const DeviceLimits& d) {
  const double ws = static_cast<double>(d.working_set), max = static_cast<double>(d.max_buffer);
  // One GiB of the working set stays unused, so 6 GiB leave 5; the comparison keeps the difference
  // from going negative.
  const double usable = ws > kGiB ? ws - kGiB : 0.0;
  const double limit = std::min(usable, max);
  if (limit < 32) return false;
  if (16.0 * static_cast<double>(dim) > max) return false;
  // For 300,000,000 states of 20 bytes the sum is 6,335,544,320 bytes, which fits 6 GiB but not 5.
  return static_cast<double>(dim) * bytes_per_state(n) + 67108864.0 + static_cast<double>(kTableBudget) <= limit;
}

}  // namespace

Path choose_path(int n, uint64_t dim, ph::Device device_setting, uint64_t memory,
                 const std::function<std::optional<DeviceLimits>()>& device) {
  // One device thread per state, counted in 32 bits.
  if (device_setting != ph::Device::kCpu && dim >= 65536 && dim < (uint64_t{1} << 32)) {
    const std::optional<DeviceLimits> limits = device();
    if (limits && device_fits(n, dim, *limits)) return Path::device;
  }
  // Also reached when dim lies outside the device's range and the device was not asked.
  if (device_setting == ph::Device::kGpu) throw std::invalid_argument("GPU memory is busy");
  const double need = static_cast<double>(dim) * bytes_per_state(n) + 268435456.0 + static_cast<double>(kTableBudget);
  if (dim == 0 || need > 0.7 * static_cast<double>(memory))
    throw std::invalid_argument("Sector does not fit into memory");
  return Path::processor;
}

}  // namespace sektor_cpu
