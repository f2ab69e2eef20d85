// Time of one steinaufbau run on the shipped start setup, by measurement and thread count.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "zuzazid/steinaufbau/programm.h"

namespace {

// Calls the steinaufbau program in-process once per iteration, its output going to fresh string
// streams; the wrappers below differ only in the --messung value, and the benchmark argument
// becomes --threads.
void lauf(benchmark::State& state, const char* messung) {
  const std::string katalog = STEINAUFBAU_DATEN + "/katalog";
  const std::string aufbau = STEINAUFBAU_DATEN + "/aufbauten/nachbau-guenstig.json";
  const std::string threads = std::to_string(state.range(0));
  // Points into the three strings above, so they must outlive the loop. The 7 passed below counts
  // the name, two paths and two option-value pairs (1 + 2 + 4); no null entry ends the array.
  const char* argv[] = {"steinaufbau", katalog.c_str(), aufbau.c_str(), "--messung", messung, "--threads",
                        threads.c_str()};
  for (auto _ : state) {
    std::ostringstream aus, fehler;
    if (zuzazid::steinaufbau_programm(7, argv, aus, fehler) != 0) state.SkipWithError(fehler.str().c_str());
    benchmark::DoNotOptimize(aus.str());
  }
}

void BM_Alles(benchmark::State& state) { lauf(state, "alles"); }
void BM_Auslese(benchmark::State& state) { lauf(state, "auslese"); }
void BM_Bell(benchmark::State& state) { lauf(state, "bell"); }
void BM_Uebersetzung(benchmark::State& state) { lauf(state, "keine"); }

// Wall time is used because the default CPU time covers only the main thread and would miss work
// on others.
BENCHMARK(BM_Alles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Auslese)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bell)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uebersetzung)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
