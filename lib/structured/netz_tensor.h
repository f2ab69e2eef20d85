// Tensors of the network methods: every leg has dimension 2, the first leg is the most significant bit
// of the entry index. Re-layout for another leg order and contraction of two tensors over their shared
// labels (through netz::gemm). Plain values; a `Spare` belongs to one caller.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace netz {

// An allocator whose vectors leave the entries that resize adds unwritten (entries given a value, as in
// assign or push_back, are constructed as usual). For storage whose every entry is written next: its
// pages are first touched by the threads that write them, not zero-filled on the caller's.
template <class T>
struct Unfilled : std::allocator<T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  template <class U>
  struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() noexcept = default;
  template <class U>
  Unfilled(const Unfilled<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class A, class... R>
  void construct(U* p, A&& a, R&&... r) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<R>(r)...);
  }
};

// Entries of a tensor; a fresh or grown Entries holds unspecified values until written.
using Entries = std::vector<std::complex<double>, Unfilled<std::complex<double>>>;

struct Tensor {
  std::vector<int> legs;
  Entries data;  // 2^legs.size() entries
};

// Storage that a sequence of contractions no longer needs, handed to later tensors of a fitting size so
// that they need no fresh pages. Holds at most `limit` bytes of storage; the oldest goes first.
class Spare {
 public:
  explicit Spare(size_t limit_bytes) : limit_(limit_bytes) {}
  // `size` entries of any contents.
  Entries take(size_t size);
  void give(Entries&& v);
  void raise_limit(size_t limit_bytes) { limit_ = limit_bytes > limit_ ? limit_bytes : limit_; }

 private:
  size_t limit_;
  size_t held_ = 0;
  std::vector<Entries> kept_;
};

// The entries of `t` laid out for the leg order `order` (a permutation of t.legs). Throws
// std::logic_error("permute: Bein fehlt") when a leg of t is not in order. Large tensors are laid out
// on the library's worker pool (up to netz::THREADS parts, at least 32,768 entries each).
Entries permuted(const Tensor& t, const std::vector<int>& order, Spare* spare = nullptr);

// A·B summed over every label the two share; legs: A's free legs, then B's free legs. With `spare`, the
// re-laid operands come from and go back to it, and so may the result's storage.
Tensor contract(const Tensor& a, const Tensor& b, Spare* spare = nullptr);

}  // namespace netz
