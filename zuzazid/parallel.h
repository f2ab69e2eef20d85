// parallel_for: runs f(i) for i < n on min(n, threads) plain threads, indices in strides, joined
// before it returns. The first error (in thread order) is rethrown with its text after all joins.
#pragma once

#include <functional>

namespace zuzazid {

void parallel_for(long n, int threads, const std::function<void(long)>& f);

}  // namespace zuzazid
