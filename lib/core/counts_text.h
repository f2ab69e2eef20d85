// The "counts" object body of a samples answer ("key":count,... without braces): every distinct shot word
// once, in ascending order, its key the word's low `qubits` bits with qubit qubits-1 first. Written straight
// into the answer's buffer, which grows once to the exact length; no allocation per answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ph {

// Sorts `shots` in place and appends the body to `out`; returns the number of distinct words.
uint64_t append_counts(std::string& out, std::vector<uint64_t>& shots, int qubits);

// Sorts words in ascending order (a radix sort over the bytes in which they differ).
void sort_words(std::vector<uint64_t>& words);

}  // namespace ph
