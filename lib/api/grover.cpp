#include "api/grover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <stdexcept>
#include <vector>

#include "core/amps.h"
#include "core/isa.h"
#include "core/lanes.h"
#include "core/random.h"
#include "core/result_line.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/workers.h"
#include "gpu/gpu_state.h"
#include "numtext/numtext.h"

namespace ph {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMaxRounds = 200000;
constexpr uint64_t kPassRounds = 256;
constexpr int kCpuMaxQubits = 28;
constexpr int kCardMinQubits = 16;
constexpr uint64_t kSampleBlock = 1024;
constexpr double kCheckTolerance = 1e-9;

constexpr int kReleaseAbove = 25;  // device states wider than this are freed after the run
[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Graphics memory a Grover state may take: min(largest buffer, working set - 1 GiB), 0 without a device.
uint64_t card_memory() {
  try {
    gpu_state().warm();
    return GpuState::usable_memory();
  } catch (const std::exception&) {
    poll_cancel();  // a cancel during the device's opening ends the run
    return 0;
  }
}

// ---- Sweep kernels -------------------------------------------------------------------------------------
// All amplitudes other than the target take the same rounds, x = c_j - x for j in order; the loops keep
// R vectors of the state in registers across all rounds of a pass, so a pass reads and writes the state
// once and the rounds run at the processor's add throughput.
//
// The sum of a range is taken in eight lanes (amplitude k of the range goes to lane k mod 8, each lane
// added in index order, the lanes then added in lane order) whatever the vector width, so every
// instruction set gives the same bits and the answer does not depend on the processor.

using V2 = simd::Lanes<2>::V;
using V4 = simd::Lanes<4>::V;
using V8 = simd::Lanes<8>::V;

constexpr int kSumLanes = 8;

// Applies the rounds to one block of R vectors at p, held in registers across all rounds, and stores them.
template <class V, int R>
[[gnu::always_inline]] inline void sweep_block(double* p, const double* c, int rounds, bool fresh, double h,
                                               V (&r)[R]) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  for (int k = 0; k < R; ++k) {
    if (fresh) r[k] = V{} + h;
    else std::memcpy(&r[k], p + k * kLanes, sizeof(V));
  }
  for (int j = 0; j < rounds; ++j) {
    const double cj = c[j];
    for (int k = 0; k < R; ++k) r[k] = cj - r[k];
  }
  for (int k = 0; k < R; ++k) std::memcpy(p + k * kLanes, &r[k], sizeof(V));
}

// Applies the rounds to `count` amplitudes at x (every one starting at h when `fresh`) and returns their
// sum in the eight-lane order.
template <class V, int R>
[[gnu::always_inline]] inline double sweep_body(double* x, uint64_t count, const double* c, int rounds, bool fresh,
                                                double h) {
  constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));
  constexpr int kAcc = kSumLanes / kLanes;  // vectors that make up the eight lanes
  static_assert(R % kAcc == 0, "a block must hold whole groups of eight lanes");
  constexpr uint64_t kBlock = static_cast<uint64_t>(R) * kLanes;
  V acc[kAcc] = {};
  V r[R];
  uint64_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    sweep_block<V, R>(x + i, c, rounds, fresh, h, r);
    for (int k = 0; k < R; ++k) acc[k % kAcc] += r[k];
  }
  if (i < count) {
    // The tail runs through the same block code in a padded copy; the padding is cleared before it is
    // summed, and adding zeros leaves every lane as it was.
    alignas(64) double tail[kBlock] = {};
    const uint64_t left = count - i;
    std::memcpy(tail, x + i, left * sizeof(double));
    sweep_block<V, R>(tail, c, rounds, fresh, h, r);
    std::memcpy(x + i, tail, left * sizeof(double));
    std::fill(tail + left, tail + kBlock, 0.0);
    for (int k = 0; k < R; ++k) {
      std::memcpy(&r[k], tail + k * kLanes, sizeof(V));
      acc[k % kAcc] += r[k];
    }
  }
  double sum = 0;
  for (int a = 0; a < kAcc; ++a)
    for (int l = 0; l < kLanes; ++l) sum += acc[a][l];
  return sum;
}

