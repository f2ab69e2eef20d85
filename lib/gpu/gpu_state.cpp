/*
 * Keeps the dense state vector in a device buffer and moves amplitudes between it and the host.
 * begin and grover_start call warm first, then fix the layout flags, size and bytes per amplitude
 * that later sums, lookups and host-side operations rely on. Device work goes through phm; steps
 * that touch amplitudes on the host call host() first, because it waits for queued work and
 * refreshes the contents pointer.
 */
#include "gpu/gpu_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/run_state.h"
#include "core/settings.h"
#include "gpu/double_float.h"

namespace ph {

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kBlock = 1024;

// "%.<digits>f" in any process locale.
std::string fixed(double v, int digits) {
  // to_chars writes no terminating zero, so the string is built from the range that ends at r.ptr.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

struct Pair {
  float hi, lo;
};

Pair split(double v) {
  Pair p;
  split_double(v, &p.hi, &p.lo);
  return p;
}

double join(float hi, float lo) { return static_cast<double>(hi) + static_cast<double>(lo); }

// Reads and writes amplitude i of a state in the given layout.
cplx load(const float* f, uint64_t i, bool real, bool single) {
  // An amplitude takes 1, 2, 2 or 4 floats. In the complex double-float layout amplitude 3 starts
  // at f[12], in the order re hi, re lo, im hi, im lo.
  if (real && single) return {f[i], 0.0};
  if (real) return {join(f[2 * i], f[2 * i + 1]), 0.0};
  if (single) return {f[2 * i], f[2 * i + 1]};
  return {join(f[4 * i], f[4 * i + 1]), join(f[4 * i + 2], f[4 * i + 3])};
}

// Must mirror load. The real layouts drop the imaginary part without notice, so the caller must
// only choose them for real states.
void store(float* f, uint64_t i, cplx a, bool real, bool single) {
  if (real && single) {
    f[i] = static_cast<float>(a.real());
  } else if (real) {
    const Pair p = split(a.real());
    f[2 * i] = p.hi;
    f[2 * i + 1] = p.lo;
  } else if (single) {
    f[2 * i] = static_cast<float>(a.real());
    f[2 * i + 1] = static_cast<float>(a.imag());
  } else {
    const Pair re = split(a.real()), im = split(a.imag());
    f[4 * i] = re.hi;
    f[4 * i + 1] = re.lo;
    f[4 * i + 2] = im.hi;
    f[4 * i + 3] = im.lo;
  }
}

// A plain function, so that warm can pass it to phm::start as the cancel query.
bool run_cancelled() { return cancel_flag.load(std::memory_order_relaxed) != 0; }

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

GpuState& gpu_state() {
  static GpuState state;
  return state;
}

uint64_t GpuState::usable_memory() {
  const uint64_t w = phm::working_set();
  // The early return also keeps the unsigned subtraction below from wrapping around.
  if (w <= kGiB) return 0;
  return std::min(phm::max_buffer(), w - kGiB);
}

void GpuState::warm(bool cancellable) {
  // A kept setting error takes precedence over a device that did not open, just as on the first
  // call.
  if (warmed) {
    if (!setting_error_.empty()) throw std::invalid_argument(setting_error_);
    if (metal_ok) return;
    throw std::runtime_error("GPU: OpenCL not available");
  }
  std::string reason;
  const bool opened = phm::start(reason, cancellable ? run_cancelled : nullptr);
  // Thrown before warmed is set, so the next warm calls phm::start again instead of repeating a
  // cancel as a lasting failure.
  if (!opened && reason == "Cancelled") throw std::runtime_error("Cancelled");
  warmed = 1;
  metal_ok = opened ? 1 : 0;

  // The fields' present values serve as defaults. B, T and L are held as 64-bit integers until
  // checked, so that narrowing cannot turn a bad value into a valid one.
  const int64_t b = env_int64("PH_GPU_B", B);
  const int64_t t = env_int64("PH_GPU_T", T);
  const int64_t l = env_int64("PH_GPU_L", L);
  if (env_present("PH_GPU_B")) B_given = 1;
  real_allowed = env_flag("PH_GPU_REAL", real_allowed != 0) ? 1 : 0;
  single_setting = env_flag("PH_GPU_SINGLE", single_setting != 0) ? 1 : 0;
  // A negative value wraps to a large unsigned one (-1 becomes 4294967295), so the single test reg
  // >= 5 below rejects it too.
  const uint32_t reg = static_cast<uint32_t>(env_int64("PH_GPU_REG", reg_df));
  fuse1 = static_cast<uint32_t>(env_int64("PH_GPU_FUSE1", fuse1));
  profile = env_present("PH_GPU_PROFILE") ? 1 : 0;
  // Out-of-range values never reach a field: the error is kept and repeated by every later warm.
  if (b < 8 || b > 13 || t < 32 || t > 1024 || l < 2 || l > 5) setting_error_ = "Invalid GPU block setting";
  else if (reg >= 5) setting_error_ = "Invalid PH_GPU_REG";
  if (!setting_error_.empty()) throw std::invalid_argument(setting_error_);
  B = static_cast<uint32_t>(b);
  T = static_cast<int32_t>(t);
  L = static_cast<int32_t>(l);
  reg_df = reg_rf = reg;

  if (!metal_ok) throw std::runtime_error("GPU: " + (reason.empty() ? std::string("OpenCL not available") : reason));
  if (profile) {
    const std::string line = std::string("PROFILE OpenCL: ") + phm::device_name() + ", größter Puffer " +
                             fixed(static_cast<double>(phm::max_buffer()) / kGiB, 1) + " GiB, Arbeitsbereich " +
                             fixed(static_cast<double>(phm::working_set()) / kGiB, 1) + " GiB\n";
    std::fputs(line.c_str(), stderr);
  }
}

// A precision in the header outranks PH_GPU_SINGLE, which counts only for kUnset. With both flags
// true and kSingle asked, a state takes 4 bytes per amplitude, or 8 if PH_GPU_REAL forbids real
// layouts.
uint64_t GpuState::layout_bytes(bool real_ok, bool single_ok, Precision asked) const {
  const bool r = real_ok && real_allowed;
  const bool s = single_ok && (asked == Precision::kSingle || (asked == Precision::kUnset && single_setting));
  return r ? (s ? 4 : 8) : (s ? 8 : 16);
}

bool GpuState::fits(int width, bool real_ok, bool single_ok, Precision precision) {
  try {
    warm();
  } catch (const std::exception&) {
    poll_cancel();  // a cancel during the device's opening ends the run
    return false;
  }
  // Bounds the shift below: at most 16 << 40 = 2^44 bytes, which cannot overflow.
  if (width < 0 || width > 40) return false;
  return (layout_bytes(real_ok, single_ok, precision) << width) <= usable_memory();
}

void* GpuState::host() {
  phm::sync();
  contents = phm::state(size * bytes_per_amp);
  return contents;
}

void GpuState::clear(uint64_t bytes) {
  // The slice about to be queued counts as well: a setting of 3 lets two others remain in flight,
  // and anything below 1 acts like 1.
  const int queued = std::max(first_use().gpu_unterwegs, 1) - 1;
  for (uint64_t from = 0; from < bytes; from += kClearSlice) {
    phm::drossel(queued);
    poll_cancel();
    // The last slice may be shorter: 40 MiB are cleared as 16, 16 and 8 MiB.
    phm::zero(std::min(kClearSlice, bytes - from), from);
    phm::flush();
  }
}

void GpuState::begin(int width, const Sparse& start, bool real_ok, bool single_ok, Precision precision) {
  warm();
  // The smallest accepted width is 11, which gives 2048 amplitudes or two blocks for sums.
  if (width <= 10) throw std::invalid_argument("GPU state smaller than a page");
  const uint64_t bytes = layout_bytes(real_ok, single_ok, precision);
  // The width is tested before the shift. Both checks come before the fields are assigned, so a
  // refused begin leaves the description of the previous state intact.
  if (width > 40 || (bytes << width) > usable_memory())
    throw std::invalid_argument("State too large for the graphics memory");
  n = width;
  size = uint64_t{1} << width;
  work_done = 0;
  real = (real_ok && real_allowed) ? 1 : 0;
  // Eight bytes are ambiguous, real double-float or complex single, so the real flag must be set
  // first to tell them apart.
  single = (bytes == 4 || (bytes == 8 && !real)) ? 1 : 0;
  bytes_per_amp = bytes;

  const auto t0 = std::chrono::steady_clock::now();
  contents = phm::state(size * bytes_per_amp);
  clear(size * bytes_per_amp);
  // Waits for the clearing to finish; a slice still queued could otherwise wipe the amplitudes
  // written next.
  host();
  float* f = static_cast<float*>(contents);
  if (start.amplitudes.empty()) {
    store(f, 0, cplx(1.0, 0.0), real, single);
  } else {
    // Entries whose index lies outside the state are skipped silently.
    for (const auto& [index, amp] : start.amplitudes)
      if (index < size) store(f, index, amp, real, single);
  }
  if (profile) {
    const std::string line = "PROFILE begin " + fixed(ms_since(t0), 1) + " ms (" +
                             fixed(static_cast<double>(size * bytes_per_amp) / (1 << 20), 0) + " MiB, " +
                             (real ? "reell" : "komplex") + ", " + (single ? "einfach" : "Doppel-Float") + ")\n";
    std::fputs(line.c_str(), stderr);
  }
}

std::vector<double> GpuState::sums(int what, uint64_t mask) {
  const uint64_t blocks = size / kBlock;
  std::vector<double> out;
  if (blocks == 0) return out;
  const char* kernel = real ? (single ? "ph_sums_sr" : "ph_sums_rf") : (single ? "ph_sums_sc" : "ph_sums_df");
  std::vector<float> pairs(2 * blocks);
  phm::sums(kernel, blocks, static_cast<uint32_t>(what), mask, pairs.data());
  out.resize(blocks);
  // Each block's sum arrives as a float pair and is joined in double precision.
  for (uint64_t k = 0; k < blocks; ++k) out[k] = join(pairs[2 * k], pairs[2 * k + 1]);
  return out;
}

// Walks each block's running probability sum until it exceeds the target. Targets are relative to
// the start of their block, and the shorter of the two lists decides how many lookups are made.
std::vector<std::pair<uint64_t, double>> GpuState::locate(const std::vector<uint64_t>& blocks,
                                                          const std::vector<double>& targets) {
  host();
  const float* f = static_cast<const float*>(contents);
  std::vector<std::pair<uint64_t, double>> found;
  const size_t count = std::min(blocks.size(), targets.size());
  found.reserve(count);
  for (size_t q = 0; q < count; ++q) {
    const uint64_t first = blocks[q] * kBlock;
    if (blocks[q] >= size / kBlock) throw std::invalid_argument("Sampled an impossible answer");
    const double target = targets[q];
    double sum = 0;
    std::pair<uint64_t, double> last{first, 0.0};
    std::pair<uint64_t, double> hit{first + kBlock - 1, 0.0};
    for (uint64_t j = 0; j < kBlock; ++j) {
      const cplx a = load(f, first + j, real, single);
      const double p = a.real() * a.real() + a.imag() * a.imag();
      // Amplitudes of probability zero are never chosen while the block holds a non-zero one. If
      // the block ends in zeros, the last non-zero entry is taken; an all-zero block yields its
      // first index.
      if (!(p > 0)) {
        sum += p;
        if (j == kBlock - 1) hit = last;
        continue;
      }
      sum += p;
      // The comparison is strict: with probabilities 0.36 and 0.64, target 0.35 picks the first,
      // 0.37 the second, and target 0 the first non-zero one.
      if (target < sum || j == kBlock - 1) {
        hit = {first + j, p};
        break;
      }
      last = {first + j, p};
    }
    found.push_back(hit);
  }
  return found;
}

void GpuState::dynamic_op(const Op& op, std::vector<int>&, std::mt19937_64&) {
  if (op.kind != kMark && op.kind != kDiffuse) throw std::invalid_argument("Unsupported GPU operation");
  host();
  float* f = static_cast<float*>(contents);
  if (op.kind == kMark) {
    if (op.marked >= size) throw std::invalid_argument("Unsupported GPU operation");
    store(f, op.marked, -load(f, op.marked, real, single), real, single);
    return;
  }
  double sr = 0, si = 0;
  for (uint64_t i = 0; i < size; ++i) {
    const cplx a = load(f, i, real, single);
    sr += a.real();
    si += a.imag();
  }
  // Each amplitude a becomes 2 * mean - a. The mean must be complete before the first store: 1, 1,
  // 1, -1 has mean 0.5 and becomes 0, 0, 0, 2.
  const cplx twice_mean(2.0 * sr / static_cast<double>(size), 2.0 * si / static_cast<double>(size));
  for (uint64_t i = 0; i < size; ++i) store(f, i, twice_mean - load(f, i, real, single), real, single);
}

// Always uses real double-float, whatever the layout settings say. The buffer keeps its old
// contents, so the first grover_pass needs init.
void GpuState::grover_start(int width) {
  warm();
  n = width;
  real = 1;
  single = 0;
  bytes_per_amp = 8;
  // Yields 0 where the shift would be undefined or leave the accepted range by far; such widths
  // are refused just below.
  size = width >= 0 && width < 63 ? uint64_t{1} << width : 0;
  work_done = 0;
  if (width <= 11 || width > 40 || (uint64_t{8} << width) > usable_memory())
    throw std::invalid_argument("State too large for the graphics memory");
  contents = phm::state(8 * size);
}

// The coefficients travel as hi, lo pairs in round order, so round r reads entries 2r and 2r + 1.
void GpuState::grover_pass(uint64_t target, const std::vector<double>& coefficients, bool init, double h) {
  std::vector<float> table(2 * coefficients.size());
  for (size_t r = 0; r < coefficients.size(); ++r) {
    const Pair p = split(coefficients[r]);
    table[2 * r] = p.hi;
    table[2 * r + 1] = p.lo;
  }
  const Pair hp = split(h);
  phm::grover(target, size, static_cast<uint32_t>(coefficients.size()), init, hp.hi, hp.lo, table.data());
}

}  // namespace ph
