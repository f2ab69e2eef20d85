// The tensor-network questions: amplitudes of 40- and 53-qubit random grid circuits (search, cost and
// execution at all threads, with numpy carrying out the same plan by tensordot in the same run), the
// planner's order quality against numpy's greedy einsum_path on 100 networks of at most 52 labels, and
// 2,048 exact answers of 30-qubit circuits of depth 8 on a grid and on a chain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "dense_main.h"
#include "gitter_schaltung.h"
#include "structured/netz_answers.h"
#include "structured/netz_gemm.h"
#include "structured/netz_network.h"
#include "structured/netz_order.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

json network_json(const netz::Network& net) {
  json j;
  j["open"] = net.open;
  j["tensors"] = json::array();
  for (const netz::Tensor& t : net.tensors) {
    std::vector<double> flat;
    for (const auto& x : t.data) flat.push_back(x.real()), flat.push_back(x.imag());
    j["tensors"].push_back({{"legs", t.legs}, {"data", flat}});
  }
  return j;
}

std::string run_command(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string all;
  if (!p) return all;
  char buf[65536];
  for (size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, k);
  pclose(p);
  return all;
}

// Amplitude ⟨0…0|C|0…0⟩ of a grid circuit: the default search, then execution at all threads; numpy
// executes the same plan once beside it.
void amplitude(benchmark::State& state, int rows, int cols, int missing, int cycles, int max_size) {
  netz::THREADS = all_threads();
  const int n = rows * cols - missing;
  const auto gates = grid_circuit(rows, cols, missing, cycles, 1000 + static_cast<uint64_t>(n));
  netz::Network net = netz::build_network(n, gates, std::vector<int>(static_cast<size_t>(n), 0), {});
  netz::simplify(net);
  std::mt19937_64 rng(7);
  netz::Order order = netz::find_order(net, max_size, 48, 3.0, rng);
  const double slices = std::ldexp(1.0, static_cast<int>(order.sliced.size()));
  const double work = order.flops * slices;
  static const double peak = netz::measure_rate();
  std::complex<double> amp;
  double exec_s = 0;
  int runs = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const netz::Tensor t = netz::execute(net, order);
    exec_s += seconds_since(t0);
    ++runs;
    amp = t.data.at(0);
  }
  exec_s /= runs;

  json plan = network_json(net);
  plan["sliced"] = order.sliced;
  plan["steps"] = json::array();
  for (const netz::Step& s : order.steps) plan["steps"].push_back({s.a, s.b, s.result});
  const std::string file = "/tmp/netz_plan_" + std::to_string(n) + "_" + std::to_string(cycles) + ".json";
  std::ofstream(file) << plan.dump();
  const std::string out = run_command("OPENBLAS_NUM_THREADS=" + std::to_string(all_threads()) + " /usr/bin/python3 " +
                                      PH_BENCH_DIR + "/netz_plan.py " + file + " 2>&1");
  std::remove(file.c_str());
  const json peer = json::parse(out, nullptr, false);
  double numpy_s = 0, diff = -1;
  if (peer.is_object()) {
    numpy_s = peer["seconds"].get<double>();
    diff = std::abs(amp - std::complex<double>(peer["result"][0].get<double>(), peer["result"][1].get<double>()));
  } else {
    std::printf("numpy peer failed: %s\n", out.substr(0, 300).c_str());
  }
  state.counters["qubits"] = n;
  state.counters["cycles"] = cycles;
  state.counters["suche_s"] = order.search_s;
  state.counters["rechenschritte_log10"] = work > 1 ? std::log10(work) : 0;
  state.counters["groesster_tensor_log2"] = order.largest;
  state.counters["scheiben"] = slices;
  state.counters["rechnung_s"] = exec_s;
  state.counters["numpy_s"] = numpy_s;
  state.counters["numpy_ratio"] = numpy_s > 0 ? exec_s / numpy_s : 0;
  state.counters["at_peak_s"] = work / peak;
  state.counters["abweichung"] = diff;
  netz::THREADS = 1;
}

// A random circuit network of `qubits` qubits, simplified, with at most 52 labels (tried until one fits).
netz::Network small_network(std::mt19937_64& rng) {
  static const char* one[] = {"H", "T", "SX", "RY", "U"};
  static const char* two[] = {"CX", "CZ", "CP", "SWAP"};
  for (;;) {
    const int n = 5 + static_cast<int>(rng() % 6), count = 2 * n + static_cast<int>(rng() % static_cast<uint64_t>(4 * n));
    std::vector<netz::Gate> g;
    for (int i = 0; i < count; ++i) {
      const int q = static_cast<int>(rng() % static_cast<uint64_t>(n));
      int r = static_cast<int>(rng() % static_cast<uint64_t>(n));
      while (r == q) r = static_cast<int>(rng() % static_cast<uint64_t>(n));
      if (rng() % 2 == 0)
        g.push_back({two[rng() % 4], {q, r}, {0.3}});
      else
        g.push_back({one[rng() % 5], {q}, {0.1, 0.2, 0.3}});
    }
    std::vector<int> open;
    if (rng() % 2) open = {static_cast<int>(rng() % static_cast<uint64_t>(n))};
    netz::Network net = netz::build_network(n, g, std::vector<int>(static_cast<size_t>(n), 0), open);
    netz::simplify(net);
    std::map<int, int> labels;
    for (const auto& t : net.tensors)
      for (int l : t.legs) ++labels[l];
    if (net.tensors.size() >= 3 && labels.size() <= 52) return net;
  }
}

