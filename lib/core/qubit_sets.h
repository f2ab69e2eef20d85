// Disjoint sets of qubits (union-find with path halving). The root of a set is always its smallest
// qubit, so groups read off the roots come out ordered by their smallest qubit. Not thread-safe.
#pragma once

#include <cstddef>
#include <numeric>
#include <vector>

namespace ph {

class QubitSets {
 public:
  explicit QubitSets(int n) : parent_(static_cast<size_t>(n)) { std::iota(parent_.begin(), parent_.end(), 0); }

  int size() const { return static_cast<int>(parent_.size()); }

  // The smallest qubit of q's set.
  int find(int q) {
    while (parent_[static_cast<size_t>(q)] != q) {
      parent_[static_cast<size_t>(q)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(q)])];
      q = parent_[static_cast<size_t>(q)];
    }
    return q;
  }

  // Merges the sets of a and b; the larger root points to the smaller.
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (a < b) parent_[static_cast<size_t>(b)] = a;
    else parent_[static_cast<size_t>(a)] = b;
  }

  // One set of every qubit.
  void join_all() {
    for (int q = 1; q < size(); ++q) join(0, q);
  }

 private:
  std::vector<int> parent_;
};

}  // namespace ph
