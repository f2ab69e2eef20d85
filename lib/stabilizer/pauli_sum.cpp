#include "stabilizer/pauli_sum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "core/run_memory.h"
#include "core/run_state.h"
#include "stabilizer/code.h"
#include "stabilizer/conj.h"

namespace ps {

namespace {

using cd = std::complex<double>;

// i^p · c, exact for every p.
cd times_i_pow(cd c, int64_t p) {
  switch (p & 3) {
    case 0: return c;
    case 1: return {-c.imag(), c.real()};
    case 2: return {-c.real(), -c.imag()};
    default: return {c.imag(), -c.real()};
  }
}

int pc(uint64_t v) { return std::popcount(v); }

bool column_bit(const Pauli& p, int col, int n) {
  return col < n ? ((p.x >> col) & 1) != 0 : ((p.z >> (col - n)) & 1) != 0;
}

// How often the sampler looks at the cancel byte, in tries.
constexpr uint64_t kCancelStride = 4096;
constexpr uint64_t kMaxTries = 2000000;
// The sampler's amplitude cache: at most 2^20 entries per support group and 2^23 (64 MB) in all, and
// only for groups with enough members to pay for it.
constexpr int kCacheMaxRotations = 20;
constexpr size_t kCacheBudget = size_t{1} << 23;
constexpr size_t kCacheMinMembers = 16;

}  // namespace

Pauli conj_through(Pauli p, const ph::Gate& g) {
  const ph::GateCode code = g.code();
  if (!ph::is_clifford_code(code)) throw std::invalid_argument("Not a Clifford gate");
  const uint64_t a = uint64_t{1} << g.wires.at(0);
  const uint64_t b = ph::is_two_wire_clifford(code) ? uint64_t{1} << g.wires.at(1) : 0;
  return conj_code(p, code, a, b);
}

StabState::StabState(const cl::Clifford& tableau) : n(tableau.n()) {
  // Stabilizer rows as Hermitian Paulis: a Y factor is i·X·Z.
  std::vector<Pauli> rows;
  rows.reserve(n);
  for (int j = n; j < 2 * n; ++j)
    rows.push_back(hermitian(tableau.x_row(j)[0], tableau.z_row(j)[0], tableau.sign(j)));

  // X elimination: one generator per pivot qubit; its pivot is cleared from every other row and generator.
  std::vector<Pauli> rest = rows;
  for (int i = 0; i < n; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    auto it = std::find_if(rest.begin(), rest.end(), [&](const Pauli& p) { return (p.x & bit) != 0; });
    if (it == rest.end()) continue;
    const Pauli g = *it;
    rest.erase(it);
    for (Pauli& p : rest)
      if (p.x & bit) p = p * g;
    for (auto& [piv, p] : xgens)
      if (p.x & bit) p = p * g;
    xgens.emplace_back(i, g);
  }
  rank = static_cast<int32_t>(xgens.size());

  // The Z-type rows fix the parities of every support point.
  std::vector<std::pair<uint64_t, uint8_t>> cons;
  for (const Pauli& p : rest) {
    if (p.x != 0 || (p.phase & 1)) throw std::invalid_argument("Pauli sum: invalid Z row");
    cons.emplace_back(p.z, static_cast<uint8_t>(p.phase >> 1));
  }
  size_t pos = 0;
  std::vector<int> pivots;
  for (int k = 0; k < n && pos < cons.size(); ++k) {
    const uint64_t bit = uint64_t{1} << k;
    size_t at = pos;
    while (at < cons.size() && !(cons[at].first & bit)) ++at;
    if (at == cons.size()) continue;
    std::swap(cons[at], cons[pos]);
    for (size_t c = 0; c < cons.size(); ++c) {
      if (c == pos || !(cons[c].first & bit)) continue;
      cons[c].first ^= cons[pos].first;
      cons[c].second ^= cons[pos].second;
    }
    pivots.push_back(k);
    ++pos;
  }
  for (size_t c = pos; c < cons.size(); ++c)
    if (cons[c].second) throw std::invalid_argument("Pauli sum: inconsistent support");
  support_base = 0;
  for (size_t c = 0; c < pos; ++c)
    if (cons[c].second) support_base |= uint64_t{1} << pivots[c];

  // Echelon basis over the 2n columns (X bits first, then Z bits).
  rest = rows;
  for (int p = 0; p < 2 * n && !rest.empty(); ++p) {
    auto it = std::find_if(rest.begin(), rest.end(), [&](const Pauli& q) { return column_bit(q, p, n); });
    if (it == rest.end()) continue;
    const Pauli g = *it;
    rest.erase(it);
    for (Pauli& q : rest)
      if (column_bit(q, p, n)) q = q * g;
    basis.emplace_back(p, g);
  }
  if (!rest.empty()) throw std::invalid_argument("Pauli sum: tableau not full rank");
}

bool StabState::reduce(uint64_t x, uint64_t z, int32_t* tau) const {
  Pauli t;
  for (const auto& [col, g] : basis) {
    const bool has = col < n ? ((x >> col) & 1) != 0 : ((z >> (col - n)) & 1) != 0;
    if (!has) continue;
    x ^= g.x;
    z ^= g.z;
    t = t * g;
  }
  if (tau) *tau = t.phase;
  return x == 0 && z == 0;
}

bool StabState::congruent(uint64_t x, uint64_t z) const {
  for (const auto& [col, g] : basis) {
    const bool has = col < n ? ((x >> col) & 1) != 0 : ((z >> (col - n)) & 1) != 0;
    if (!has) continue;
    x ^= g.x;
    z ^= g.z;
  }
  return x == 0 && z == 0;
}

PauliSum::PauliSum(int n, const std::vector<ph::Gate>& /*gates*/, const cl::Clifford& tableau,
                   const std::vector<std::pair<Pauli, double>>& rotations)
    : n_(n), rotations_(static_cast<int32_t>(rotations.size())) {
  const int k = rotations_;
  if (k >= 60) throw std::length_error("vector");
  // The term tables hold 2^k coefficients, Paulis and coset indices at once. A rotation limit raised far
  // above its default would otherwise ask for more memory than the machine has and be killed while
  // touching it; refuse such a group with the memory refusal every method gives.
  const double table_bytes = std::ldexp(static_cast<double>(sizeof(cd) + sizeof(Pauli) + sizeof(int64_t)), k);
  if (table_bytes > static_cast<double>(ph::run_memory()) / 2)
    throw std::invalid_argument("Not enough memory for the state");
  stab_ = StabState(tableau);
  for (const auto& pr : rotations) axes_.push_back(pr.first);
  const uint64_t terms = uint64_t{1} << k;

  // Terms: c_s = prod_j (cos(θ_j/2) or -i·sin(θ_j/2)), ascending j; T_s = P_j ··· P_0 (later on the left).
  std::vector<cd> c(terms);
  std::vector<Pauli> t(terms);
  c[0] = 1.0;
  for (int j = 0; j < k; ++j) {
    const double half = rotations[j].second / 2;
    const cd f0(std::cos(half), 0.0), f1(0.0, -std::sin(half));
    const uint64_t bit = uint64_t{1} << j;
    for (uint64_t s = 0; s < bit; ++s) {
      c[s | bit] = c[s] * f1;
      c[s] = c[s] * f0;
      t[s | bit] = rotations[j].first * t[s];
    }
    ph::poll_cancel();
  }

  // Kernel: the subsets whose Pauli product is (up to a phase) in the stabilizer group, as a reduced basis.
  for (uint64_t s = 1; s < terms; ++s) {
    if ((s & 0xffff) == 0) ph::poll_cancel();
    if (!stab_.congruent(t[s].x, t[s].z)) continue;
    const uint64_t r = reduce_by_kernel(s);
    if (r == 0) continue;
    const int pivot = std::countr_zero(r);
    for (auto& [piv, sub] : kernel_)
      if ((sub >> pivot) & 1) sub ^= r;
    kernel_.emplace_back(pivot, r);
  }

  // Cosets, numbered by first occurrence; each term folds into its coset with <psi|T_r† T_s|psi>.
  coset_of_.assign(terms, -1);
  for (uint64_t s = 0; s < terms; ++s) {
    if ((s & 0xffff) == 0) ph::poll_cancel();
    const uint64_t r = reduce_by_kernel(s);
    if (coset_of_[r] < 0) {
      coset_of_[r] = static_cast<int64_t>(coef_.size());
      coef_.emplace_back(0.0, 0.0);
      reps_.push_back(t[r]);
      rep_masks_.push_back(r);
    }
    const Pauli& tr = t[r];
    const Pauli& ts = t[s];
    int32_t tau = 0;
    if (!stab_.reduce(tr.x ^ ts.x, tr.z ^ ts.z, &tau)) continue;
    const int64_t e = int64_t{ts.phase} + 2 * pc(tr.x & tr.z) + 2 * pc(tr.z & ts.x) - tr.phase - tau;
    coef_[coset_of_[r]] += times_i_pow(c[s], mod4(e));
  }
}

uint64_t PauliSum::reduce_by_kernel(uint64_t s) const {
  for (const auto& [piv, sub] : kernel_)
    if ((s >> piv) & 1) s ^= sub;
  return s;
}

double PauliSum::z(uint64_t mask) const {
  if (coef_.empty()) return 0.0;
  size_t t0 = coef_.size();
  for (size_t t = 0; t < reps_.size(); ++t)
    if (stab_.congruent(reps_[t].x, reps_[t].z ^ mask)) {
      t0 = t;
      break;
    }
  if (t0 == coef_.size()) return 0.0;
  const uint64_t b = rep_masks_[t0];
  cd sum(0.0, 0.0);
  for (size_t i = 0; i < reps_.size(); ++i) {
    const int64_t j = coset_of_[reduce_by_kernel(b ^ rep_masks_[i])];
    if (j < 0) continue;
    const Pauli& ri = reps_[i];
    const Pauli& rj = reps_[j];
    int32_t tau = 0;
    if (!stab_.reduce(ri.x ^ rj.x, mask ^ ri.z ^ rj.z, &tau)) continue;
    const int64_t e = int64_t{rj.phase} + 2 * pc(ri.x & ri.z) + 2 * pc((mask ^ ri.z) & rj.x) - ri.phase - tau;
    sum += times_i_pow(std::conj(coef_[i]) * coef_[j], mod4(e));
  }
  if (std::abs(sum.imag()) >= 1e-9) throw std::invalid_argument("Pauli sum: Z value not real");
  return sum.real();
}

namespace {

// One support group of the sampler: the cosets that move psi onto the same affine support.
struct Coset {
  uint64_t base = 0;
  std::vector<cd> coef;
  std::vector<uint64_t> masks;
  double bound = 0.0;
  // Every member's mask is c0 XOR the rotation columns of its subset, so |amp(d)|^2 depends on d only
  // through y(d) (bit j: parity of d AND column j): the same members flip sign together. `cached` says
  // this was checked; `weights` caches |amp|^2 by y (NaN until computed), built on first use.
  bool cached = false;
  std::vector<double> weights;
};

// |amp(d)|^2 as the acceptance test reads it: +inf when a component is infinite.
double weight_of(const Coset& g, uint64_t d) {
  cd amp(0.0, 0.0);
  for (size_t m = 0; m < g.coef.size(); ++m) amp += (pc(d & g.masks[m]) & 1) ? -g.coef[m] : g.coef[m];
  if (std::isinf(amp.real()) || std::isinf(amp.imag())) return HUGE_VAL;
  return amp.real() * amp.real() + amp.imag() * amp.imag();
}

// Reduces an X part by the X-type generators; *used gets the generators taken (bit l: generator l).
// The remainder and the coordinates are both linear in v.
uint64_t coordinates(const StabState& st, uint64_t v, uint64_t* used) {
  uint64_t u = 0;
  for (size_t l = 0; l < st.xgens.size(); ++l)
    if ((v >> st.xgens[l].first) & 1) {
      v ^= st.xgens[l].second.x;
      u |= uint64_t{1} << l;
    }
  if (used) *used = u;
  return v;
}

// phi(A): <x0 XOR sum_{l in A} v_l | psi> = i^phi(A) <x0|psi>.
int32_t phi(const StabState& st, uint64_t set) {
  Pauli p;
  for (size_t l = 0; l < st.xgens.size(); ++l)
    if ((set >> l) & 1) p = p * st.xgens[l].second;
  if (coordinates(st, p.x, nullptr) != 0) throw std::invalid_argument("Pauli sum: phase");
  return mod4(int64_t{p.phase} + 2 * pc(st.support_base & p.z));
}

// Rows of the symmetric GF(2) matrix B of the amplitude phases over the support.
std::vector<uint64_t> phase_matrix(const StabState& st) {
  const int r = st.rank;
  std::vector<int32_t> phi1(r);
  std::vector<uint64_t> brow(r, 0);
  for (int l = 0; l < r; ++l) {
    phi1[l] = phi(st, uint64_t{1} << l);
    if (phi1[l] & 1) brow[l] |= uint64_t{1} << l;
  }
  for (int a = 0; a < r; ++a)
    for (int b = a + 1; b < r; ++b) {
      const int32_t v = mod4(int64_t{phi(st, (uint64_t{1} << a) | (uint64_t{1} << b))} - phi1[a] - phi1[b]);
      if ((v >> 1) & 1) {
        brow[a] |= uint64_t{1} << b;
        brow[b] |= uint64_t{1} << a;
      }
    }
  return brow;
}

// Bit l set when Z^z anticommutes with support direction l.
uint64_t parity_row(const StabState& st, uint64_t z) {
  uint64_t o = 0;
  for (size_t l = 0; l < st.xgens.size(); ++l)
    if (pc(z & st.xgens[l].second.x) & 1) o |= uint64_t{1} << l;
  return o;
}

uint64_t times_b(const std::vector<uint64_t>& brow, uint64_t u) {
  uint64_t v = 0;
  for (size_t l = 0; l < brow.size(); ++l)
    if ((u >> l) & 1) v ^= brow[l];
  return v;
}

// XOR of vectors[l] over the set bits l of a word, eight bits per lookup: entry [t][byte] covers
// vectors 8t..8t+7 (missing ones count as zero).
using ByteTables = std::vector<std::array<uint64_t, 256>>;
ByteTables byte_tables(const std::vector<uint64_t>& vectors) {
  ByteTables tables((vectors.size() + 7) / 8);
  for (size_t t = 0; t < tables.size(); ++t) {
    tables[t][0] = 0;
    for (unsigned j = 1; j < 256; ++j) {
      const size_t l = t * 8 + static_cast<size_t>(std::countr_zero(j));
      tables[t][j] = tables[t][j & (j - 1)] ^ (l < vectors.size() ? vectors[l] : 0);
    }
  }
  return tables;
}

uint64_t lookup(const ByteTables& tables, uint64_t word) {
  uint64_t v = 0;
  for (size_t t = 0; t < tables.size(); ++t) v ^= tables[t][(word >> (8 * t)) & 0xff];
  return v;
}

}  // namespace

std::vector<uint64_t> PauliSum::sample(int shots, ph::Rng& rng) const {
  std::vector<uint64_t> out;
  if (shots <= 0) return out;
  const StabState& st = stab_;
  const int r = st.rank;
  const int k = rotations_;

  // 1. Support groups by reduced X part, ascending key; members ascending.
  std::vector<std::pair<uint64_t, uint32_t>> keyed(reps_.size());
  for (size_t t = 0; t < reps_.size(); ++t) keyed[t] = {coordinates(st, reps_[t].x, nullptr), static_cast<uint32_t>(t)};
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // 2. Phase structure of psi over the support.
  const std::vector<uint64_t> brow = phase_matrix(st);

  // Rotation columns a_j = o(P_j.z) XOR B·u(P_j.x), for the amplitude cache.
  const bool cache_possible = k <= kCacheMaxRotations;
  std::vector<uint64_t> column(k, 0);
  for (int j = 0; j < k; ++j) {
    uint64_t u = 0;
    coordinates(st, axes_[j].x, &u);
    column[j] = parity_row(st, axes_[j].z) ^ times_b(brow, u);
  }

  // 3-4. One Coset per group, with the members' signed coefficients and the group's bound.
  std::vector<Coset> groups;
  std::vector<double> cumulative;
  double total = 0.0;
  for (size_t i = 0; i < keyed.size();) {
    size_t end = i;
    while (end < keyed.size() && keyed[end].first == keyed[i].first) ++end;
    Coset g;
    const Pauli& first = reps_[keyed[i].second];
    g.base = st.support_base ^ first.x;
    uint64_t first_u = 0;
    coordinates(st, first.x, &first_u);
    const uint64_t c0 = times_b(brow, first_u);
    g.cached = cache_possible && end - i >= kCacheMinMembers;
    double sum_abs = 0.0;
    for (size_t m = i; m < end; ++m) {
      const uint32_t t = keyed[m].second;
      const Pauli& rep = reps_[t];
      uint64_t u = 0;
      if (coordinates(st, rep.x ^ first.x, &u) != 0) throw std::invalid_argument("Pauli sum: coordinates");
      const uint64_t o = parity_row(st, rep.z);
      const uint64_t mask = o ^ times_b(brow, u);
      const int64_t e = int64_t{rep.phase} + phi(st, u) + 2 * pc(u & o) + 2 * pc(rep.z & st.support_base);
      g.coef.push_back(times_i_pow(coef_[t], mod4(e)));
      g.masks.push_back(mask);
      sum_abs += std::hypot(coef_[t].real(), coef_[t].imag());
      if (g.cached) {
        uint64_t expect = c0;
        for (uint64_t s = rep_masks_[t]; s; s &= s - 1) expect ^= column[std::countr_zero(s)];
        if (expect != mask) g.cached = false;
      }
    }
    g.bound = sum_abs * sum_abs;
    total += g.bound;
    cumulative.push_back(total);
    groups.push_back(std::move(g));
    i = end;
  }

  // Support directions by coordinate bits; cache index y by coordinate bits.
  std::vector<uint64_t> directions(r), y_rows(cache_possible ? r : 0, 0);
  for (int l = 0; l < r; ++l) directions[l] = st.xgens[l].second.x;
  for (size_t l = 0; l < y_rows.size(); ++l)
    for (int j = 0; j < k; ++j)
      if ((column[j] >> l) & 1) y_rows[l] |= uint64_t{1} << j;
  const ByteTables dir = byte_tables(directions);
  const ByteTables ytab = byte_tables(y_rows);
  const uint64_t dmask = r >= 64 ? ~uint64_t{0} : (uint64_t{1} << r) - 1;
  size_t cache_left = kCacheBudget;

  // 5. Rejection sampling: group by bound, coordinates uniformly, accept with |amp|^2 / bound.
  out.resize(static_cast<size_t>(shots));
  uint64_t since_poll = 0;
  for (uint64_t& shot : out) {
    uint64_t tries = 0;
    for (;;) {
      if (tries == kMaxTries) throw std::invalid_argument("Pauli sum: sampling did not converge");
      ++tries;
      if (++since_poll == kCancelStride) {
        since_poll = 0;
        ph::poll_cancel();
      }
      const double target = total * ph::uniform(rng);
      size_t gi = static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
      if (gi >= groups.size()) gi = groups.size() - 1;
      Coset& g = groups[gi];
      const uint64_t d = rng() & dmask;
      if (g.cached && g.weights.empty() && cache_left >= (size_t{1} << k)) {
        g.weights.assign(size_t{1} << k, std::nan(""));
        cache_left -= size_t{1} << k;
      }
      double weight;
      if (!g.weights.empty()) {
        double& w = g.weights[lookup(ytab, d)];
        if (std::isnan(w)) w = weight_of(g, d);
        weight = w;
      } else {
        weight = weight_of(g, d);
      }
      const double u3 = ph::uniform(rng);
      if (!(g.bound * u3 < weight)) continue;
      shot = g.base ^ lookup(dir, d);
      break;
    }
  }
  return out;
}

}  // namespace ps