using SweepFn = double (*)(double*, uint64_t, const double*, int, bool, double);

double sweep_plain(double* x, uint64_t count, const double* c, int rounds, bool fresh, double h) {
  return sweep_body<V2, 12>(x, count, c, rounds, fresh, h);
}

#if defined(__x86_64__)
PH_TARGET_AVX2 double sweep_avx2(double* x, uint64_t count, const double* c, int rounds, bool fresh, double h) {
  return sweep_body<V4, 12>(x, count, c, rounds, fresh, h);
}

PH_TARGET_AVX512 double sweep_avx512(double* x, uint64_t count, const double* c, int rounds, bool fresh, double h) {
  return sweep_body<V8, 12>(x, count, c, rounds, fresh, h);
}
#endif

SweepFn sweep_for(Isa isa) {
  return for_isa<SweepFn>(isa, sweep_plain, PH_X86_ONLY(sweep_avx2), PH_X86_ONLY(sweep_avx512));
}

// ---- The processor state -------------------------------------------------------------------------------

// The state is N doubles stored in an amplitude buffer of N/2 complex numbers (N >= 4): the buffer pool's
// mapped, huge-page-backed memory, its memory check, and reuse of the buffer by the next run.
double* doubles(Amps& buffer) { return reinterpret_cast<double*>(buffer.data); }

// Result slots of a per-part reduction: one per part, at least 64.
std::vector<double> slots(int threads) { return std::vector<double>(static_cast<size_t>(std::max(threads, 64)), 0.0); }

// One pass of rounds over the whole state; returns the sum of all amplitudes afterwards (per-part sums
// added in part order).
double pass(double* x, uint64_t size, uint64_t target, const std::vector<double>& c, bool fresh, double h,
            int threads, SweepFn sweep) {
  std::vector<double> sums = slots(threads);
  const int rounds = static_cast<int>(c.size());
  chunks(size, run_threads, [&](int part, unsigned long long begin, unsigned long long end) {
    double s = 0;
    if (target >= begin && target < end) {
      s += sweep(x + begin, target - begin, c.data(), rounds, fresh, h);
      double t = fresh ? h : x[target];
      for (int j = 0; j < rounds; ++j) t = c[static_cast<size_t>(j)] + t;
      x[target] = t;
      s += t;
      s += sweep(x + target + 1, end - target - 1, c.data(), rounds, fresh, h);
    } else {
      s = sweep(x + begin, end - begin, c.data(), rounds, fresh, h);
    }
    sums[static_cast<size_t>(part)] = s;
  });
  double total = 0;
  for (double s : sums) total += s;
  return total;
}

struct CheckValues {
  double norm = 0;
  double max_error = 0;
};

// NaN-propagating maximum: a NaN deviation must fail the check, not vanish in a comparison.
inline double worse(double a, double b) { return std::isnan(a) || b <= a ? a : b; }

// Eight lanes of the check (four pairs, the processor's narrowest vectors): compensated sums of squares
// (the running sum plus the rounding error of every addition, exact by the two-sum rule) and the largest
// deviation, which keeps a NaN so that it fails.
struct CheckLanes {
  static constexpr int kPairs = kSumLanes / 2;
  V2 sum[kPairs] = {};
  V2 corr[kPairs] = {};
  V2 err[kPairs] = {};

  [[gnu::always_inline]] void add_pair(int q, const double* x, double expect) {
    V2 a;
    std::memcpy(&a, x, sizeof a);
    const V2 v = a * a;
    const V2 t = sum[q] + v;
    const V2 bp = t - sum[q];
    corr[q] += (sum[q] - (t - bp)) + (v - bp);
    sum[q] = t;
    V2 d = a - expect;
    d = d < 0 ? -d : d;
    err[q] = ((err[q] != err[q]) | (d <= err[q])) ? err[q] : d;
  }

