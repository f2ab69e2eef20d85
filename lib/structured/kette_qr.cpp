/*
 * Factors a matrix by Householder reflections with column pivoting and forms both factors
 * explicitly. qr_pivot works on a column-major copy: it picks a pivot column, reflects it and the
 * columns to its right, and repeats until the rank is used up; the stored reflections are then
 * replayed to form q. Both stages can hand disjoint column ranges to a Pool, whose workers wait on
 * their own counters until run or the destructor bumps them. A column's arithmetic does not depend
 * on who performs it.
 */
#include "structured/kette_qr.h"

#include <algorithm>
#include <cmath>

namespace kette {

Pool::Pool(unsigned count) : count_(std::max(count, 1u)), slots_(new Slot[count_]) {
  workers_.reserve(count_ - 1);
  try {
    for (unsigned i = 1; i < count_; ++i) workers_.emplace_back([this, i] { serve(i); });
  } catch (...) {
    // The destructor does not run when the constructor throws, and destroying a joinable
    // std::thread ends the program, so the workers already started are stopped and joined here.
    stop_.store(true);
    for (size_t i = 0; i < workers_.size(); ++i) slots_[i + 1].go.fetch_add(1), slots_[i + 1].go.notify_one();
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

Pool::~Pool() {
  // Set before the counters move, so that a woken worker sees the stop instead of calling job_.
  stop_.store(true);
  for (unsigned i = 1; i < count_; ++i) {
    slots_[i].go.fetch_add(1);
    slots_[i].go.notify_one();
  }
  for (std::thread& t : workers_) t.join();
}

void Pool::run(const std::function<void(unsigned)>& job, unsigned active) {
  active = std::clamp(active, 1u, count_);
  // job_ and pending_ must be in place before the first counter moves, as a woken worker uses
  // both. The pointer stays valid because run waits for pending_ to reach 0.
  job_ = &job;
  pending_.store(active - 1);
  for (unsigned i = 1; i < active; ++i) {
    slots_[i].go.fetch_add(1);
    slots_[i].go.notify_one();
  }
  job(0);
  for (unsigned left = pending_.load(); left != 0; left = pending_.load()) pending_.wait(left);
}

void Pool::serve(unsigned index) {
  std::atomic<unsigned>& go = slots_[index].go;
  unsigned served = 0;
  for (;;) {
    // Returns at once if the counter already differs from served, so a bump that comes before the
    // wait is not lost.
    go.wait(served);
    served = go.load();
    if (stop_.load()) return;
    (*job_)(index);
    if (pending_.fetch_sub(1) == 1) pending_.notify_one();
  }
}

namespace {

// Column j of the column-major working matrix with m rows.
struct Work {
  std::vector<cplx> e;
  size_t m;
  cplx* col(size_t j) { return e.data() + j * m; }
};

// x ← x − τ·v·(vᴴx) on rows g..m-1 of one column; v has m − g entries.
void reflect(const cplx* v, double tau, cplx* x, size_t len) {
  double sr = 0, si = 0;
  for (size_t i = 0; i < len; ++i) {
    const double vr = v[i].real(), vi = v[i].imag(), xr = x[i].real(), xi = x[i].imag();
    sr += vr * xr + vi * xi;
    si += vr * xi - vi * xr;
  }
  sr *= tau;
  si *= tau;
  for (size_t i = 0; i < len; ++i) {
    const double vr = v[i].real(), vi = v[i].imag();
    x[i] = cplx(x[i].real() - (vr * sr - vi * si), x[i].imag() - (vr * si + vi * sr));
  }
}

// Participants for `work` entry updates spread over `items` columns: one per 16,384 entries (a wake-up
// costs about as much as that many updates), at least two columns each, at most `count`.
size_t helpers(size_t work, size_t items, size_t count) {
  // 81,600 updates over 255 columns with count 4 give min(4, 4, 127) = 4 participants; 16,000
  // updates give 1.
  return std::max<size_t>(1, std::min({count, work / 16384, items / 2}));
}

double norm2(const cplx* x, size_t len) {
  double s = 0;
  for (size_t i = 0; i < len; ++i) s += x[i].real() * x[i].real() + x[i].imag() * x[i].imag();
  return s;
}

}  // namespace

QR qr_pivot(const std::vector<cplx>& a, size_t m, size_t n, unsigned threads) {
  Work w{std::vector<cplx>(m * n), m};
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j) w.e[j * m + i] = a[i * n + j];
  std::vector<size_t> perm(n);
  for (size_t j = 0; j < n; ++j) perm[j] = j;
  std::vector<double> nu(n);
  for (size_t j = 0; j < n; ++j) nu[j] = norm2(w.col(j), m);

  std::unique_ptr<Pool> pool;
  if (threads >= 2 && m * n >= 65536) pool = std::make_unique<Pool>(threads);

  std::vector<std::vector<cplx>> vs;
  std::vector<double> taus;
  const size_t steps = std::min(m, n);
  double rho0 = 0;
  for (size_t g = 0; g < steps; ++g) {
    size_t best = g;
    for (size_t i = g + 1; i < n; ++i)
      if (nu[i] > nu[best]) best = i;
    if (best != g) {
      // Whole columns are swapped, including the finished r entries above row g; nu and perm must
      // follow.
      std::swap_ranges(w.col(g), w.col(g) + m, w.col(best));
      std::swap(nu[g], nu[best]);
      std::swap(perm[g], perm[best]);
    }
    const size_t len = m - g;
    cplx* x = w.col(g) + g;
    // Computed afresh, since nu[g] carries the rounding of its repeated subtractions.
    const double sigma = norm2(x, len);
    if (sigma == 0) break;
    const double rho = std::sqrt(sigma);
    if (g == 0) rho0 = rho;
    if (rho <= 1e-13 * rho0) break;
    const double ax = std::abs(x[0]);
    const cplx phi = ax == 0 ? cplx(1) : x[0] / ax;
    std::vector<cplx> v(x, x + len);
    // Adding rho along the phase of x[0] avoids cancellation. For x = (3, 4): rho = 5, v = (8, 4),
    // tau = 2/80, vᴴx = 40, so x becomes (−5, 0).
    v[0] += phi * rho;
    const double vv = norm2(v.data(), len);
    const double tau = vv == 0 ? 0.0 : 2.0 / vv;
    if (tau != 0) {
      reflect(v.data(), tau, x, len);
      const size_t rest = n - g - 1;
      auto columns = [&](size_t from, size_t to) {
        for (size_t j = from; j < to; ++j) reflect(v.data(), tau, w.col(j) + g, len);
      };
      const size_t count = pool ? helpers(len * rest, rest, pool->count()) : 1;
      if (count > 1) {
        // The shares are contiguous without gap or overlap: 255 columns over 4 participants split
        // at 0, 63, 127, 191, 255.
        pool->run([&](unsigned p) { columns(g + 1 + p * rest / count, g + 1 + (p + 1) * rest / count); },
                  static_cast<unsigned>(count));
      } else {
        columns(g + 1, n);
      }
    }
    // Takes row g's share out of the remaining squared norm; rounding could push it below zero,
    // hence the clamp.
    for (size_t i = g + 1; i < n; ++i) nu[i] = std::max(0.0, nu[i] - std::norm(w.col(i)[g]));
    vs.push_back(std::move(v));
    taus.push_back(tau);
  }
  // A zero matrix stores no reflection but still gets one column: q is the first unit vector, r a
  // zero row.
  const size_t k = std::max<size_t>(vs.size(), 1);

  QR out;
  out.m = m;
  out.n = n;
  out.k = k;
  out.r.assign(k * n, 0.0);
  // perm[i] is the original position of working column i, so r comes out in a's column order.
  for (size_t j = 0; j < k; ++j)
    for (size_t i = j; i < n; ++i) out.r[j * n + perm[i]] = w.col(i)[j];
  out.q.assign(m * k, 0.0);
  auto build_q = [&](size_t from, size_t to) {
    std::vector<cplx> col(m);
    for (size_t c = from; c < to; ++c) {
      std::fill(col.begin(), col.end(), cplx(0));
      col[c] = 1.0;
      // q is the product of the reflections in the order they were made, so the last one acts on
      // the unit vector first.
      for (size_t g = vs.size(); g-- > 0;)
        if (taus[g] != 0) reflect(vs[g].data(), taus[g], col.data() + g, m - g);
      for (size_t i = 0; i < m; ++i) out.q[i * k + c] = col[i];
    }
  };
  const size_t q_count = pool ? helpers(m * k * vs.size(), k, pool->count()) : 1;
  if (q_count > 1) {
    pool->run([&](unsigned p) { build_q(p * k / q_count, (p + 1) * k / q_count); }, static_cast<unsigned>(q_count));
  } else {
    build_q(0, k);
  }
  return out;
}

}  // namespace kette
