/*
 * Turns a run of gates into an ordered list of steps while holding at most one open group, a bond
 * pass or a diagonal block. A bond gate first closes an open block and any other gate first closes
 * an open pass, so the steps keep the order of the gates. Closing a group appends it as a step and
 * resets its accumulators. The end of the segment must close both kinds, or the last group would
 * be lost.
 */
#include "sector/sector_plan.h"

#include <cmath>

namespace sektor_cpu {

namespace {

cplx cis(double x) { return {std::cos(x), std::sin(x)}; }

// The step list is held by reference and must outlive the planner. The count of kept table bytes
// starts at zero in each planner, so the budget covers one planned segment.
class Planner {
 public:
  Planner(int n, int K, std::vector<Step>& steps, size_t budget)
      : n_(n), K_(K), steps_(steps), budget_(budget), phase0_(n, 1.0), phase1_(n, 1.0) {}

  void bond(const ph::Gate& g) {
    close_block();
    const int a = g.wires[0], b = g.wires[1];
    const uint64_t mask = (uint64_t{1} << a) | (uint64_t{1} << b);
    // A shared site would break the pass's disjoint bonds. With K = 3, bonds 0-1, 2-3 and 1-2 give
    // two passes, the third bond opening the second.
    if ((mask & used_) != 0 || pass_.k >= K_) close_pass();
    const double theta = g.params[0], delta = g.params[1];
    const int j = pass_.k++;
    pass_.p[j] = a;
    pass_.q[j] = b;
    pass_.c[j] = std::cos(theta);
    pass_.s[j] = std::sin(theta);
    phi_[j] = theta * delta / 2;
    used_ |= mask;
  }

  void diagonal(const ph::Gate& g) {
    // This runs before the identity check, so even an identity gate ends the open pass.
    close_pass();
    using enum ph::GateCode;
    if (g.code() == kI) return;
    dirty_ = true;
    const int q = g.wires[0];
    const double angle = g.params.empty() ? 0.0 : g.params[0];
    switch (g.code()) {
      case kCz:
      case kCp: {
        if (block_.pairs == kMaxPairs) {
          close_block();
          // Closing the full block cleared the flag; without setting it again, a new block holding
          // only this pair would never be emitted.
          dirty_ = true;
        }
        const int i = block_.pairs++;
        block_.pa[i] = q;
        block_.pb[i] = g.wires[1];
        block_.ph[i] = g.code() == kCz ? cplx(-1.0, 0.0) : cis(angle);
        break;
      }
      case kZ: phase1_[q] = mul(phase1_[q], {-1.0, 0.0}); break;
      case kS: phase1_[q] = mul(phase1_[q], {0.0, 1.0}); break;
      case kSdg: phase1_[q] = mul(phase1_[q], {0.0, -1.0}); break;
      case kT: phase1_[q] = mul(phase1_[q], cis(std::acos(-1.0) / 4)); break;
      case kTdg: phase1_[q] = mul(phase1_[q], cis(-std::acos(-1.0) / 4)); break;
      case kP: phase1_[q] = mul(phase1_[q], cis(angle)); break;
      case kRz:
        phase0_[q] = mul(phase0_[q], cis(-angle / 2));
        phase1_[q] = mul(phase1_[q], cis(angle / 2));
        break;
      default: break;
    }
  }

  void close_pass() {
    if (pass_.k == 0) return;
    const int k = pass_.k;
    pass_.usephase = 0;
    for (int j = 0; j < k; ++j)
      if (phi_[j] != 0.0) pass_.usephase = 1;
    for (int i = 0; i < (1 << k); ++i) {
      // With phi = {0.1, 0.2}, i = 2 means only bond 1 is antiparallel, so sigma = -0.1 + 0.2 =
      // 0.1.
      double sigma = 0;
      for (int j = 0; j < k; ++j) sigma += ((i >> j) & 1) ? phi_[j] : -phi_[j];
      pass_.fr[i] = std::cos(sigma);
      pass_.fi[i] = std::sin(sigma);
    }
    Step& s = steps_.emplace_back();
    s.kind = 0;
    s.pass = pass_;
    pass_ = BondPass{};
    used_ = 0;
    for (double& f : phi_) f = 0.0;
  }

