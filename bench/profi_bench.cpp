// The answer histogram of 1048576 shots of 60 qubits (all distinct, and only two answers), and loading the
// run history (1000 Bell-sized runs, 100 runs of 4096 lines). Peak memory is reported as max_rss_mib (the
// process's peak so far: run one benchmark alone with --benchmark_filter for its own figure).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "profi/histogramm.h"
#include "profi/verlauf_ablage.h"

#include "schussfeld.h"

namespace {

void Histogramm60(benchmark::State& state) {
  const bool verschieden = state.range(0) != 0;
  Vorbereitet v;
  v.qubits = 60;
  const int64_t schuesse = 1048576;
  const std::vector<uint8_t> f = bench::schussfeld(schuesse, 60, verschieden);
  for (auto _ : state) {
    ProfiRechner::Histogramm h = ProfiRechner::histogramm(v, f, schuesse);
    benchmark::DoNotOptimize(h);
  }
  state.counters["max_rss_mib"] = bench::hoechsterSpeicherMib();
  state.SetLabel(verschieden ? "all distinct" : "two answers");
}
BENCHMARK(Histogramm60)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void VerlaufLaden(benchmark::State& state) {
  const int laeufe = static_cast<int>(state.range(0));
  const int zeilen = static_cast<int>(state.range(1));
  const std::filesystem::path wurzel = std::filesystem::temp_directory_path() / ("ph-bench-verlauf-" + std::to_string(getpid()));
  std::filesystem::remove_all(wurzel);
  setenv("XDG_DATA_HOME", wurzel.c_str(), 1);
  for (int i = 0; i < laeufe; ++i) {
    Lauf l;
    l.titel = "Bell";
    l.text = "QUBITS 2\nH 0\nCX 0 1\n";
    l.qubits = zeilen > 2 ? 13 : 2;
    for (int k = 0; k < zeilen; ++k) {
      std::string s(static_cast<size_t>(l.qubits), '0');
      for (int b = 0; b < l.qubits; ++b)
        if ((k >> b) & 1) s[static_cast<size_t>(l.qubits - 1 - b)] = '1';
      l.haeufig.push_back({s, 1000 - k % 7});
    }
    l.verschieden = zeilen;
    l.weg = Rechenweg{"statevector", "CPU", "exact", 0, 1e-5, 1e-4, 1e-3, 0.01, 2, 1, "complex"};
    VerlaufAblage::sichern(l);
  }
  for (auto _ : state) {
    std::vector<Lauf> geladen = VerlaufAblage::laden();
    if (static_cast<int>(geladen.size()) != laeufe) state.SkipWithError("runs missing");
    benchmark::DoNotOptimize(geladen);
  }
  state.counters["max_rss_mib"] = bench::hoechsterSpeicherMib();
  std::filesystem::remove_all(wurzel);
}
BENCHMARK(VerlaufLaden)->Args({1000, 2})->Args({100, 4096})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