  // Lane l is element l % 2 of pair l / 2.
  void add(int l, double a, double expect) {
    const int q = l / 2, k = l % 2;
    const double s = sum[q][k];
    const double v = a * a;
    const double t = s + v;
    const double bp = t - s;
    corr[q][k] += (s - (t - bp)) + (v - bp);
    sum[q][k] = t;
    err[q][k] = worse(err[q][k], std::fabs(a - expect));
  }

  // Amplitudes [b, e) of x, all expected at `expect`; amplitude k of the range goes to lane k mod 8.
  void range(const double* x, uint64_t b, uint64_t e, double expect) {
    uint64_t i = b;
    for (; i + kSumLanes <= e; i += kSumLanes)
      for (int q = 0; q < kPairs; ++q) add_pair(q, x + i + 2 * q, expect);
    for (int l = 0; i < e; ++i, ++l) add(l, x[i], expect);
  }

  double lane(const V2 (&v)[kPairs], int l) const { return v[l / 2][l % 2]; }

  // The part's norm and largest deviation, its lanes added in order.
  void store(double& norm, double& error) const {
    double s = 0, c = 0, e = 0;
    for (int l = 0; l < kSumLanes; ++l) {
      s += lane(sum, l);
      c += lane(corr, l);
      e = worse(e, lane(err, l));
    }
    norm = s + c;
    error = e;
  }
};

// Per-part results combined in part order.
CheckValues combine_parts(const std::vector<double>& norms, const std::vector<double>& errors) {
  CheckValues v;
  for (size_t p = 0; p < norms.size(); ++p) {
    v.norm += norms[p];
    v.max_error = worse(v.max_error, errors[p]);
  }
  return v;
}

// Norm (compensated sum of squares) and largest deviation from the expected amplitudes; per-part results
// are combined in part order.
CheckValues check_state(const double* x, uint64_t size, uint64_t target, double expect_target, double expect_other,
                        int threads) {
  std::vector<double> norms = slots(threads);
  std::vector<double> errors = slots(threads);
  chunks(size, run_threads, [&](int part, unsigned long long begin, unsigned long long end) {
    CheckLanes lanes;
    if (target >= begin && target < end) {
      lanes.range(x, begin, target, expect_other);
      lanes.add(0, x[target], expect_target);
      lanes.range(x, target + 1, end, expect_other);
    } else {
      lanes.range(x, begin, end, expect_other);
    }
    lanes.store(norms[static_cast<size_t>(part)], errors[static_cast<size_t>(part)]);
  });
  return combine_parts(norms, errors);
}

// Amplitude readers of the two states: doubles on the processor, (hi, lo) float pairs on the card.
struct CpuAmps {
  const double* x;
  double operator[](uint64_t i) const { return x[i]; }
};
struct CardAmps {
  const float* f;
  double operator[](uint64_t i) const {
    return static_cast<double>(f[2 * i]) + static_cast<double>(f[2 * i + 1]);
  }
};

// Sum of squares of amplitudes [first, first + count) in eight lanes (k mod 8), the lanes added in order.
template <class Amps>
double squares(const Amps& x, uint64_t first, uint64_t count) {
  double acc[kSumLanes] = {};
  uint64_t k = 0;
  for (; k + kSumLanes <= count; k += kSumLanes)
    for (int l = 0; l < kSumLanes; ++l) {
      const double a = x[first + k + l];
      acc[l] += a * a;
    }
  for (int l = 0; k < count; ++k, ++l) {
    const double a = x[first + k];
    acc[l] += a * a;
  }
  double s = 0;
  for (int l = 0; l < kSumLanes; ++l) s += acc[l];
  return s;
}