void order_quality(benchmark::State& state) {
  std::mt19937_64 rng(100);
  std::vector<netz::Network> nets;
  std::string lines;
  for (int i = 0; i < 100; ++i) {
    nets.push_back(small_network(rng));
    json j = network_json(nets.back());
    for (auto& t : j["tensors"]) t.erase("data");
    lines += j.dump() + "\n";
  }
  const std::string file = "/tmp/netz_paths.txt";
  std::ofstream(file) << lines;
  std::istringstream theirs(run_command(std::string("/usr/bin/python3 ") + PH_TESTDATA +
                                        "/reference/network_einsum.py paths < " + file + " 2>&1"));
  std::remove(file.c_str());
  std::vector<double> ours(nets.size());
  double search_s = 0;
  for (auto _ : state) {
    search_s = 0;
    for (size_t i = 0; i < nets.size(); ++i) {
      std::mt19937_64 engine(7);
      const netz::Order o = netz::find_order(nets[i], 60, 48, 3.0, engine);
      ours[i] = o.flops;
      search_s += o.search_s;
    }
  }
  int better_or_equal = 0, compared = 0;
  double worst = 0, sum_log = 0;
  for (size_t i = 0; i < nets.size(); ++i) {
    std::string line;
    if (!std::getline(theirs, line)) break;
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object()) {
      std::printf("numpy: %s\n", line.c_str());
      break;
    }
    const double c = j["cost"].get<double>(), ratio = ours[i] / c;
    ++compared;
    better_or_equal += ratio <= 1 + 1e-12 ? 1 : 0;
    worst = std::max(worst, ratio);
    sum_log += std::log(ratio);
  }
  state.counters["networks"] = compared;
  state.counters["ours_le_numpy"] = better_or_equal;
  state.counters["worst_ratio"] = worst;
  state.counters["geomean_ratio"] = compared ? std::exp(sum_log / compared) : 0;
  state.counters["search_s_per_net"] = search_s / static_cast<double>(nets.size());
}

// A chain of n qubits: per cycle the one-qubit layer of grid_circuit, then CZs on the even (cycles 0, 2,
// …) or the odd neighbour pairs.
std::vector<netz::Gate> chain_circuit(int n, int cycles, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<netz::Gate> gates;
  std::vector<int> last(static_cast<size_t>(n), -1);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    one_qubit_layer(rng, last, gates);
    for (int q = cycle % 2; q + 1 < n; q += 2) gates.push_back({"CZ", {q, q + 1}, {}});
  }
  return gates;
}

// 2,048 exact answers of a 30-qubit circuit of depth 8 (a 5 × 6 grid, or a chain) with the runner's
// default options but a time limit of 600 s. The grid's marginals in the middle of the qubit order are
// doubled networks about as wide as the state vector (10^12 to 10^14 multiply-adds), so it is refused.
void answers(benchmark::State& state, bool grid) {
  netz::THREADS = all_threads();
  const auto gates = grid ? grid_circuit(5, 6, 0, 8, 30) : chain_circuit(30, 8, 30);
  netz::Options o;
  static const double rate = netz::measure_rate();
  o.rate = rate;
  o.seed = 7;
  o.limit_s = 600;  // the runner's 30 s would refuse on a busy machine; here the whole time is the figure
  json j;
  for (auto _ : state) {
    try {
      j = json::parse(netz::answer_samples(30, gates, 2048, o));
    } catch (const netz::Refusal& r) {
      std::printf("antworten refused: %s\n", r.what());
      std::fflush(stdout);
    }
  }
  if (j.is_object() && j.value("status", "") == "completed") {
    state.counters["gruppe"] = j["ergebnis"]["gruppe"].get<double>();
    state.counters["randverteilungen"] = j["ergebnis"]["randverteilungen"].get<double>();
    state.counters["log10_max"] = j["ergebnis"]["randverteilung_rechenschritte_log10_max"].get<double>();
    state.counters["gesamt_s"] = j["kosten"]["gesamt_s"].get<double>();
    state.counters["suche_s"] = j["kosten"]["suche_s"].get<double>();
  }
  netz::THREADS = 1;
}

}  // namespace

int main(int argc, char** argv) {
  choose_isa(argc, argv);
  ph::install_pool(all_threads());
  struct Grid {
    const char* name;
    int rows, cols, missing, cycles;
  };
  for (const Grid& g : {Grid{"amplitude/40q/8cycles", 5, 8, 0, 8}, Grid{"amplitude/40q/9cycles", 5, 8, 0, 9},
                        Grid{"amplitude/40q/10cycles", 5, 8, 0, 10}, Grid{"amplitude/53q/8cycles", 6, 9, 1, 8},
                        Grid{"amplitude/53q/9cycles", 6, 9, 1, 9}})
    benchmark::RegisterBenchmark(g.name, amplitude, g.rows, g.cols, g.missing, g.cycles, 24)
        ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("order_quality/100", order_quality)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("antworten/30q/8cycles/2048", answers, true)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("antworten/30q/kette8/2048", answers, false)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
