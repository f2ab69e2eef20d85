// Wall-clock of the particle lab and the wall as a page sees it: submit through the job service, poll
// every 5 ms until the record is done. Lab runs of 16, 24, 28 and 32 sites ("damm", no interaction, 40
// steps; 32 sites takes minutes and about 10 GB), the walls on 40 and 60 sites. Counters: the record's
// core_compute and isolated_wall, and the share of the free-fermion reference (timed alone on the same
// start) in the lab run. Peak memory as max_rss_mib.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>

#include "dienste/teilchenlabor.h"
#include "dienste/werkstatt.h"
#include "gemeinsam/lieferung_testhilfe.h"

using nlohmann::json;

namespace {

json auftrag(const json& anfrage) {
  static int nummer = 0;
  Werkstatt& w = Werkstatt::shared();
  const json koerper = {{"request", anfrage}, {"clientKey", "bench-" + std::to_string(++nummer)}};
  auto [status, satz] = alsJson(w.antwort("POST", "/api/run", koerper.dump()));
  if (status != 202) return satz;
  const std::string pfad = "/api/jobs/" + satz["id"].get<std::string>();
  while (satz.value("status", "") == "running") {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    satz = alsJson(w.antwort("GET", pfad, std::nullopt)).second;
  }
  return satz;
}

double hoechsterSpeicherMib() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024.0;
}

void Labor(benchmark::State& state) {
  const int plaetze = static_cast<int>(state.range(0));
  const json anfrage = {{"preset", "teilchenlabor"}, {"sites", plaetze}, {"start", "damm"},
                        {"wechselwirkung", 0},      {"unordnung", 0},   {"schritte", 40}};
  json satz;
  for (auto _ : state) {
    satz = auftrag(anfrage);
    if (satz.value("status", "") != "completed") {
      state.SkipWithError(satz.dump().substr(0, 300).c_str());
      return;
    }
  }
  const auto beginn = std::chrono::steady_clock::now();
  Teilchenlabor::freieFermionen(plaetze, Teilchenlabor::startPlaetze(plaetze, "damm"),
                                std::vector<double>(static_cast<size_t>(plaetze), 0.0), 40);
  const double referenz = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
  const double wand = satz["timing"]["isolated_wall"].get<double>();
  state.counters["core_compute_s"] = satz["timing"]["core_compute"].get<double>();
  state.counters["isolated_wall_s"] = wand;
  state.counters["free_fermion_share"] = referenz / wand;
  state.counters["max_rss_mib"] = hoechsterSpeicherMib();
  state.SetLabel("feld " + satz["feld"].dump());
}
BENCHMARK(Labor)->Arg(16)->Arg(24)->Arg(28)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Labor)->Name("Labor32")->Arg(32)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void Wand(benchmark::State& state) {
  const int plaetze = static_cast<int>(state.range(0));
  json satz;
  for (auto _ : state) {
    satz = auftrag({{"preset", "wand"}, {"sites", plaetze}, {"wechselwirkung", 0}});
    if (satz.value("status", "") != "completed") {
      state.SkipWithError(satz.dump().substr(0, 300).c_str());
      return;
    }
  }
  state.counters["isolated_wall_s"] = satz["timing"]["isolated_wall"].get<double>();
  state.counters["max_rss_mib"] = hoechsterSpeicherMib();
  state.SetLabel("wand " + satz["wand"].dump() + ", " + std::to_string(satz["reihe"].size()) + " runs");
}
BENCHMARK(Wand)->Arg(40)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