// Norm and largest deviation of the card's state, in the processor check's eight-lane order.
CheckValues check_card(const float* f, uint64_t size, uint64_t target, double expect_target, double expect_other,
                       int threads) {
  std::vector<double> norms = slots(threads);
  std::vector<double> errors = slots(threads);
  const CardAmps x{f};
  chunks(size, run_threads, [&](int part, unsigned long long begin, unsigned long long end) {
    CheckLanes lanes;
    const bool holds_target = target >= begin && target < end;
    for (uint64_t i = begin; i < end; ++i) {
      const int lane = !holds_target || i < target ? static_cast<int>((i - begin) % kSumLanes)
                       : i == target ? 0
                                     : static_cast<int>((i - target - 1) % kSumLanes);
      lanes.add(lane, x[i], i == target ? expect_target : expect_other);
    }
    lanes.store(norms[static_cast<size_t>(part)], errors[static_cast<size_t>(part)]);
  });
  return combine_parts(norms, errors);
}

// Draws the shots: a block by its cumulative probability, then the amplitude inside the block.
template <class Amps>
std::map<uint64_t, uint64_t> draw_shots(const Amps& x, uint64_t size, int shots, Rng& rng) {
  const uint64_t block = std::min(size, kSampleBlock);
  const uint64_t blocks = size / block;
  std::vector<double> prob(blocks);
  chunks(blocks, run_threads, [&](int, unsigned long long begin, unsigned long long end) {
    for (uint64_t b = begin; b < end; ++b) prob[b] = squares(x, b * block, block);
  });
  std::vector<double> cumulative(blocks + 1, 0.0);
  for (uint64_t b = 0; b < blocks; ++b) cumulative[b + 1] = cumulative[b] + prob[b];
  const double total = cumulative[blocks];

  std::map<uint64_t, uint64_t> counts;
  for (int s = 0; s < shots; ++s) {
    if (s % 4096 == 0) poll_cancel();
    double r = total * uniform(rng);
    // First block whose upper cumulative sum exceeds r, at most the last block.
    const auto upper = std::upper_bound(cumulative.begin() + 1, cumulative.end(), r);
    const uint64_t b = std::min<uint64_t>(static_cast<uint64_t>(upper - (cumulative.begin() + 1)), blocks - 1);
    r -= cumulative[b];
    const uint64_t first = b * block;
    uint64_t chosen = first;  // the fallback: the last positive amplitude passed, else the block's first
    for (uint64_t i = first; i < first + block; ++i) {
      const double p = x[i] * x[i];
      if (!(p > 0)) continue;
      chosen = i;
      if (r < p) break;
      r -= p;
    }
    ++counts[chosen];
  }
  return counts;
}

}  // namespace

