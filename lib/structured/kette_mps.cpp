/*
 * Keeps an n-qubit state as a chain of site tensors, with entry (l, s, r) at (2l + s)·right + r.
 * Gates on two qubits first route them to neighbouring sites, then merge both tensors, apply the
 * matrix and split the result again by a pivoted QR, which sets the new bond. Once all gates are
 * in, right_canonical must run before sample, while zexp works in either form. The maps site_of_
 * and qubit_at_ are inverse to each other and translate between qubit numbers and chain positions.
 */
#include "structured/kette_mps.h"

#include <cmath>
#include <stdexcept>

#include "core/run_state.h"
#include "structured/kette_order.h"
#include "structured/netz_gates.h"
#include "structured/netz_gemm.h"
#include "structured/netz_text.h"

namespace kette {

using netz::fixed;

namespace {

// Row-major 4×4 matrix that trades the values 01 and 10 of two neighbouring sites and leaves 00
// and 11 alone.
const std::vector<cplx>& exchange_matrix() {
  static const std::vector<cplx> sw = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  return sw;
}

// The (left × right) slice of a site for bit s.
std::vector<cplx> slice(const Site& site, int s) {
  std::vector<cplx> out(site.left * site.right);
  for (uint64_t l = 0; l < site.left; ++l)
    for (uint64_t r = 0; r < site.right; ++r) out[l * site.right + r] = site.t[(l * 2 + static_cast<uint64_t>(s)) * site.right + r];
  return out;
}

std::vector<cplx> adjoint(const std::vector<cplx>& a, size_t rows, size_t cols) {
  std::vector<cplx> out(rows * cols);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) out[j * rows + i] = std::conj(a[i * cols + j]);
  return out;
}

std::string count_text(uint64_t v) { return std::to_string(v); }

// Adds the seconds of its lifetime to a counter.
class Timed {
 public:
  // Keeps a reference, so the counter must outlive the object; the inner scopes at the uses end
  // the timing right after the measured call.
  explicit Timed(double& sum) : sum_(sum), t0_(std::chrono::steady_clock::now()) {}
  ~Timed() { sum_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count(); }

 private:
  double& sum_;
  std::chrono::steady_clock::time_point t0_;
};

}  // namespace

MPS::MPS(int n, const std::vector<int>& order, uint64_t bond_limit, double limit_s, unsigned threads,
         Clock::time_point start)
    : n_(n),
      sites_(static_cast<size_t>(n)),
      site_of_(static_cast<size_t>(n)),
      qubit_at_(order),
      bond_limit_(bond_limit),
      limit_s_(limit_s),
      threads_(std::max(threads, 1u)),
      start_(start) {
  // Inverts the order: {2, 0, 1} puts qubit 2 on site 0, qubit 0 on site 1 and qubit 1 on site 2.
  for (int p = 0; p < n; ++p) site_of_[static_cast<size_t>(order[static_cast<size_t>(p)])] = p;
}

double MPS::seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

// Checked only between splits, so a single long decomposition can overrun the limit before the
// refusal comes.
void MPS::budget(const char* phase) {
  ph::poll_cancel();
  const double e = seconds();
  if (e > limit_s_)
    throw netz::Refusal("kette_zu_langsam", "Kette zu langsam: " + std::string(phase) + " nach " + fixed(e, 1) +
                                                " s (Grenze " + fixed(limit_s_, 0) + " s), Bindungsdimension " +
                                                count_text(max_bond_));
}

