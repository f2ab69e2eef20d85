// The local service's /v1/run tally of 1048576 shots of 60 qubits (all distinct, and only two answers),
// beside the calculator's own run of such a program (sixty H gates: every shot a fresh answer), which
// includes the Pro window's histogram. Peak memory is reported as max_rss_mib.
#include <benchmark/benchmark.h>

#include <string>

#include "dienste/dienst_zaehlung.h"
#include "profi/rechnen.h"

#include "schussfeld.h"

namespace {

constexpr int64_t kSchuesse = 1048576;

void Zaehlung60(benchmark::State& state) {
  const bool verschieden = state.range(0) != 0;
  Vorbereitet v;
  v.qubits = 60;
  const std::vector<uint8_t> f = bench::schussfeld(kSchuesse, 60, verschieden);
  for (auto _ : state) {
    nlohmann::json counts = dienst::zaehlen(v, f, kSchuesse);
    if (counts.size() != (verschieden ? kSchuesse : 2)) state.SkipWithError("wrong tally");
    benchmark::DoNotOptimize(counts);
  }
  state.counters["max_rss_mib"] = bench::hoechsterSpeicherMib();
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
  state.counters["max_rss_mib"] = bench::hoechsterSpeicherMib();
}
BENCHMARK(Lauf60)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
