// The results pane without a display: the frequency page's cell texts and sort orders for a run that keeps
// the full 4096 answers, and each of the three charts drawn into an image surface at its page's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "profi/views/schaubild.h"
#include "profi/views/seite_haeufig_modell.h"

namespace {

using namespace profi::ansicht;

// A 20-qubit run whose 4096 kept answers have falling counts with many ties, as the calculator stores them.
Lauf vollerLauf() {
  Lauf l;
  l.qubits = 20;
  l.einstellungen.schuesse = 1048576;
  std::mt19937 zufall(1);
  for (int i = 0; i < 4096; ++i) {
    std::string s(20, '0');
    const uint32_t w = zufall() & 0xFFFFF;
    for (int j = 0; j < 20; ++j) s[19 - j] = (w >> j) & 1 ? '1' : '0';
    l.haeufig.push_back({s, 600 - i / 8});
  }
  std::stable_sort(l.haeufig.begin(), l.haeufig.end(), [](const Eintrag& a, const Eintrag& b) {
    return a.anzahl != b.anzahl ? a.anzahl > b.anzahl : a.schluessel < b.schluessel;
  });
  l.verschieden = 100000;
  l.rest = 1048576 - 4096 * 300;
  return l;
}

const Prozentform kProzent = Prozentform::fuer("de_DE.UTF-8", Zahlform{",", ".", "\3"});

void HaeufigZeilen(benchmark::State& state) {
  const Lauf l = vollerLauf();
  for (auto _ : state) {
    const double t = haeufig::teiler(l);
    std::vector<haeufig::Zeile> zeilen;
    zeilen.reserve(l.haeufig.size());
    for (const Eintrag& e : l.haeufig) zeilen.push_back(haeufig::zeile(e, t, kProzent));
    benchmark::DoNotOptimize(zeilen);
    benchmark::DoNotOptimize(haeufig::balken(l));
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(HaeufigZeilen)->Unit(benchmark::kMicrosecond);

// 0: by answer ascending, 1: by count ascending (stable over many ties), 2: by count descending.
void HaeufigSortieren(benchmark::State& state) {
  const Lauf l = vollerLauf();
  const std::vector<haeufig::Schluessel> ordnungen[] = {
      {{haeufig::Spalte::antwort, false}}, {{haeufig::Spalte::anzahl, false}}, haeufig::kAnfang};
  const auto& ordnung = ordnungen[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(haeufig::sortiert(l.haeufig, ordnung));
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(HaeufigSortieren)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

struct Flaeche {
  cairo_surface_t* s;
  cairo_t* cr;
  Flaeche(int b, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b, h)), cr(cairo_create(s)) {}
  ~Flaeche() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
};

// The frequency chart at its largest: 24 bars, 528 high.
void SchaubildAnteile(benchmark::State& state) {
  const Lauf l = vollerLauf();
  std::vector<std::string> namen;
  std::vector<double> werte;
  for (const haeufig::Balken& b : haeufig::balken(l)) {
    namen.push_back(b.schluessel);
    werte.push_back(b.anteil);
  }
  Flaeche f(700, 528);
  for (auto _ : state) schaubild::zeichneAnteile(f.cr, 700, 528, namen, werte, {}, kProzent);
}
BENCHMARK(SchaubildAnteile)->Unit(benchmark::kMicrosecond);

// ⟨Z⟩ of 20 qubits, 180 high.
void SchaubildZ(benchmark::State& state) {
  std::vector<std::string> namen;
  std::vector<double> werte;
  for (int i = 0; i < 20; ++i) {
    namen.push_back(std::to_string(i));
    werte.push_back(std::cos(i));
  }
  Flaeche f(700, 180);
  for (auto _ : state) schaubild::zeichneZ(f.cr, 700, 180, namen, werte, {}, kProzent.zahl);
}
BENCHMARK(SchaubildZ)->Unit(benchmark::kMicrosecond);

// The comparison at its largest: 12 answers, 24 bars, 408 high.
void SchaubildPaare(benchmark::State& state) {
  std::vector<std::string> namen;
  std::vector<double> werte;
  for (int i = 0; i < 12; ++i) {
    namen.push_back(std::string(20, i % 2 ? '1' : '0'));
    werte.push_back(0.01 * i);
    werte.push_back(0.011 * i);
  }
  Flaeche f(700, 408);
  for (auto _ : state) {
    schaubild::zeichnePaare(f.cr, 700, 408, namen, werte, {"dieser Lauf", "Vergleich"}, {}, kProzent);
  }
}
BENCHMARK(SchaubildPaare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
