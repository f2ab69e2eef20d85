// Reading the editor text into the diagram form and converting it to OpenQASM, at the sizes an editor
// holds: 65,536 native lines and 10,000 OpenQASM lines.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "profi/programm_leser.h"
#include "profi/umschreiben.h"

namespace {

// A 20-qubit native program of `zeilen` one-, two- and three-qubit gates with angles.
std::string nativ(int zeilen) {
  // The fixed seed gives the same text on every run, so timings of different builds compare like
  // with like.
  std::mt19937 zufall(7);
  std::string t = "# Schichten\nQUBITS 20\n";
  for (int i = 0; i < zeilen; ++i) {
    // The second draw is 0 to 18, so b lies 1 to 19 places after a, modulo 20, and can't equal it:
    // a = 19 with a draw of 18 gives 38 % 20 = 18. Both draws happen even for one-qubit gates.
    const int a = static_cast<int>(zufall() % 20), b = (a + 1 + static_cast<int>(zufall() % 19)) % 20;
    switch (i % 4) {
      case 0:
        t += "H " + std::to_string(a) + "\n";
        break;
      case 1:
        t += "RZ " + std::to_string(a) + " 0.39269908169872414\n";
        break;
      case 2:
        t += "CX " + std::to_string(a) + " " + std::to_string(b) + "\n";
        break;
      default:
        t += "CP " + std::to_string(a) + " " + std::to_string(b) + " 1.5707963267948966\n";
        break;
    }
  }
  return t;
}

// Here `zeilen` is the length of the whole text: four header lines and the closing measure leave
// 9,995 gates out of 10,000. In nativ it counts gates alone, with two more lines on top.
std::string openqasm(int zeilen) {
  std::mt19937 zufall(7);
  std::string t = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[20];\ncreg c[20];\n";
  for (int i = 0; i < zeilen - 5; ++i) {
    const int a = static_cast<int>(zufall() % 20), b = (a + 1 + static_cast<int>(zufall() % 19)) % 20;
    switch (i % 3) {
      case 0:
        t += "h q[" + std::to_string(a) + "];\n";
        break;
      case 1:
        // The angle stands as an expression, while nativ writes pi/8 out as a decimal.
        t += "rz(pi/8) q[" + std::to_string(a) + "];\n";
        break;
      default:
        t += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        break;
    }
  }
  return t + "measure q -> c;\n";
}

void BM_LesenNativ(benchmark::State& state) {
  // Built before the loop, so generating the text is not timed.
  const std::string text = nativ(65536);
  for (auto _ : state) benchmark::DoNotOptimize(ProgrammLeser::lesen(text, ProgrammFormat::eigen));
  // Read after the loop, when iterations() holds the final count; the total yields bytes per
  // second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LesenOpenQASM(benchmark::State& state) {
  const std::string text = openqasm(10000);
  for (auto _ : state) benchmark::DoNotOptimize(ProgrammLeser::lesen(text, ProgrammFormat::qasm));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NachOpenQASM(benchmark::State& state) {
  // The same text as in BM_LesenNativ, so the two times compare directly.
  const std::string text = nativ(65536);
  for (auto _ : state) benchmark::DoNotOptimize(ProgrammLeser::nachOpenQASM(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_LesenNativ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LesenOpenQASM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NachOpenQASM)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
