#include "structured/netz_tensor.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "structured/netz_gemm.h"

namespace netz {

std::vector<std::complex<double>> permuted(const Tensor& t, const std::vector<int>& order) {
  if (order == t.legs) return t.data;
  const size_t c = t.legs.size();
  std::vector<size_t> dest(c);  // destination bit of source position p
  for (size_t p = 0; p < c; ++p) {
    const auto it = std::find(order.begin(), order.end(), t.legs[p]);
    if (it == order.end()) throw std::logic_error("permute: Bein fehlt");
    dest[p] = c - 1 - static_cast<size_t>(it - order.begin());
  }
  // Two half-width tables: the high h source bits and the low c - h source bits.
  const size_t h = c / 2, low = c - h;
  std::vector<uint64_t> hi(size_t{1} << h, 0), lo(size_t{1} << low, 0);
  for (uint64_t x = 0; x < hi.size(); ++x)
    for (size_t p = 0; p < h; ++p)
      if ((x >> (h - 1 - p)) & 1) hi[x] |= uint64_t{1} << dest[p];
  for (uint64_t x = 0; x < lo.size(); ++x)
    for (size_t p = h; p < c; ++p)
      if ((x >> (c - 1 - p)) & 1) lo[x] |= uint64_t{1} << dest[p];
  std::vector<std::complex<double>> out(t.data.size());
  const uint64_t low_mask = (uint64_t{1} << low) - 1;
  for (uint64_t i = 0; i < t.data.size(); ++i) out[hi[i >> low] | lo[i & low_mask]] = t.data[i];
  return out;
}

Tensor contract(const Tensor& a, const Tensor& b) {
  std::vector<int> shared, a_free, b_free;
  for (int l : a.legs) (std::find(b.legs.begin(), b.legs.end(), l) != b.legs.end() ? shared : a_free).push_back(l);
  for (int l : b.legs)
    if (std::find(a.legs.begin(), a.legs.end(), l) == a.legs.end()) b_free.push_back(l);
  std::vector<int> a_order = a_free, b_order = shared;
  a_order.insert(a_order.end(), shared.begin(), shared.end());
  b_order.insert(b_order.end(), b_free.begin(), b_free.end());
  const std::vector<std::complex<double>> am = permuted(a, a_order), bm = permuted(b, b_order);
  Tensor out;
  out.legs = a_free;
  out.legs.insert(out.legs.end(), b_free.begin(), b_free.end());
  const size_t m = size_t{1} << a_free.size(), k = size_t{1} << shared.size(), n = size_t{1} << b_free.size();
  out.data.assign(m * n, 0.0);
  gemm(am, bm, out.data, m, k, n);
  return out;
}

}  // namespace netz
