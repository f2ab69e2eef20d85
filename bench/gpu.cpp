// The OpenCL device (PoCL's processor device here, admitted with PH_OPENCL_CPU=1) beside the processor in
// the same run: one tile of 20 one-qubit gates on a 24-qubit state per layout against the blocked engine on
// the same gates at all threads, Grover at 20, 24 and 26 qubits, the random-circuit families of the dense
// benchmarks at 22, 24 and 26 qubits on either device, the host's share of a device run, and the 28-qubit
// record.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/compile.h"
#include "api/phasenhof.h"
#include "api/grover.h"
#include "core/program.h"
#include "core/run_state.h"
#include "core/state.h"
#include "core/workers.h"
#include "dense_families.h"
#include "dense_main.h"
#include "gpu/gpu_state.h"
#include "gpu/phm.h"

namespace {

constexpr int kQubits = 24;
constexpr int kGates = 20;

struct Layout {
  const char* name;
  bool real;
  bool single;
  int bits;  // the layout's largest tile
};
constexpr Layout kLayouts[] = {{"df", false, false, 11}, {"rf", true, false, 12}, {"sc", false, true, 12},
                               {"sr", true, true, 13}};

// Twenty one-qubit gates on the tile's positions: general U gates, or rotations about Y for a real state.
std::vector<ph::Op> tile_gates(bool real, int bits) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0.0, 6.28);
  std::vector<ph::Op> ops;
  for (int k = 0; k < kGates; ++k) {
    ph::Gate g;
    g.name = real ? "RY" : "U";
    g.wires = {(k * 7) % bits};
    g.params = real ? std::vector<double>{u(rng)} : std::vector<double>{u(rng), u(rng), u(rng)};
    ops.push_back(ph::compile(g));
  }
  return ops;
}