void MPS::gate(const netz::Gate& g) {
  if (g.wires.size() == 3) {
    const int c = g.wires[0], d = g.wires[1], e = g.wires[2];
    // The textbook Toffoli circuit with controls c, d and target e, in fifteen gates that each
    // take the paths below. The order matters, as the gates on e do not commute.
    const netz::Gate seq[] = {{"H", {e}, {}},     {"CX", {d, e}, {}}, {"TDG", {e}, {}}, {"CX", {c, e}, {}},
                              {"T", {e}, {}},     {"CX", {d, e}, {}}, {"TDG", {e}, {}}, {"CX", {c, e}, {}},
                              {"T", {d}, {}},     {"T", {e}, {}},     {"H", {e}, {}},   {"CX", {c, d}, {}},
                              {"T", {c}, {}},     {"TDG", {d}, {}},   {"CX", {c, d}, {}}};
    for (const netz::Gate& x : seq) gate(x);
    return;
  }
  if (g.wires.empty() || g.wires.size() > 3) throw netz::Refusal("kette_ungueltig", "Kette: Gatter mit 1 bis 3 Qubits");
  std::vector<cplx> m = netz::gate_matrix(g);
  if (g.wires.size() == 1) {
    one(g.wires[0], m);
    return;
  }
  const int w0 = g.wires[0], w1 = g.wires[1];
  // Routing changes which sites hold the qubits, so site_of_ is read again afterwards. The
  // callback exchanges tensor contents only; both maps go to route by name for that reason.
  const int left = route(qubit_at_, site_of_, w0, w1, [&](int cut) { two_sites(cut, exchange_matrix()); });
  if (site_of_[static_cast<size_t>(w1)] != left) {
    std::vector<cplx> swapped(16);
    // The matrix reads the first wire as the high bit, and two_sites reads the left site as the
    // high bit. With w1 on the left, indices 1 and 2 trade places in rows and columns; 0 and 3
    // stay.
    auto flip = [](size_t x) { return ((x & 1) << 1) | (x >> 1); };
    for (size_t r = 0; r < 4; ++r)
      for (size_t c = 0; c < 4; ++c) swapped[flip(r) * 4 + flip(c)] = m[r * 4 + c];
    m = std::move(swapped);
  }
  two_sites(left, m);
}

// Mixes the s = 0 and s = 1 entries of each (l, r) in place; bonds stay as they are, so no split
// is needed. Both old values are copied first because the second line still needs x.
void MPS::one(int qubit, const std::vector<cplx>& u) {
  Site& s = sites_[static_cast<size_t>(site_of_[static_cast<size_t>(qubit)])];
  for (uint64_t l = 0; l < s.left; ++l)
    for (uint64_t r = 0; r < s.right; ++r) {
      cplx& a = s.t[(l * 2) * s.right + r];
      cplx& b = s.t[(l * 2 + 1) * s.right + r];
      const cplx x = a, y = b;
      a = u[0] * x + u[1] * y;
      b = u[2] * x + u[3] * y;
    }
}

void MPS::two_sites(int i, const std::vector<cplx>& g) {
  Site& s1 = sites_[static_cast<size_t>(i)];
  Site& s2 = sites_[static_cast<size_t>(i) + 1];
  const size_t a = s1.left, j = s1.right, b = s2.right;
  // The shared bond j is summed away, leaving a matrix with row 2l + s1 and column s2·b + r.
  std::vector<cplx> theta(2 * a * 2 * b, 0.0);
  {
    const Timed timed(gemm_seconds_);
    netz::gemm(s1.t, s2.t, theta, 2 * a, j, 2 * b);
  }
  // Entry (2l + s1, s2·b + r); the gate mixes the four (s1, s2) values of each (l, r).
  for (size_t l = 0; l < a; ++l)
    for (size_t r = 0; r < b; ++r) {
      cplx old[4], now[4];
      for (size_t u = 0; u < 4; ++u) old[u] = theta[(2 * l + (u >> 1)) * 2 * b + (u & 1) * b + r];
      for (size_t x = 0; x < 4; ++x) {
        now[x] = 0.0;
        for (size_t u = 0; u < 4; ++u)
          if (g[x * 4 + u] != cplx(0)) now[x] += g[x * 4 + u] * old[u];
      }
      for (size_t x = 0; x < 4; ++x) theta[(2 * l + (x >> 1)) * 2 * b + (x & 1) * b + r] = now[x];
    }
  QR f = [&] {
    const Timed timed(qr_seconds_);
    return qr_pivot(theta, 2 * a, 2 * b, threads_);
  }();
  ++splits_;
  // Refuses before either site is written, so the chain still holds the state from before this
  // split.
  if (f.k > bond_limit_)
    throw netz::Refusal("kette_zu_breit", "Kette zu breit: Bindungsdimension " + count_text(f.k) + " über der Grenze " +
                                              count_text(bond_limit_) + " nach " + count_text(splits_) +
                                              " Aufspaltungen (" + fixed(seconds(), 1) + " s)");
  max_bond_ = std::max<uint64_t>(max_bond_, f.k);
  s1.right = f.k;
  // The factors already have the site layout: q is 2a × k and r is k × 2b, so they move in without
  // reordering. This needs r with its columns in their original order.
  s1.t = std::move(f.q);
  s2.left = f.k;
  s2.t = std::move(f.r);
  if (splits_ % 16 == 0) budget("Aufbau");
}

