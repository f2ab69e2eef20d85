// Speed of the Clifford fast path (text to shots), the tableau method and the Pauli-sum method.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/phasenhof.h"
#include "core/program.h"
#include "stabilizer/clifford_fast.h"
#include "numtext/numtext.h"
#include "stabilizer/pauli_sum_run.h"
#include "stabilizer/stabilizer_run.h"

namespace {

// The seven one-qubit names and four two-qubit names are drawn by index, with the moduli 7 and 4
// written out below; a change to either list must change its modulus too.
const char* const kOne[] = {"I", "H", "S", "SDG", "X", "Y", "Z"};
const char* const kTwo[] = {"CX", "CY", "CZ", "SWAP"};

// A random program over the eleven Clifford names, one instruction per line.
std::string random_clifford_body(int n, int lines, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string t;
  // Estimated at 10 bytes a line: with 60 qubits a two-qubit line takes at most 11 and a one-qubit
  // line at most 7, and about two thirds are one-qubit lines.
  t.reserve(static_cast<size_t>(lines) * 10);
  for (int i = 0; i < lines; ++i) {
    const int a = static_cast<int>(rng() % n);
    if (rng() % 3 == 0) {
      // Draws b from the n - 1 other qubits without a retry: values from a upwards move up by one.
      // With n = 60 and a = 5, a draw of 4 stays 4, 5 becomes 6 and 58 becomes 59. This needs n of
      // at least 2, since n = 1 would divide by zero.
      int b = static_cast<int>(rng() % (n - 1));
      if (b >= a) ++b;
      t += kTwo[rng() % 4];
      t += ' ' + std::to_string(a) + ' ' + std::to_string(b) + '\n';
    } else {
      t += kOne[rng() % 7];
      t += ' ' + std::to_string(a) + '\n';
    }
  }
  return t;
}

// Layers of random H or S on every qubit followed by CX on a random pairing of all qubits.
std::string layered_body(int n, int layers, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string t;
  std::vector<int> perm(n);
  for (int l = 0; l < layers; ++l) {
    for (int q = 0; q < n; ++q) t += (rng() & 1 ? "H " : "S ") + std::to_string(q) + '\n';
    // Starting again from the identity makes a layer's pairing depend only on the generator's
    // state. For 60 qubits a layer is 60 single-qubit lines and 30 CX lines, so 200 layers give
    // 18,000 instructions; with an odd n one qubit stays unpaired in each layer.
    for (int q = 0; q < n; ++q) perm[q] = q;
    std::shuffle(perm.begin(), perm.end(), rng);
    for (int q = 0; q + 1 < n; q += 2) t += "CX " + std::to_string(perm[q]) + ' ' + std::to_string(perm[q + 1]) + '\n';
  }
  return t;
}

// The body has no header line, so a header is filled in by hand for the reader. Its shot count and
// output do not carry over to the benchmarks, which pass their own to LoneRun.
std::vector<ph::Gate> parse_gates(int n, const std::string& body) {
  ph::ProgramHeader h;
  h.qubits = n;
  h.shots = 1;
  h.output = ph::Output::kSamples;
  return ph::read_instructions(h, body).gates;
}

// Header + prescan + tableau + outcome space + shots, as the program runner does it for one group.
void fast_path(benchmark::State& state, const std::string& text, int n) {
  std::vector<std::vector<int>> groups(1);
  for (int q = 0; q < n; ++q) groups[0].push_back(q);
  size_t shots = 0;
  for (auto _ : state) {
    // read_header stores here where the instructions begin, and the prescan gets a view from that
    // offset, so the body is not copied. Both steps are inside the loop and count towards the
    // time.
    size_t body = 0;
    const ph::ProgramHeader h = ph::read_header(text, &body);
    ph::CliffordScan scan;
    if (!ph::clifford_prescan(h, std::string_view(text).substr(body), &scan)) state.SkipWithError("prescan refused");
    // Seeding again from the header makes every iteration start from the same random state.
    ph::Rng rng(h.seed);
    auto r = ph::run_clifford_fast(scan, groups, h, rng);
    shots = r.shots.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["shots"] = static_cast<double>(shots);
}

// The peak covers the whole process up to now, so benchmarks that ran earlier can determine the
// value. Linux reports ru_maxrss in KiB, hence the division by 1024. Run a benchmark alone to get
// its own figure.
void peak_rss(benchmark::State& state) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_FastPath60x65536Samples(benchmark::State& state) {
  // The header gives qubits, shots, seed and output in that order. The body's generator has its
  // own seed, 1, which the Z, tableau and library variants of this size repeat so that they all
  // run the same circuit.
  const std::string text = "PHASENHOF_CORE_V1 60 2048 7 samples\n" + random_clifford_body(60, 65536, 1);
  fast_path(state, text, 60);
}
BENCHMARK(BM_FastPath60x65536Samples)->Unit(benchmark::kMillisecond);

void BM_FastPath60x65536Z(benchmark::State& state) {
  // The number after z is 2^60 - 1, a mask with the low 60 bits set, one for each qubit.
  const std::string text = "PHASENHOF_CORE_V1 60 1 7 z 1152921504606846975\n" + random_clifford_body(60, 65536, 1);
  fast_path(state, text, 60);
}
BENCHMARK(BM_FastPath60x65536Z)->Unit(benchmark::kMillisecond);

void BM_FastPathMillionShots(benchmark::State& state) {
  const std::string text = "PHASENHOF_CORE_V1 60 1048576 7 samples packed\n" + layered_body(60, 200, 3);
  // The counter is read after the loop, so it includes the memory the shots needed.
  fast_path(state, text, 60);
  peak_rss(state);
}
BENCHMARK(BM_FastPathMillionShots)->Unit(benchmark::kMillisecond);

// 100,000 shots of 60 qubits, 200 layers of random H/S and CX.
void BM_FastPath200Layers100kPacked(benchmark::State& state) {
  const std::string text = "PHASENHOF_CORE_V1 60 100000 7 samples packed\n" + layered_body(60, 200, 3);
  fast_path(state, text, 60);
}
BENCHMARK(BM_FastPath200Layers100kPacked)->Unit(benchmark::kMillisecond);

// The tableau method of the group runner on the same circuit shape, gates already parsed.
void BM_TableauRun60x65536(benchmark::State& state) {
  // Parsing happens once before the loop, so unlike the fast-path benchmarks this one times the
  // run alone. Circuit, shot count and seed match BM_FastPath60x65536Samples.
  const auto gates = parse_gates(60, random_clifford_body(60, 65536, 1));
  for (auto _ : state) {
    ph::Rng rng(7);
    // The LoneRun temporary lives until the end of this statement, so its ctx stays usable for the
    // whole call.
    auto r = cl::run_stabilizer({60, gates, 0}, ph::LoneRun(ph::Output::kSamples, 2048, rng).ctx);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TableauRun60x65536)->Unit(benchmark::kMillisecond);

void BM_TableauRun200Layers100k(benchmark::State& state) {
  const auto gates = parse_gates(60, layered_body(60, 200, 3));
  for (auto _ : state) {
    ph::Rng rng(7);
    auto r = cl::run_stabilizer({60, gates, 0}, ph::LoneRun(ph::Output::kSamples, 100000, rng).ctx);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TableauRun200Layers100k)->Unit(benchmark::kMillisecond);

// 30 qubits: 20 layers of Clifford gates with k rotations spread over the circuit.
std::vector<ph::Gate> pauli_circuit(int k) {
  std::string body = layered_body(30, 20, 11);
  // Only the rotations depend on k. The Clifford part always comes from seed 11 and has 20 × 45 =
  // 900 gates.
  std::mt19937_64 rng(k);
  auto gates = parse_gates(30, body);
  const char* rot[] = {"RX", "RY", "RZ"};
  for (int r = 0; r < k; ++r) {
    ph::Gate g;
    g.name = rot[r % 3];
    g.wires = {static_cast<int>(rng() % 30)};
    // Angles grow by 0.1 while the axes take turns: k = 4 gives RX 0.3, RY 0.4, RZ 0.5 and RX 0.6.
    g.params = {0.3 + 0.1 * r};
    // The position is drawn below the current size, so a rotation goes in front of an existing
    // gate and never at the very end. Later rotations may land before earlier ones.
    gates.insert(gates.begin() + static_cast<long>(rng() % gates.size()), g);
  }
  return gates;
}

void BM_PauliSumZ(benchmark::State& state) {
  const auto gates = pauli_circuit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ph::Rng rng(1);
    // The mask 0x7 selects qubits 0, 1 and 2; the sampling variant below passes 0 in its place.
    auto r = ps::run_pauli_sum({30, gates, 0x7}, ph::LoneRun(ph::Output::kZ, 1, rng).ctx);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PauliSumZ)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_PauliSumSamples(benchmark::State& state) {
  const auto gates = pauli_circuit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ph::Rng rng(1);
    auto r = ps::run_pauli_sum({30, gates, 0}, ph::LoneRun(ph::Output::kSamples, 2048, rng).ctx);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PauliSumSamples)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

// The same programs through the library's exported call, as the application runs them. The frame
// method is switched off so that the group runner answers rotation programs with the Pauli sum.
void through_library(benchmark::State& state, const std::string& text) {
  // The static runs this once per process, on the first call, and the comma operator sets the
  // variable before the library starts. A failed start is remembered, so every later library
  // benchmark reports it as well.
  static const int started = (setenv("PH_RAHMEN", "0", 1), ph_start(1));
  if (started != 0) state.SkipWithError("ph_start failed");
  size_t length = 0;
  for (auto _ : state) {
    const char* answer = ph_rechnen(text.data(), text.size());
    length = std::strlen(answer);
    // Compares the first eight characters, {"error" with its closing quote, so only an answer
    // whose first key is error counts as a failure. The strlen above walks the whole answer and is
    // part of the measured time.
    if (std::strncmp(answer, "{\"error\"", 8) == 0) state.SkipWithError(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(length);
}

void BM_Library60x65536Samples(benchmark::State& state) {
  through_library(state, "PHASENHOF_CORE_V1 60 2048 7 samples\n" + random_clifford_body(60, 65536, 1));
}
BENCHMARK(BM_Library60x65536Samples)->Unit(benchmark::kMillisecond);

void BM_Library60x65536Z(benchmark::State& state) {
  through_library(state, "PHASENHOF_CORE_V1 60 1 7 z 1152921504606846975\n" + random_clifford_body(60, 65536, 1));
}
BENCHMARK(BM_Library60x65536Z)->Unit(benchmark::kMillisecond);

void BM_Library200Layers100kPacked(benchmark::State& state) {
  through_library(state, "PHASENHOF_CORE_V1 60 100000 7 samples packed\n" + layered_body(60, 200, 3));
}
BENCHMARK(BM_Library200Layers100kPacked)->Unit(benchmark::kMillisecond);

void BM_LibraryMillionShotsPacked(benchmark::State& state) {
  through_library(state, "PHASENHOF_CORE_V1 60 1048576 7 samples packed\n" + layered_body(60, 200, 3));
  peak_rss(state);
}
BENCHMARK(BM_LibraryMillionShotsPacked)->Unit(benchmark::kMillisecond);

// Writes the circuit of pauli_circuit back as program text, wires before angles, so that the
// library gets the same gates as the direct benchmarks for the same k. The header asks for 2048
// shots with either output.
std::string pauli_text(int k, const char* output) {
  std::string t = std::string("PHASENHOF_CORE_V1 30 2048 7 ") + output + "\n";
  for (const ph::Gate& g : pauli_circuit(k)) {
    t += g.name;
    for (int w : g.wires) t += ' ' + std::to_string(w);
    for (double p : g.params) {
      t += ' ';
      ph::append_g17(t, p);
    }
    t += '\n';
  }
  return t;
}

void BM_LibraryPauliSumSamples(benchmark::State& state) {
  through_library(state, pauli_text(static_cast<int>(state.range(0)), "samples"));
}
BENCHMARK(BM_LibraryPauliSumSamples)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_LibraryPauliSumZ(benchmark::State& state) {
  // The 7 is the same three-qubit mask that BM_PauliSumZ passes as 0x7.
  through_library(state, pauli_text(static_cast<int>(state.range(0)), "z 7"));
}
BENCHMARK(BM_LibraryPauliSumZ)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