void BM_DeviceTile(benchmark::State& st) {
  const Layout& lay = kLayouts[st.range(0)];
  ph::GpuState& gs = ph::gpu_state();
  try {
    gs.begin(kQubits, ph::Sparse(1), lay.real, lay.single, lay.single ? ph::Precision::kSingle : ph::Precision::kExact);
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
    return;
  }
  const int a = lay.bits;
  const uint64_t mask = (uint64_t{1} << a) - 1;
  std::vector<ph::phm::GOpM> records;
  for (const ph::Op& op : tile_gates(lay.real, a)) records.push_back(ph::GpuState::convert(op, 0));
  const int e = std::min(a, gs.L);
  std::vector<uint64_t> offsets(size_t{1} << (a - e));
  for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = uint64_t{i} << e;
  ph::phm::TileArgs args;
  args.count = kGates;
  args.B = static_cast<uint32_t>(a);
  args.n = kQubits;
  args.L = static_cast<uint32_t>(e);
  args.mask = mask;
  args.outside = ((uint64_t{1} << kQubits) - 1) & ~mask;
  const std::string kernel = std::string("ph_tile_") + lay.name;
  const uint64_t threads = std::min<uint64_t>({ph::phm::threads_max(kernel.c_str()), uint64_t{1} << (a - 1),
                                               static_cast<uint64_t>(gs.T)});
  auto once = [&] {
    ph::phm::tile(kernel.c_str(), gs.bytes_per_amp, args, records.data(), records.size(), nullptr, 0, offsets.data(),
                  offsets.size(), threads, nullptr, 0, 0, uint64_t{1} << (kQubits - a));
    ph::phm::sync();
  };
  once();  // builds the kernel for this group size
  for (auto _ : st) once();
  st.counters["s_per_gate"] = benchmark::Counter(kGates, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  st.counters["threads"] = static_cast<double>(threads);
  st.SetLabel(std::string(lay.name) + " " + ph::phm::device_name());
}

void BM_ProcessorTile(benchmark::State& st) {
  const Layout& lay = kLayouts[st.range(0)];
  static ph::State s = [] {
    ph::State x(kQubits);
    x.materialize();
    return x;
  }();
  ph::run_threads = all_threads();
  std::vector<ph::Op> ops = tile_gates(lay.real, lay.bits);
  for (auto _ : st) s.blocked(ops, 0, ops.size(), lay.bits);
  st.counters["s_per_gate"] = benchmark::Counter(kGates, benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  st.SetLabel(std::string("gates of ") + lay.name + ", all threads");
}

// Grover, one pass of 256 rounds. Args: qubits, device (0 processor, 1 OpenCL device).
void BM_Grover(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const bool device = st.range(1) != 0;
  const std::string line = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1000 42 grover " +
                           std::to_string((uint64_t{1} << n) / 3) + " 256" + (device ? " device=gpu" : " device=cpu");
  size_t body = 0;
  const ph::ProgramHeader h = ph::read_header(line, &body);
  std::string out;
  try {
    out = ph::run_grover(h, all_threads(), std::chrono::steady_clock::now());
  } catch (const std::exception& e) {
    st.SkipWithError(e.what());
    return;
  }
  for (auto _ : st) benchmark::DoNotOptimize(out = ph::run_grover(h, all_threads(), std::chrono::steady_clock::now()));
  st.counters["amp_rounds"] = benchmark::Counter(std::ldexp(256.0, n) * static_cast<double>(st.iterations()),
                                                 benchmark::Counter::kIsRate);
  st.SetLabel(out.find("\"device\":\"GPU\"") != std::string::npos ? "device" : "processor");
}

// The program of a dense family (0: fixed pi/2 gates and CZ, 1: random rotations and CX; dense_families.h)
// of n qubits and 20 layers, <Z> of qubits 0 and 1, on the processor (device 0) or the device in
// double-float (1) or single precision (2).
std::string family_program(int family, int n, int device) {
  const std::string head = "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 7 z 3" +
                           (device == 0 ? " device=cpu" : device == 1 ? " device=gpu" : " device=gpu precision=single");
  return bench_families::program_text(
      head, family == 0 ? bench_families::random_circuit(n, 20, 5) : bench_families::rotations_cx(n, 20, 5));
}

uint64_t json_count(const std::string& out, const std::string& key) {
  const size_t k = out.find("\"" + key + "\":");
  return k == std::string::npos ? 0 : std::strtoull(out.c_str() + k + key.size() + 3, nullptr, 10);
}

std::string label_of(const std::string& out, int device) {
  if (out.find("\"device\":\"GPU\"") == std::string::npos) return "processor";
  return device == 2 ? "device single" : "device";
}

// Whole dense programs through ph_rechnen, the processor and the device in the same run. Args: family,
// qubits, device (0 processor, 1 device double-float, 2 device single). tiles: the device's tile passes
// (the processor's blocked runs).
void BM_DenseCircuit(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  const int device = static_cast<int>(st.range(2));
  static bool started = ph_start(std::min(all_threads(), 20)) == 0;
  (void)started;
  const std::string text = family_program(family, n, device);
  std::string out = ph_rechnen(text.data(), text.size());  // builds the kernels
  if (out.find("\"error\"") != std::string::npos) {
    st.SkipWithError(out.c_str());
    return;
  }
  for (auto _ : st) benchmark::DoNotOptimize(out = ph_rechnen(text.data(), text.size()));
  st.counters["tiles"] = static_cast<double>(json_count(out, "blocked_runs"));
  st.SetLabel(label_of(out, device));
}

// The host's share of a device run, as in any run (no PROFILE switch, tiles in flight while the next one
// is planned): the run's wall time against the device time of its commands from OpenCL's event profiling
// (the queue runs one command at a time). host_share = 1 - device/wall is the part of the run in which the
// device had nothing to do: starting the state, planning and enqueueing that the tiles in flight do not
// cover, waiting on round trips, and the sums read back. plan_share: the host's time not blocked on the
// device (planning, enqueueing, the state's start and the host side of the sums) against the wall time.
// Args: family, qubits, device (1 double-float, 2 single).
void BM_DeviceHostShare(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  const int device = static_cast<int>(st.range(2));
  static bool started = ph_start(std::min(all_threads(), 20)) == 0;
  (void)started;
  const std::string text = family_program(family, n, device);
  std::string out = ph_rechnen(text.data(), text.size());  // warms the device and builds the kernels
  if (out.find("\"device\":\"GPU\"") == std::string::npos) {
    st.SkipWithError(out.substr(0, 300).c_str());
    return;
  }
  double wall = 0, busy = 0, waited = 0;
  for (auto _ : st) {
    ph::phm::gpu_ms();
    ph::phm::wait_ms();
    const auto t0 = std::chrono::steady_clock::now();
    out = ph_rechnen(text.data(), text.size());
    wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    busy += ph::phm::gpu_ms();
    waited += ph::phm::wait_ms();
  }
  const double runs = static_cast<double>(st.iterations());
  st.counters["host_share"] = wall > 0 ? 1.0 - busy / wall : 0.0;
  st.counters["plan_share"] = wall > 0 ? 1.0 - waited / wall : 0.0;
  st.counters["device_ms"] = busy / runs;
  st.counters["tiles"] = static_cast<double>(json_count(out, "blocked_runs"));
  st.SetLabel(label_of(out, device));
}

double peak_rss_mib() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

// The 28-qubit record: the random-rotation family of 28 qubits in complex double-float on the device
// (4 GiB of state), one run; peak memory of the process as max_rss_mib (the processor device's buffers are
// host memory).
void BM_Dense28(benchmark::State& st) {
  static bool started = ph_start(std::min(all_threads(), 20)) == 0;
  (void)started;
  const std::string text = family_program(1, 28, 1);
  std::string out;
  for (auto _ : st) out = ph_rechnen(text.data(), text.size());
  if (out.find("\"device\":\"GPU\"") == std::string::npos) {
    st.SkipWithError(out.substr(0, 300).c_str());
    return;
  }
  st.counters["max_rss_mib"] = peak_rss_mib();
  st.counters["tiles"] = static_cast<double>(json_count(out, "blocked_runs"));
  st.SetLabel(out.find("\"representation\":\"complex\"") != std::string::npos ? "device, complex" : "device");
}

}  // namespace

BENCHMARK(BM_DeviceHostShare)
    ->ArgsProduct({{0, 1}, {22, 24, 26}, {1, 2}})
    ->ArgNames({"family", "qubits", "device"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Dense28)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DenseCircuit)
    ->ArgsProduct({{0, 1}, {22, 24, 26}, {0, 1, 2}})
    ->ArgNames({"family", "qubits", "device"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeviceTile)->DenseRange(0, 3)->ArgName("layout")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorTile)->DenseRange(0, 3)->ArgName("layout")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grover)
    ->ArgsProduct({{20, 24, 26}, {0, 1}})
    ->ArgNames({"qubits", "device"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  setenv("PH_OPENCL_CPU", "1", 0);  // the processor device stands in for a graphics card
  return dense_bench_main(argc, argv);
}
