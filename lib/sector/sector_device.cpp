/*
 * Runs a series on the graphics card and reads one density row back after each segment. run_device
 * fills the aux slots with the patterns and, up to kRankTableSites, the rank tables, then sets the
 * start amplitude. plan_segment yields the steps that DevicePlan turns into argument blocks and
 * kernel dispatches. The host touches the amplitudes only after phm::sync, and the buffers are
 * released once the last row is written.
 */
#include "sector/sector_device.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "core/run_state.h"
#include "gpu/phm.h"
#include "sector/sector_choice.h"
#include "sector/sector_occupation.h"
#include "sector/sector_tables.h"

namespace sektor_cpu {

namespace phm = ph::phm;

SekPassM pass_args(const BondPass& pass, uint64_t dim, int n) {
  SekPassM a;
  a.dim = dim;
  a.k = static_cast<uint32_t>(pass.k);
  a.usephase = static_cast<uint32_t>(pass.usephase);
  // Must agree with the condition in run_device under which aux slots 1 and 2 are filled; hA
  // likewise has to equal the h used there.
  a.lin = n <= kRankTableSites ? 1 : 0;
  a.hA = static_cast<uint32_t>(n / 2);
  for (int j = 0; j < pass.k; ++j) {
    a.p[j] = pass.p[j];
    a.q[j] = pass.q[j];
    split(pass.c[j], a.ch[j], a.cl[j]);
    split(pass.s[j], a.sh[j], a.sl[j]);
  }
  // A pass of k bonds has 2^k factors, so two bonds fill 4 of the 64 places and the rest stay
  // zero.
  for (int i = 0; i < (1 << pass.k); ++i) {
    split(pass.fr[i], a.frh[i], a.frl[i]);
    split(pass.fi[i], a.fih[i], a.fil[i]);
  }
  return a;
}

// Leaves toff at zero; DevicePlan::load sets it once the block's table has its place in aux slot
// 3.
SekDiagM diag_args(const DiagBlock& block, uint64_t dim) {
  SekDiagM a;
  a.dim = dim;
  a.chunks = static_cast<uint32_t>(block.chunks);
  a.pairs = static_cast<uint32_t>(block.pairs);
  for (int i = 0; i < block.pairs; ++i) {
    a.pa[i] = block.pa[i];
    a.pb[i] = block.pb[i];
    split(block.ph[i].real(), a.prh[i], a.prl[i]);
    split(block.ph[i].imag(), a.pih[i], a.pil[i]);
  }
  return a;
}

// The bond count becomes a single digit, which suffices because bonds_per_pass stops at 6.
std::string bond_kernel(int n, int k) {
  return std::string(n <= 32 ? "ph_sek_bonds_u" : "ph_sek_bonds_l") + static_cast<char>('0' + k);
}

const char* diag_kernel(int n) { return n <= 32 ? "ph_sek_diag_u" : "ph_sek_diag_l"; }

namespace {

// The argument blocks of one plan and the diagonal tables in aux slot 3. Tables of a plan within the table
// budget go in once and stay while the plan is reused; a larger plan loads, before each block that is not
// in, the tables of that block and of as many following blocks as fit the budget.
class DevicePlan {
 public:
  DevicePlan(const Series& s) : s_(s) {}

  // Keeps a pointer to the caller's steps, so the vector must stay alive while the plan is used,
  // and refilling it calls for another make.
  void make(const std::vector<Step>& steps) {
    steps_ = &steps;
    passes_.assign(steps.size(), SekPassM{});
    diags_.assign(steps.size(), SekDiagM{});
    uint64_t total = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].kind == 0) {
        passes_[i] = pass_args(steps[i].pass, s_.dim, s_.n);
      } else {
        diags_[i] = diag_args(steps[i].diag, s_.dim);
        total += table_bytes(s_.n);
      }
    }
    // An empty range marks nothing as loaded, so tables of the former plan are not taken for this
    // plan's.
    first_ = last_ = 0;
    if (total > 0 && total <= kTableBudget) load(0);
  }

  void run_segment() {
    const std::vector<Step>& steps = *steps_;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].kind == 1) {
        // With a plan beyond the budget, the range left over from the end of one segment lacks the
        // first diagonal block of the next, so loading starts over there.
        if (i < first_ || i >= last_) load(i);
        phm::run(diag_kernel(s_.n), &diags_[i], sizeof(SekDiagM), s_.dim);
      } else {
        phm::run(bond_kernel(s_.n, steps[i].pass.k).c_str(), &passes_[i], sizeof(SekPassM), s_.dim);
      }
      phm::drossel(2);
    }
  }

 private:
  // Fills aux slot 3 with the tables of the diagonal steps from `from` on while they fit the budget.
  void load(size_t from) {
    const std::vector<Step>& steps = *steps_;
    // Rounds up to whole chunks of 16 sites: 20 sites take two, 36 take three.
    const uint64_t entries = static_cast<uint64_t>((s_.n + 15) / 16) * kChunkEntries;
    const uint64_t per_table = entries * 4 * sizeof(float);
    size_t end = from;
    uint64_t count = 0;
    // Bond steps need no table and so never end the range. The count + 1 tests a table before it
    // is taken: with tables of 2 MiB and the budget of 256 MiB, the 129th diagonal step stops the
    // loop.
    while (end < steps.size() && (steps[end].kind == 0 || (count + 1) * per_table <= kTableBudget)) {
      if (steps[end].kind == 1) ++count;
      ++end;
    }
    float* tab = static_cast<float*>(phm::aux(3, count * per_table));
    std::vector<cplx> scratch;
    uint64_t t = 0;
    for (size_t i = from; i < end; ++i) {
      if (steps[i].kind != 1) continue;
      const cplx* table = steps[i].table.data();
      // A step without a stored table gets one built from its phase factors. One scratch serves
      // all steps, since each table is copied out before the next is built.
      if (steps[i].table.empty()) {
        scratch.resize(entries);
        build_table(s_.n, steps[i].phase0.data(), steps[i].phase1.data(), scratch.data());
        table = scratch.data();
      }
      float* out = tab + t * 4;
      for (uint64_t e = 0; e < entries; ++e) {
        split(table[e].real(), out[4 * e], out[4 * e + 1]);
        split(table[e].imag(), out[4 * e + 2], out[4 * e + 3]);
      }
      // Counts table entries, not floats; an entry is four floats, hence the factor 4 in out.
      diags_[i].toff = t;
      t += entries;
    }
    first_ = from;
    last_ = end;
  }

  const Series& s_;
  const std::vector<Step>* steps_ = nullptr;
  std::vector<SekPassM> passes_;
  std::vector<SekDiagM> diags_;
  size_t first_ = 0, last_ = 0;  // the steps whose tables aux slot 3 holds
};

