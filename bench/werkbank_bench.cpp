// The workbench's heavy requests on the shipped start setup with the real steinaufbau and steinrechner:
// the spectrum at 121 and 201 points and the field search for 470 G, each at the worker count the workbench
// passes on 8 cores (4) and on 2 cores (2). Counters: the seconds of every child program by name, averaged
// over the iterations ("steinrechner_3" is the point job of a spectrum).
#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <string>

#include "labor/werkbank_programm.h"
#include "labor/werkbank_rechnung.h"
#include "labor/zuzazidlabor.h"

namespace {

nlohmann::json startAnfrage() {
  return {{"plaetze", (*Zuzazidlabor::json("zuzazid/aufbauten/nachbau-guenstig.json"))["plaetze"]}};
}

// Times every child by name and order within one request.
struct Zeiten {
  std::mutex sperre;
  std::map<std::string, double> summe;
  std::map<std::string, int> folge;

  void neueAnfrage() { folge.clear(); }
  void lauf(const std::string& name, double sekunden) {
    std::lock_guard<std::mutex> s(sperre);
    const int n = ++folge[name];
    summe[name + "_" + std::to_string(n)] += sekunden;
  }
};

void lauf(benchmark::State& state, const char* art, int punkte, unsigned kerne) {
  Werkbank::Programme programme(Zuzazidlabor::helfer(), {std::chrono::seconds(20), std::chrono::seconds(120), {}});
  Zeiten zeiten;
  programme.beobachter = [&](const std::string& name, std::chrono::duration<double> d) { zeiten.lauf(name, d.count()); };
  const Werkbank::Tisch tisch{Zuzazidlabor::wurzel(), &programme, std::to_string(Werkbank::threads(kerne))};
  nlohmann::json anfrage = startAnfrage();
  anfrage["punkte"] = punkte;
  for (auto _ : state) {
    zeiten.neueAnfrage();
    if (std::string(art) == "spektrum") {
      benchmark::DoNotOptimize(Werkbank::spektrum(anfrage, tisch));
    } else {
      benchmark::DoNotOptimize(Werkbank::stelleFeld(anfrage, tisch));
    }
  }
  state.counters["threads"] = Werkbank::threads(kerne);
  if (std::string(art) == "feld") {
    state.counters["steinaufbau_runs"] = static_cast<double>(zeiten.summe.size());
    double gesamt = 0;
    for (const auto& [_, s] : zeiten.summe) gesamt += s;
    state.counters["steinaufbau_s"] = benchmark::Counter(gesamt, benchmark::Counter::kAvgIterations);
    return;
  }
  for (const auto& [name, s] : zeiten.summe) {
    state.counters[name + "_s"] = benchmark::Counter(s, benchmark::Counter::kAvgIterations);
  }
}

void BM_Spektrum121(benchmark::State& s) { lauf(s, "spektrum", 121, static_cast<unsigned>(s.range(0))); }
void BM_Spektrum201(benchmark::State& s) { lauf(s, "spektrum", 201, static_cast<unsigned>(s.range(0))); }
void BM_Feldsuche(benchmark::State& s) { lauf(s, "feld", 121, static_cast<unsigned>(s.range(0))); }

BENCHMARK(BM_Spektrum121)->ArgName("kerne")->Arg(8)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Spektrum201)->ArgName("kerne")->Arg(8)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Feldsuche)->ArgName("kerne")->Arg(8)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
