// The output collector of a competitor's script fed as the runner feeds it, in pieces of 16 KiB: many short
// lines, and one long line without a line feed until its end. Counters: bytes per second, and the bytes the
// collector's text holds at the end ("behalten").
#include <benchmark/benchmark.h>

#include <string>

#include "tempo/skript_lauf.h"

namespace {

constexpr size_t kStueck = 16384;

void fuettern(benchmark::State& state, const std::string& stueck) {
  const size_t menge = static_cast<size_t>(state.range(0)) << 20;
  size_t behalten = 0;
  for (auto _ : state) {
    Ausgabe a;
    size_t zeilen = 0;
    for (size_t n = 0; n < menge; n += stueck.size()) zeilen += a.anhaengen(stueck).size();
    zeilen += a.anhaengen("\n{\"outer\": 1.5}\n").size();
    behalten = a.text().size();
    benchmark::DoNotOptimize(zeilen);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * menge));
  state.counters["behalten"] = static_cast<double>(behalten);
}

// 100-byte lines.
void Zeilen(benchmark::State& state) {
  std::string stueck;
  while (stueck.size() + 100 <= kStueck) stueck += std::string(99, 'x') + "\n";
  fuettern(state, stueck);
}
BENCHMARK(Zeilen)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// One line, its line feed only at the end.
void EineZeile(benchmark::State& state) { fuettern(state, std::string(kStueck, 'x')); }
BENCHMARK(EineZeile)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
