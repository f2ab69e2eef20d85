// Column-pivoted Householder QR of a complex matrix, cut only where a column's remaining norm falls to
// 1e-13 of the first pivot's. Large factorisations share their column updates out on a private team of
// threads (kette::Pool) that lives for one call; each update uses as many of them as its size pays for.
#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kette {

using cplx = std::complex<double>;

// A (m × n) ≈ q (m × k, orthonormal columns) · r (k × n, column permutation undone); 1 <= k <= min(m, n).
struct QR {
  std::vector<cplx> q;
  std::vector<cplx> r;
  size_t m = 0, n = 0, k = 0;
};

// A is row-major m × n; threads < 2 keeps all work on the caller.
QR qr_pivot(const std::vector<cplx>& a, size_t m, size_t n, unsigned threads);

// count participants (the caller is participant 0); run(job, active) calls job(i) on participants
// 0 … active − 1 (active clamped to 1 … count) and returns when they are done. Workers sleep (futex)
// between jobs and only those a job needs are woken. Used from one thread at a time.
class Pool {
 public:
  explicit Pool(unsigned count);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void run(const std::function<void(unsigned)>& job, unsigned active = ~0u);
  unsigned count() const { return count_; }

 private:
  // One wake-up word per worker, each on its own cache line.
  struct alignas(64) Slot {
    std::atomic<unsigned> go{0};
  };
  void serve(unsigned index);

  unsigned count_;
  std::unique_ptr<Slot[]> slots_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stop_{false};
  const std::function<void(unsigned)>* job_ = nullptr;
  std::atomic<unsigned> pending_{0};
};

}  // namespace kette