std::string run_grover(const ProgramHeader& header, int threads, Clock::time_point start) {
  const int n = header.qubits;
  const uint64_t target = header.grover_target;
  const uint64_t rounds = header.grover_rounds;
  if (n < 2 || n > 34 || target >= (uint64_t{1} << n) || rounds < 1 || rounds > kMaxRounds)
    refuse("Invalid grover arguments");

  const uint64_t size = uint64_t{1} << n;
  const double amplitude_count = static_cast<double>(size);
  const double h = 1.0 / std::sqrt(amplitude_count);
  Rng rng(header.seed);
  const Clock::time_point simulate_start = Clock::now();

  // Device choice: the card is asked from 16 qubits on unless the header says device=cpu.
  bool card = false;
  if (n >= kCardMinQubits && header.device != Device::kCpu) card = (uint64_t{8} << n) <= card_memory();
  if (!card && header.device == Device::kGpu) refuse("GPU memory is busy");
  if (!card && n > kCpuMaxQubits) refuse("Grover on the processor is limited to 28 qubits");
  GpuState& gs = gpu_state();
  Amps buffer;
  double* x = nullptr;
  if (card) {
    gs.grover_start(n);
  } else {
    buffer = take(size / 2, false);
    x = doubles(buffer);
  }

  run_threads = threads;
  progress_total.store(rounds);
  progress_done.store(0);
  const SweepFn sweep = sweep_for(active_isa());
  double sum = h * amplitude_count;
  double t = h;
  std::vector<double> c;
  c.reserve(kPassRounds);
  for (uint64_t done = 0; done < rounds;) {
    poll_cancel();
    const uint64_t m = std::min(rounds - done, kPassRounds);
    c.clear();
    for (uint64_t j = 0; j < m; ++j) {
      sum -= 2 * t;
      const double mean = sum / amplitude_count;
      c.push_back(2 * mean);
      t += 2 * mean;
    }
    if (card) {
      gs.grover_pass(target, c, done == 0, h);
      phm::sync();
      sum = 0;
      for (double part : gs.sums(2, 0)) sum += part;
      t = CardAmps{static_cast<const float*>(gs.host())}[target];
    } else {
      sum = pass(x, size, target, c, done == 0, h, threads, sweep);
      t = x[target];
    }
    done += m;
    progress_done.store(done);
  }

  poll_cancel();
  const Clock::time_point simulate_end = Clock::now();
  const Clock::time_point sample_start = Clock::now();
  const double theta = std::asin(h);
  const double angle = (2.0 * static_cast<double>(rounds) + 1.0) * theta;
  const double expect_target = std::sin(angle);
  const double expect_other = std::cos(angle) / std::sqrt(amplitude_count - 1.0);
  const float* card_state = card ? static_cast<const float*>(gs.host()) : nullptr;
  const CheckValues check = card ? check_card(card_state, size, target, expect_target, expect_other, threads)
                                 : check_state(x, size, target, expect_target, expect_other, threads);
  if (!(std::fabs(check.norm - 1.0) < kCheckTolerance && check.max_error < kCheckTolerance))
    refuse("Grover state check failed");
  poll_cancel();

  const std::map<uint64_t, uint64_t> counts = card ? draw_shots(CardAmps{card_state}, size, header.shots, rng)
                                                   : draw_shots(CpuAmps{x}, size, header.shots, rng);
  const Clock::time_point sample_end = Clock::now();
  const double s1 = seconds(simulate_start, simulate_end);
  const double s2 = seconds(sample_start, sample_end);

  ResultLine line(n, 512 + counts.size() * (static_cast<size_t>(n) + 12));
  std::string& out = line.text();
  line.word("precision", card ? "double-float" : "double");
  line.word("device", card ? "GPU" : "CPU");
  line.integer("threads", threads);
  line.word("output", "samples");
  line.word("method", "statevector");
  line.word("representation", "real");
  line.key("grover");
  out += "{\"target\":";
  append_uint(out, target);
  out += ",\"rounds\":";
  append_uint(out, rounds);
  out += ",\"rounds_per_pass\":256}";
  line.real("simulate_seconds", s1);
  line.real("sample_seconds", s2);
  line.real("compute_seconds", s1 + s2);
  line.integer("shots", header.shots);
  line.key("check");
  out += "{\"norm\":";
  append_g17(out, check.norm);
  out += ",\"target_probability\":";
  append_g17(out, expect_target * expect_target);
  out += ",\"max_amplitude_error\":";
  append_g17(out, check.max_error);
  out += ",\"passed\":true}";
  line.key("counts");
  out += '{';
  bool first = true;
  for (const auto& [outcome, count] : counts) {
    if (!first) out += ',';
    first = false;
    out += '"';
    for (int q = n - 1; q >= 0; --q) out += ((outcome >> q) & 1) ? '1' : '0';
    out += "\":";
    append_uint(out, count);
  }
  out += '}';
  std::string answer = line.finish(start);
  if (card) {
    if (n > kReleaseAbove && !env_present("PH_GPU_KEEP")) {
      phm::release_state();
      gs.contents = nullptr;
    }
  } else {
    give(std::move(buffer));
  }
  return answer;
}

}  // namespace ph
