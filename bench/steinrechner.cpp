// Speed of the diamond engine: steady state of the 21-level lab model (alone, and 16 of them over the
// field at 1 and all threads), a 1,000-step series under the laser and a 1,000-step pulse series on
// the workbench's 41-sample ensemble at 1 and all threads, next to the same computations in QuTiP
// (bench/steinrechner.py, timed inside Python, imports excluded).
// Counter "abweichung": largest |ours - QuTiP| / largest |QuTiP| over the compared values.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "zuzazid/liouville.h"
#include "zuzazid/modell.h"
#include "zuzazid/steinrechner/maschine.h"

namespace {

using steinrechner::Bericht;
using steinrechner::Maschine;

constexpr double kFeld = 500;
constexpr double kSchritt = 0.001;  // µs
constexpr int kSchritte = 1000;
constexpr double kFmw = 1468.75;    // ms 0 -> -1, mI 0 at 500 G
constexpr double kRabi = 5;

int alle_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<double> stationaer_besetzung() {
  zuzazid::Aufbau a;
  a.werte.feld_G = kFeld;
  const auto x = zuzazid::stationaer(zuzazid::l_labor(a, true));
  std::vector<double> p;
  for (int L = 0; L < zuzazid::kLevel; ++L) p.push_back(x[zuzazid::besetzung_pos(L)].real());
  return p;
}

std::vector<double> lichtreihe() {
  Maschine m(1);
  m.wert("feld_G", kFeld);
  m.start(Maschine::Start::kThermisch);
  Bericht b(Bericht::Uhr::now());
  m.leuchtkurve(b, kSchritt, kSchritte);
  return nlohmann::json::parse(b.dokument(1))["ergebnisse"][0]["rate"].get<std::vector<double>>();
}

std::vector<double> pulsreihe(int threads) {
  Maschine m(threads);
  m.wert("feld_G", kFeld);
  m.mittel(1.0, 41, 0);
  m.start(Maschine::Start::kRein, 'g', 1, 1);
  std::vector<double> ms0;
  for (int i = 0; i < kSchritte; ++i) {
    m.puls({kSchritt, kFmw, kRabi, 0, 0, 0, 0});
    const auto d = m.mittel_dunkel();
    ms0.push_back(d[30].real() + d[40].real() + d[50].real());
  }
  return ms0;
}

void BM_Stationaer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(stationaer_besetzung());
}
BENCHMARK(BM_Stationaer)->Unit(benchmark::kMillisecond);

// Sixteen steady states over the field (KURVE): the steady state on several threads.
void BM_Kurve16(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Maschine m(threads);
    Bericht b(Bericht::Uhr::now());
    m.kurve(b, "feld_G", 0, 1000, 16);
    benchmark::DoNotOptimize(b);
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_Kurve16)->Arg(1)->Arg(alle_threads())->Unit(benchmark::kMillisecond);

void BM_Lichtreihe(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lichtreihe());
}
BENCHMARK(BM_Lichtreihe)->Unit(benchmark::kMillisecond);

void BM_Pulsreihe(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(pulsreihe(threads));
  state.counters["threads"] = threads;
}
BENCHMARK(BM_Pulsreihe)->Arg(1)->Arg(alle_threads())->Unit(benchmark::kMillisecond);

// Runs the QuTiP side once and reports its own timing of the computation.
void qutip(benchmark::State& state, const std::string& argumente, const std::vector<double>& unsere) {
  const std::string cmd = "/usr/bin/python3 " + std::string(PH_BENCH_DIR) + "/steinrechner.py " + argumente;
  std::string aus;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char puffer[65536];
    size_t n;
    while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
    if (pclose(p) != 0) aus.clear();
  }
  if (aus.empty()) {
    state.SkipWithError("QuTiP not available");
    for (auto _ : state) {
    }
    return;
  }
  const auto j = nlohmann::json::parse(aus.substr(aus.find('{')));
  const auto werte = j["werte"].get<std::vector<double>>();
  double skala = 0, fehler = 0;
  for (size_t i = 0; i < werte.size() && i < unsere.size(); ++i) {
    skala = std::max(skala, std::fabs(werte[i]));
    fehler = std::max(fehler, std::fabs(werte[i] - unsere[i]));
  }
  for (auto _ : state) state.SetIterationTime(j["sekunden"].get<double>());
  state.counters["abweichung"] = skala > 0 ? fehler / skala : fehler;
  state.counters["verglichen"] = static_cast<double>(std::min(werte.size(), unsere.size()));
}

void BM_QuTiP_Stationaer(benchmark::State& state) { qutip(state, "stationaer 500", stationaer_besetzung()); }
BENCHMARK(BM_QuTiP_Stationaer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuTiP_Lichtreihe(benchmark::State& state) { qutip(state, "lichtreihe 500 0.001 1000", lichtreihe()); }
BENCHMARK(BM_QuTiP_Lichtreihe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuTiP_Pulsreihe(benchmark::State& state) {
  qutip(state, "pulsreihe 500 0.001 1000 1.0 41 0 1468.75 5", pulsreihe(alle_threads()));
}
BENCHMARK(BM_QuTiP_Pulsreihe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The same allocator settings as the steinrechner program (see its main).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
