// What the processor's dense engine may hold on this machine: a state of 2^w double amplitudes together
// with the engine's working memory must stay within 80 % of the memory a run may use (run_memory, within
// MemAvailable). Pure tests, nothing is allocated; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph {

// Bytes a dense run of w qubits needs beside its state: sampling (draws and shot words), the operation
// list and the per-thread working copies, with a fixed allowance for the rest.
uint64_t processor_working_bytes(int w, int shots, size_t operations);

// True when 16 * 2^w plus the working bytes are at most 80 % of the memory a run may use.
bool processor_holds(int w, int shots, size_t operations);

// The widest state the processor holds on this machine (no shots, a short program): at least 24 (a state
// of up to 24 qubits is always tried), at most 34.
int processor_dense_qubits();

}  // namespace ph
