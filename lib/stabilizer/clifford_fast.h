// The Clifford fast path of the program runner: a strict prescan of the raw instruction text that
// accepts pure Clifford programs, and their simulation in one tableau of 64-bit columns over all qubits.
// Runs on the calling thread only; failures are std::invalid_argument. Nothing survives a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program.h"
#include "core/random.h"
#include "stabilizer/code.h"
#include "stabilizer/outcome_state.h"

namespace ph {

// What the prescan hands the runner in place of Gate records.
struct CliffordScan {
  std::vector<cl::Code> codes;             // one record per instruction line, in line order
  uint64_t used = 0;                       // qubits that some record names
  std::vector<std::pair<int, int>> pairs;  // (first, second) wires of two-wire records, first met, once each
};

// Tries the prescan on the instruction text (`body`: everything after the header's line break). True
// with *scan filled when the program takes the fast path; false leaves *scan empty.
bool clifford_prescan(const ProgramHeader& header, std::string_view body, CliffordScan* scan);

// The fast path's answer and run values.
struct CliffordFastResult {
  double expectation = 1.0;         // output z
  std::vector<uint64_t> shots;      // output samples: header.shots words, bit q = qubit q
  uint64_t operations = 0;          // records of the reported groups
  int largest_group = 0;
  double simulate_seconds = 0.0;
  double sample_seconds = 0.0;
  std::vector<std::string> group_details;  // one JSON object per reported group, in group order
};

// Simulates the records and answers the header's output for the runner's groups (each ascending,
// ordered by smallest qubit). Output samples takes one draw of `rng` per shot when the outcome has any
// randomness, none otherwise; output z draws nothing.
CliffordFastResult run_clifford_fast(const CliffordScan& scan, const std::vector<std::vector<int>>& groups,
                                     const ProgramHeader& header, Rng& rng);

// The outcome distribution of the records applied to |0..0> on n qubits (n <= 64).
cl::State clifford_outcomes(int n, const std::vector<cl::Code>& codes);

}  // namespace ph
