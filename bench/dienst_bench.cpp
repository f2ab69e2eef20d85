// The local service's /v1/run tally of 1048576 shots of 60 qubits (all distinct, and only two answers),
// beside the calculator's own run of such a program (sixty H gates: every shot a fresh answer), which
// includes the Pro window's histogram. Peak memory is reported as max_rss_mib.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>

#include "profi/rechnen.h"
#include "shell/dienst_zaehlung.h"

namespace {

constexpr int64_t kSchuesse = 1048576;

double hoechsterSpeicherMib() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

std::vector<uint8_t> feld(int64_t schuesse, int n, bool verschieden) {
  std::vector<uint8_t> f(static_cast<size_t>(schuesse) * n);
  std::mt19937_64 zufall(1);
  for (int64_t i = 0; i < schuesse; ++i) {
    const uint64_t w = verschieden ? zufall() : (i % 2 ? ~uint64_t{0} : 0);
    for (int j = 0; j < n; ++j) f[static_cast<size_t>(i) * n + j] = (w >> j) & 1;
  }
  return f;
}

void Zaehlung60(benchmark::State& state) {
  const bool verschieden = state.range(0) != 0;
  Vorbereitet v;
  v.qubits = 60;
  const std::vector<uint8_t> f = feld(kSchuesse, 60, verschieden);
  for (auto _ : state) {
    nlohmann::json counts = dienst::zaehlen(v, f, kSchuesse);
    if (counts.size() != (verschieden ? kSchuesse : 2)) state.SkipWithError("wrong tally");
    benchmark::DoNotOptimize(counts);
  }
  state.counters["max_rss_mib"] = hoechsterSpeicherMib();
  state.SetLabel(verschieden ? "all distinct" : "two answers");
}
BENCHMARK(Zaehlung60)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void Lauf60(benchmark::State& state) {
  Lauf lauf;
  lauf.titel = "Dienst";
  lauf.format = ProgrammFormat::eigen;
  lauf.text = "QUBITS 60\n";
  for (int q = 0; q < 60; ++q) lauf.text += "H " + std::to_string(q) + "\n";
  lauf.einstellungen.schuesse = kSchuesse;
  for (auto _ : state) {
    auto [fertig, feld] = ProfiRechner::rechnen(lauf);
    if (!feld) state.SkipWithError(fertig.fehler.value_or("no shots").c_str());
    benchmark::DoNotOptimize(feld);
  }
  state.counters["max_rss_mib"] = hoechsterSpeicherMib();
}
BENCHMARK(Lauf60)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