template <class P>
Outcome run_device(const Series& s) {
  Outcome o;
  o.device = true;
  o.t0 = Clock::now();
  o.K = bonds_per_pass(2);
  const int parts = s.parts();
  const int n = s.n, h = n / 2;

  P* cfg = static_cast<P*>(phm::aux(0, s.dim * sizeof(P)));
  fill_patterns<P>(n, s.k, parts, cfg);
  const uint64_t* offB = nullptr;
  const uint32_t* rankA = nullptr;
  if (n <= kRankTableSites) {
    // One entry for each bit pattern of a half: 33 sites give h = 16, so 2^17 offsets for the
    // upper half and 2^16 ranks for the lower.
    auto* off = static_cast<uint64_t*>(phm::aux(1, sizeof(uint64_t) << (n - h)));
    auto* ranks = static_cast<uint32_t*>(phm::aux(2, sizeof(uint32_t) << h));
    fill_rank_tables(n, s.k, off, ranks);
    offB = off;
    rankA = ranks;
  }
  const P start = static_cast<P>(s.pattern);
  const uint64_t at = rank_in(start, h, s.dim, static_cast<const P*>(cfg), offB, rankA);
  if (at >= s.dim || cfg[at] != start) throw std::invalid_argument("Sector start state mismatch");

  const uint64_t bytes = 16 * s.dim;
  phm::state(bytes);
  phm::zero(bytes);
  // The fill has to be finished before the host writes, or it could still wipe out the start
  // amplitude.
  phm::sync();
  // Float 4 * at is the high half of the real part; 1 is exact in float, so the low half stays
  // zero.
  static_cast<float*>(phm::state(bytes))[4 * at] = 1.0f;
  o.t_setup = Clock::now();

  auto row = [&](bool first) {
    // Waits for the segment's dispatches, so the row shows the amplitudes after its last step.
    phm::sync();
    const float* amps = static_cast<const float*>(phm::state(bytes));
    const P* patterns = static_cast<const P*>(phm::aux_host(0));
    const auto weight = [amps](uint64_t x) {
      // The cast makes the addition run in double; a float sum would round the low half away.
      const double re = static_cast<double>(amps[4 * x]) + amps[4 * x + 1];
      const double im = static_cast<double>(amps[4 * x + 2]) + amps[4 * x + 3];
      return re * re + im * im;
    };
    density_row(besetzung(n, s.dim, patterns, parts, weight), first, o.rows, o.norm_error);
  };
  row(true);

  ph::progress_total.store(s.segments, std::memory_order_release);
  ph::progress_done.store(0, std::memory_order_release);
  std::vector<Step> steps;
  DevicePlan plan(s);
  for (uint64_t i = 0; i < s.segments; ++i) {
    ph::poll_cancel();
    const uint64_t b = s.prep + i * s.per_segment;
    if (i == 0 || !same_gates(s.gates, b, b - s.per_segment, s.per_segment)) {
      steps.clear();
      // The tables go straight into the device's slot, built from the blocks' factors.
      plan_segment(s.gates, b, b + s.per_segment, n, o.K, steps, 0);
      plan.make(steps);
    }
    plan.run_segment();
    row(false);
    o.operations += steps.size();
    ph::progress_done.store(i + 1, std::memory_order_release);
  }
  phm::sync();
  o.t_end = Clock::now();
  phm::release_aux();
  phm::release_state();
  return o;
}

}  // namespace

Outcome run_gpu(const Series& s) { return s.n <= 32 ? run_device<uint32_t>(s) : run_device<uint64_t>(s); }

}  // namespace sektor_cpu
