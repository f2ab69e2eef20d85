// Batched sampling of a frame schedule: every shot has its own vector, the shots' Pauli corrections are
// bit-sliced 64 shots to a word, random bits come from xoshiro256** seeded by the run's generator.
// Memory is bounded: shots are processed in chunks whose vectors fit a fixed budget, with the same
// answers as one pass. sample_batch spreads shots over its own std::threads (never the worker pool).
#pragma once

#include <cstdint>
#include <vector>

#include "core/random.h"
#include "stabilizer/frame_kernels.h"
#include "stabilizer/frame_sched.h"
#include "stabilizer/pauli.h"

namespace rf {

// xoshiro256**, seeded with four successive draws of the given engine.
struct Xoshiro {
  explicit Xoshiro(ph::Rng& engine);
  uint64_t next();
  double next_double() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  uint64_t s[4];
};

// Per-shot Pauli corrections in frame qubits and the outcome bits, 64 shots per word
// (row q, word w, bit b: qubit or outcome q of shot 64w + b).
struct Batch {
  Batch(int qubits, int shots);
  uint64_t* x(int q) { return xrows.data() + static_cast<size_t>(q) * words; }
  uint64_t* z(int q) { return zrows.data() + static_cast<size_t>(q) * words; }
  uint64_t* out(int r) { return outcomes.data() + static_cast<size_t>(r) * words; }
  // Conjugates every correction by the controlled Pauli with control qubit a and target p.
  void cq(int a, const ps::Pauli& p, std::vector<uint64_t>& scratch);

  int qubits;
  int shot_count;
  int words;
  std::vector<uint64_t> xrows, zrows, outcomes;
};

// Most bytes of shot vectors a batch holds at once (at least one shot's vector). Small enough to stay in
// a core's cache while every operation walks all shots of the chunk.
inline constexpr uint64_t kBatchVectorBytes = uint64_t{1} << 20;

// Measures slot `slot` of one unnormalised shot vector of `size` amplitudes with the uniform u: outcome
// 1 exactly when u·(p0 + p1) >= p0; the kept half moves to the front (size / 2 amplitudes) and is
// rescaled only when its weight is positive and below 1e-150. Returns the outcome.
int measure_slot(Amp* v, uint64_t size, int slot, double u);

// Exactly `shots` shot words (bit j = qubit j), in shot order; four draws of `engine`. Shot vectors are
// held for at most max(1, vector_bytes / (16·2^peak)) shots at a time; the answer does not depend on it.
std::vector<uint64_t> sample_batch_one(const Sched& sched, int shots, ph::Rng& engine,
                                       uint64_t vector_bytes = kBatchVectorBytes);

// Threads for a batched run of `shots` shots (1 = run on the calling thread), from run_threads.
int batch_threads(const Sched& sched, int shots);

// Shots of each of t threads: equal multiples of 64, the rest dealt out 64 at a time from thread 0 on.
std::vector<int> batch_shares(int shots, int t);

// `shots` shot words made by `threads` threads (t draws of `engine` seed them), grouped by thread.
std::vector<uint64_t> sample_batch(const Sched& sched, int shots, ph::Rng& engine, int threads);

}  // namespace rf