  void close_block() {
    if (!dirty_) return;
    block_.chunks = (n_ + 15) / 16;
    Step& s = steps_.emplace_back();
    s.kind = 1;
    s.diag = block_;
    const size_t bytes = table_bytes(n_);
    // Comparing with the remaining budget avoids a sum that could overflow. Every block of a plan
    // needs the same number of bytes, so after one refusal all later blocks are refused too.
    if (kept_ <= budget_ && bytes <= budget_ - kept_) {
      kept_ += bytes;
      s.table.resize(static_cast<size_t>(block_.chunks) * kChunkEntries);
      build_table(n_, phase0_.data(), phase1_.data(), s.table.data());
    } else {
      s.phase0 = phase0_;
      s.phase1 = phase1_;
    }
    std::fill(phase0_.begin(), phase0_.end(), cplx(1.0, 0.0));
    std::fill(phase1_.begin(), phase1_.end(), cplx(1.0, 0.0));
    block_ = DiagBlock{};
    dirty_ = false;
  }

 private:
  const int n_;
  const int K_;
  std::vector<Step>& steps_;
  const size_t budget_;
  size_t kept_ = 0;
  BondPass pass_;
  uint64_t used_ = 0;
  double phi_[kMaxBonds] = {};
  DiagBlock block_;
  std::vector<cplx> phase0_;
  std::vector<cplx> phase1_;
  bool dirty_ = false;
};

}  // namespace

void build_table(int n, const cplx* phase0, const cplx* phase1, cplx* table) {
  // Entry j of a chunk after t sites is the product over its low t bits, so each site doubles the filled
  // prefix: the upper copy takes the site's bit-1 factor, the lower one its bit-0 factor.
  for (int c = 0; c * 16 < n; ++c) {
    cplx* t = table + static_cast<size_t>(c) * kChunkEntries;
    t[0] = {1.0, 0.0};
    size_t filled = 1;
    for (int b = 0; b < 16; ++b, filled *= 2) {
      const int site = 16 * c + b;
      if (site >= n) {
        // Bits of sites beyond n must not matter, so the prefix is repeated unchanged. For n = 20,
        // chunk 1 holds 16 distinct products repeated over its 65536 entries.
        std::copy(t, t + filled, t + filled);
        continue;
      }
      for (size_t j = 0; j < filled; ++j) {
        // The upper copy is written first because the next line overwrites t[j], which both
        // products need.
        t[j + filled] = mul(t[j], phase1[site]);
        t[j] = mul(t[j], phase0[site]);
      }
    }
  }
}

void plan_segment(const std::vector<ph::Gate>& gates, size_t begin, size_t end, int n, int K,
                  std::vector<Step>& steps, size_t table_budget) {
  Planner planner(n, K, steps, table_budget);
  for (size_t i = begin; i < end; ++i) {
    if (gates[i].code() == ph::GateCode::kXxz) planner.bond(gates[i]);
    else planner.diagonal(gates[i]);
  }
  planner.close_pass();
  planner.close_block();
}

// The caller must ensure that both ranges lie inside the gate list; they may overlap.
bool same_gates(const std::vector<ph::Gate>& gates, size_t a, size_t b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ph::Gate& x = gates[a + i];
    const ph::Gate& y = gates[b + i];
    // Matching parameter counts here keeps the loop below from reading past y's parameters.
    if (x.name != y.name || x.wires != y.wires || x.params.size() != y.params.size()) return false;
    for (size_t j = 0; j < x.params.size(); ++j)
      if (!(x.params[j] == y.params[j])) return false;
  }
  return true;
}

}  // namespace sektor_cpu