// Goes from the last site to site 1. The QR of the adjoint, A† = QR, gives A = R†Q†: Q† has
// orthonormal rows and stays, R† is multiplied into the left neighbour. Site 0 ends up carrying
// the whole norm. A bond cannot grow here, since k is at most left, so the bond limit is not
// tested.
void MPS::right_canonical() {
  for (int i = n_ - 1; i >= 1; --i) {
    Site& s = sites_[static_cast<size_t>(i)];
    Site& prev = sites_[static_cast<size_t>(i) - 1];
    const size_t left = s.left, cols = 2 * s.right;
    QR f = [&] {
      const Timed timed(qr_seconds_);
      return qr_pivot(adjoint(s.t, left, cols), cols, left, threads_);
    }();
    ++splits_;
    s.left = f.k;
    s.t = adjoint(f.q, cols, f.k);                 // k × 2·right
    const std::vector<cplx> rh = adjoint(f.r, f.k, left);  // left × k
    std::vector<cplx> t(2 * prev.left * f.k, 0.0);
    {
      const Timed timed(gemm_seconds_);
      netz::gemm(prev.t, rh, t, 2 * prev.left, left, f.k);
    }
    prev.t = std::move(t);
    prev.right = f.k;
    if (i % 8 == 0) budget("Normierung");
  }
}

// Sweeps left to right with an l × l matrix e, replacing it by the sum over s of ±A_s† e A_s. The
// sign is minus for s = 1 on qubits in the mask. Mask 0 therefore gives the squared norm.
double MPS::zexp(uint64_t mask) const {
  if (n_ < 1) return 1.0;
  std::vector<cplx> e = {1.0};
  for (int p = 0; p < n_; ++p) {
    const Site& s = sites_[static_cast<size_t>(p)];
    const size_t l = s.left, r = s.right;
    const bool flip = (mask >> qubit_at_[static_cast<size_t>(p)]) & 1;
    std::vector<cplx> next(r * r, 0.0);
    for (int bit = 0; bit < 2; ++bit) {
      const std::vector<cplx> a = slice(s, bit);
      std::vector<cplx> ea(l * r, 0.0);
      netz::gemm(e, a, ea, l, l, r);
      std::vector<cplx> ah = adjoint(a, l, r);
      if (bit == 1 && flip)
        for (cplx& x : ah) x = -x;
      // Both bit values add into the same next, so it is zeroed once per site and not between the
      // two products.
      netz::gemm(ah, ea, next, r, l, r);
    }
    e = std::move(next);
  }
  return e[0].real();
}

// Draws the bits site by site, each conditioned on those before it. The squared lengths of y0 and
// y1 are the right weights only because the sites further right have orthonormal rows.
uint64_t MPS::sample(std::mt19937_64& rng) const {
  // y·A_s as one row of 2·left entries (y in the places of bit s, zeros elsewhere) times the whole site
  // tensor: the product skips the zeros, so nothing is copied out of the site.
  std::vector<cplx> y = {1.0}, wide, y0, y1;
  uint64_t shot = 0;
  for (int p = 0; p < n_; ++p) {
    const Site& s = sites_[static_cast<size_t>(p)];
    wide.assign(2 * s.left, 0.0);
    // For left = 2 and y = (a, b), wide is (a, 0, b, 0) here and (0, a, 0, b) for bit 1, matching
    // the rows 2l + s.
    for (uint64_t l = 0; l < s.left; ++l) wide[2 * l] = y[l];
    y0.assign(s.right, 0.0);
    netz::gemm(wide.data(), s.t.data(), y0.data(), 1, 2 * s.left, s.right);
    for (uint64_t l = 0; l < s.left; ++l) wide[2 * l] = 0.0, wide[2 * l + 1] = y[l];
    y1.assign(s.right, 0.0);
    netz::gemm(wide.data(), s.t.data(), y1.data(), 1, 2 * s.left, s.right);
    double p0 = 0, p1 = 0;
    for (const cplx& x : y0) p0 += std::norm(x);
    for (const cplx& x : y1) p1 += std::norm(x);
    const double u = static_cast<double>(rng()) * 0x1p-64;
    // Scaling by p0 + p1 tolerates rounding in the norm. With p0 = 0.36, p1 = 0.64 and u = 0.5,
    // 0.5 < 0.36 fails and the bit is 1.
    const bool zero = (p0 + p1) * u < p0;
    if (!zero) shot |= uint64_t{1} << qubit_at_[static_cast<size_t>(p)];
    // Restores y to unit length so that weights do not shrink along the chain; the floor avoids
    // dividing by zero.
    const double f = 1.0 / std::sqrt(std::max(zero ? p0 : p1, 1e-300));
    y.swap(zero ? y0 : y1);
    for (cplx& x : y) x *= f;
  }
  return shot;
}

}  // namespace kette
