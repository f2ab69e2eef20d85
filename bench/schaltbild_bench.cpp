// The editor side of the Pro window without a display: a 400-column, 60-wire diagram drawn into an image
// surface (the 600 × 400 part a pane shows, and the whole 18,466 px canvas), the help pass over a text of
// 1,999,999 UTF-16 units, and the three texts of each history row for 1,000 runs.
#include <benchmark/benchmark.h>

#include <random>

#include "profi/views/editor_modell.h"
#include "profi/views/schaltbild.h"
#include "profi/views/verlauf_modell.h"

namespace {

// Each of the 400 columns holds 20 gates, one for every wire triple starting at q = 0, 3, ..., 57,
// so the view has 8,000 gates. The fixed seed gives both drawing benchmarks the same diagram.
Programmansicht grosseAnsicht() {
  Programmansicht p;
  p.qubits = 60;
  p.spalten = 400;
  std::mt19937 zufall(7);
  const char* namen[] = {"H", "RX", "CX", "CZ", "M", "SDG", "SWAP", "CCX"};
  for (int k = 0; k < 400; ++k) {
    for (int q = 0; q + 2 < 60; q += 3) {
      Gatter g;
      g.name = namen[zufall() % 8];
      g.spalte = k;
      // Three wires are the starting value and remain for CCX alone; the next two lines narrow the
      // other names. Two-wire gates take q and q + 2, so their link crosses the wire between them.
      g.qubits = {q, q + 1, q + 2};
      if (g.name == "H" || g.name == "RX" || g.name == "M" || g.name == "SDG") g.qubits = {q};
      if (g.name == "CX" || g.name == "CZ" || g.name == "SWAP") g.qubits = {q, q + 2};
      if (g.name == "RX") g.winkel = {0.5};
      p.gatter.push_back(g);
    }
  }
  return p;
}

void SichtbarerTeil(benchmark::State& state) {
  const Programmansicht p = grosseAnsicht();
  const schaltbild::Farben farben;
  const Zahlform zf = Zahlform::aus("de_DE.UTF-8");
  cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 400);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(flaeche);
    // The shift and the range passed below must agree: canvas x 9000 lands on surface x 0, and
    // 9600 is the right edge of the 600 px surface. A new context in each iteration keeps the
    // shifts from adding up.
    cairo_translate(cr, -9000, -500);  // the part in view, somewhere in the middle
    schaltbild::zeichnen(cr, p, farben, zf, {9000, 9600});
    cairo_destroy(cr);
    // Completes any pending drawing inside the timed iteration.
    cairo_surface_flush(flaeche);
  }
  cairo_surface_destroy(flaeche);
}
BENCHMARK(SichtbarerTeil)->Unit(benchmark::kMillisecond);

void GanzeLeinwand(benchmark::State& state) {
  const Programmansicht p = grosseAnsicht();
  const schaltbild::Farben farben;
  const Zahlform zf = Zahlform::aus("de_DE.UTF-8");
  auto g = schaltbild::groesse(p);
  cairo_surface_t* flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.breite, g.hoehe);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(flaeche);
    schaltbild::zeichnen(cr, p, farben, zf);
    cairo_destroy(cr);
    cairo_surface_flush(flaeche);
  }
  cairo_surface_destroy(flaeche);
  state.counters["breite"] = g.breite;
  state.counters["hoehe"] = g.hoehe;
}
BENCHMARK(GanzeLeinwand)->Unit(benchmark::kMillisecond);

void Hilfedurchgang(benchmark::State& state) {
  // Program lines of both formats until 1,999,999 units.
  const char* zeilen[] = {"  h q[0];\n", "cx q[0], q[1];\n", "if (c==1) x q[2];\n", "IF 3 1 X 0\n", "// note\n",
                          "RZ 4 0.25\n"};
  std::string text;
  // The longest line has 18 characters, so the loop ends between 40 and 23 characters below the
  // limit. The fill after it is thus 22 to 39 characters and its unsigned subtraction cannot wrap.
  // All text is ASCII, so bytes and UTF-16 units count alike.
  for (size_t i = 0; text.size() < editor_modell::kHilfeGrenze - 40; ++i) text += zeilen[i % 6];
  text.append(editor_modell::kHilfeGrenze - 1 - text.size(), 'x');
  size_t stellen = 0;
  for (auto _ : state) {
    auto t = editor_modell::hilfen(text);
    stellen = t ? t->size() : 0;
    benchmark::DoNotOptimize(t);
  }
  state.counters["tooltips"] = static_cast<double>(stellen);
}
BENCHMARK(Hilfedurchgang)->Unit(benchmark::kMillisecond);

void VerlaufZeilen(benchmark::State& state) {
  std::vector<Lauf> verlauf(1000);
  for (size_t i = 0; i < verlauf.size(); ++i) {
    verlauf[i].titel = "Lauf " + std::to_string(i);
    verlauf[i].qubits = static_cast<int64_t>(i % 30);
    verlauf[i].einstellungen.schuesse = 1048576;
    // Only odd rows get a Rechenweg, so zeile2 is timed on runs with and without one.
    if (i % 2) verlauf[i].weg = Rechenweg{"statevector", "CPU", "exact", 0, 0, 0, 0, 0, 0, 1, ""};
  }
  const Zahlform zf = Zahlform::aus("de_DE.UTF-8");
  for (auto _ : state) {
    // Summing the lengths gives the loop a result that depends on every text built.
    size_t zeichen = 0;
    for (const Lauf& l : verlauf) zeichen += verlauf_modell::zeile2(l, zf).size() + verlauf_modell::datum(l.datum).size();
    benchmark::DoNotOptimize(zeichen);
  }
}
BENCHMARK(VerlaufZeilen)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
