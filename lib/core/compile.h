// Gate compilation and the rewriting passes over a group's operation list. Pure functions of their
// arguments (no settings are read); every pass returns or writes a new list and shares the tables of the
// operations it copies. The name sets are built once under the first-use guard.
#pragma once

#include <functional>
#include <vector>

#include "core/op.h"
#include "core/program.h"

namespace ph {

// One compiled operation per instruction; "Unsupported gate" (invalid argument) for any other name.
Op compile(const Gate& gate);

// Unconditioned RX, RY, RZ, P, T or TDG: the rotations the frame and Pauli-sum methods count.
bool is_rotation(const Gate& gate);

// Multiplies every chain of unconditioned one-qubit matrices on a position into the chain's first
// operation. n is the group's qubit count.
std::vector<Op> fuse(const std::vector<Op>& ops, int n);

// Removes diagonal operations that no later operation can turn into a change of a measured probability.
std::vector<Op> drop_trailing_diagonals(const std::vector<Op>& ops, int n, unsigned long& dropped);

// Removes operations that act trivially on positions still in |0> (changes at most the global phase).
std::vector<Op> drop_leading_gates(const std::vector<Op>& ops, int n, unsigned long& dropped);

// The passes of a static group before it runs: leading gates on |0> dropped, trailing diagonals dropped,
// one-qubit chains fused, trailing diagonals dropped again (the fusion can make new ones). With
// `keep_diagonals` (a full state is asked for, or diagonals must stay) only the fusion. The counters of
// the dropped operations grow by what each pass removed.
std::vector<Op> prepare_static(std::vector<Op> ops, int n, bool keep_diagonals, unsigned long& leading,
                               unsigned long& trailing);

// Folds every run of `min_stretch` (at least two) or more unconditioned diagonal operations into one kind 5
// table over the low `bits` positions; shorter runs stay as they are. The folded operations must act below
// `bits` (else std::logic_error, before any table is built). bits above 59: std::length_error.
void merge_diagonals(std::vector<Op>& ops, int bits, size_t min_stretch = 2);

// Whether no engine can take a dense state of n qubits in the layout the gates allow: `fits(n, real,
// unitary)` is the engines' memory test (the processor's, the graphics state's). False below 25 qubits.
using GpuFits = std::function<bool(int n, bool real, bool unitary)>;
bool dense_blocked(int n, const std::vector<Gate>& gates, const GpuFits& fits);

}  // namespace ph
