/*
 * Hands out vectors from spares sorted by power-of-two capacity. Requests round up and returned
 * capacities round down, so whichever spare lies in a class is large enough for it.
 */
#include "stabilizer/vector_pool.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace rf {

namespace {

uint64_t bytes(const Vec& v) { return v.capacity() * sizeof(Amp); }

}  // namespace

Vec VectorPool::take(uint64_t size) {
  // Rounds up: 1000 gives bit_width(999) = 10, a capacity of 1024; exactly 1024 also gives 10.
  const int c = size <= 1 ? 0 : std::min(63, static_cast<int>(std::bit_width(size - 1)));
  std::vector<Vec>& spare = spare_[c];
  Vec v;
  if (spare.empty()) {
    v.reserve(uint64_t{1} << c);
  } else {
    v.swap(spare.back());
    spare.pop_back();
    spare_bytes_ -= bytes(v);
  }
  used_bytes_ += bytes(v);
  peak_used_bytes_ = std::max(peak_used_bytes_, used_bytes_);
  return v;
}

Vec VectorPool::copy(const Vec& from) {
  Vec v = take(from.size());
  v.assign(from.begin(), from.end());
  return v;
}

void VectorPool::reserve(Vec& v, uint64_t size) {
  if (v.capacity() >= size) return;
  Vec larger = take(size);
  larger.assign(v.begin(), v.end());
  give(std::move(v));
  v = std::move(larger);
}

void VectorPool::give(Vec&& v) {
  Vec gone = std::move(v);
  v = Vec();
  const uint64_t capacity = gone.capacity();
  if (capacity == 0) return;
  const uint64_t b = capacity * sizeof(Amp);
  // Vectors from elsewhere were never counted as used, so the subtraction stops at zero instead of
  // wrapping.
  used_bytes_ -= std::min(used_bytes_, b);
  if (spare_bytes_ + b > peak_used_bytes_) return;  // more than the run ever used at once: freed here
  gone.clear();
  spare_bytes_ += b;
  spare_[63 - std::countl_zero(capacity | 1)].push_back(std::move(gone));
}

}  // namespace rf
