// Translation time of OpenQASM programs of typical and of maximal size.
#include <benchmark/benchmark.h>

#include <string>

#include "qasm/qasm.h"

namespace {

const std::string kBell =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0],q[1];\nmeasure q -> c;\n";

// Layers of rotations and entanglers on 60 qubits, written with library gates and expressions.
std::string schichten(int layers) {
  std::string t = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[60];\ncreg c[60];\n";
  for (int l = 0; l < layers; ++l) {
    t += "rx(pi/" + std::to_string(l + 2) + ") q;\n";
    for (int i = 0; i + 1 < 60; i += 2) t += "rzz(0.1*" + std::to_string(i) + ") q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];\n";
    for (int i = 1; i + 1 < 60; i += 2) t += "ch q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];\n";
  }
  return t + "measure q -> c;\n";
}

void translate_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(ph::qasm::translate(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Bell(benchmark::State& state) { translate_text(state, kBell); }
void BM_Layers(benchmark::State& state) { translate_text(state, schichten(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_Bell);
// Each layer is 353 native lines: 8 layers give 2,824, 185 layers 65,305, close to the native limit.
BENCHMARK(BM_Layers)->Arg(8)->Arg(185)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
