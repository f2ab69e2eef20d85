#include "structured/netz_tensor.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/huge_pages.h"
#include "core/workers.h"
#include "structured/netz_gemm.h"

namespace netz {

using cplx = std::complex<double>;

Entries Spare::take(size_t size) {
  // The smallest kept storage that holds `size` entries.
  size_t best = kept_.size();
  for (size_t i = 0; i < kept_.size(); ++i) {
    const size_t c = kept_[i].capacity();
    if (c >= size && (best == kept_.size() || c < kept_[best].capacity())) best = i;
  }
  if (best == kept_.size()) {
    // Fresh storage of a large tensor comes in huge pages: far fewer faults when it is first written.
    Entries v;
    v.reserve(size);
    if (size * sizeof(cplx) >= ph::kHugeAdviceMin) ph::advise_huge(v.data(), size * sizeof(cplx));
    v.resize(size);
    return v;
  }
  Entries v = std::move(kept_[best]);
  kept_.erase(kept_.begin() + static_cast<long>(best));
  held_ -= v.capacity() * sizeof(cplx);
  v.resize(size);
  return v;
}

void Spare::give(Entries&& v) {
  const size_t bytes = v.capacity() * sizeof(cplx);
  if (bytes == 0 || bytes > limit_) return;
  held_ += bytes;
  kept_.push_back(std::move(v));
  while (held_ > limit_) {
    held_ -= kept_.front().capacity() * sizeof(cplx);
    kept_.erase(kept_.begin());
  }
}

Entries permuted(const Tensor& t, const std::vector<int>& order, Spare* spare) {
  if (order == t.legs) return t.data;
  const size_t c = t.legs.size();
  std::vector<size_t> from(c);  // source bit of destination position q
  for (size_t p = 0; p < c; ++p) {
    const auto it = std::find(order.begin(), order.end(), t.legs[p]);
    if (it == order.end()) throw std::logic_error("permute: Bein fehlt");
    from[static_cast<size_t>(it - order.begin())] = c - 1 - p;
  }
  // Every destination entry reads its source through two half-width tables (the high h and the low
  // c - h destination bits): the writes run in order, so fresh pages are filled front to back by the
  // thread that owns them, and the scattered side is the reads.
  const size_t h = c / 2, low = c - h;
  std::vector<uint64_t> hi(size_t{1} << h, 0), lo(size_t{1} << low, 0);
  for (uint64_t x = 0; x < hi.size(); ++x)
    for (size_t q = 0; q < h; ++q)
      if ((x >> (h - 1 - q)) & 1) hi[x] |= uint64_t{1} << from[q];
  for (uint64_t x = 0; x < lo.size(); ++x)
    for (size_t q = h; q < c; ++q)
      if ((x >> (c - 1 - q)) & 1) lo[x] |= uint64_t{1} << from[q];
  Entries out = spare ? spare->take(t.data.size()) : Entries(t.data.size());
  const uint64_t low_mask = (uint64_t{1} << low) - 1;
  const cplx* in = t.data.data();
  cplx* to = out.data();
  const auto move = [&](uint64_t first, uint64_t last) {
    for (uint64_t i = first; i < last; ++i) to[i] = in[hi[i >> low] | lo[i & low_mask]];
  };
  // Each part writes its own range; one part per 2^15 entries at most.
  const uint64_t total = t.data.size();
  const int parts = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(THREADS, 1)), total >> 15));
  if (parts < 2) {
    move(0, total);
  } else {
    ph::chunks(total, parts, [&](int, unsigned long long first, unsigned long long last) { move(first, last); });
  }
  return out;
}

Tensor contract(const Tensor& a, const Tensor& b, Spare* spare) {
  std::vector<int> shared, a_free, b_free;
  for (int l : a.legs) (std::find(b.legs.begin(), b.legs.end(), l) != b.legs.end() ? shared : a_free).push_back(l);
  for (int l : b.legs)
    if (std::find(a.legs.begin(), a.legs.end(), l) == a.legs.end()) b_free.push_back(l);
  std::vector<int> a_order = a_free, b_order = shared;
  a_order.insert(a_order.end(), shared.begin(), shared.end());
  b_order.insert(b_order.end(), b_free.begin(), b_free.end());
  // An operand already in the needed order is read where it is.
  Entries am, bm;
  const cplx* ap = a.data.data();
  const cplx* bp = b.data.data();
  if (a_order != a.legs) am = permuted(a, a_order, spare), ap = am.data();
  if (b_order != b.legs) bm = permuted(b, b_order, spare), bp = bm.data();
  Tensor out;
  out.legs = a_free;
  out.legs.insert(out.legs.end(), b_free.begin(), b_free.end());
  const size_t m = size_t{1} << a_free.size(), k = size_t{1} << shared.size(), n = size_t{1} << b_free.size();
  out.data = spare ? spare->take(m * n) : Entries(m * n);
  gemm_set(ap, bp, out.data.data(), m, k, n);
  if (spare) {
    spare->give(std::move(am));
    spare->give(std::move(bm));
  }
  return out;
}

}  // namespace netz
