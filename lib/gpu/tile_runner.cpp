// GpuState's tile runner: checks a tile, converts its entries into device records (packing diagonal-group
// records into parity diagonals and phase groups), chooses the tile kernel and dispatches it.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/run_state.h"
#include "core/settings.h"
#include "gpu/double_float.h"
#include "gpu/gpu_state.h"

namespace ph {

namespace {

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

// One table entry is four floats, real hi and lo, then imaginary hi and lo. Table offsets
// elsewhere count entries, hence the divisions by 4.
void push_entry(std::vector<float>& tables, double re, double im) {
  float e[4];
  split_double(re, &e[0], &e[1]);
  split_double(im, &e[2], &e[3]);
  tables.insert(tables.end(), e, e + 4);
}

// Matrix entry i of a record: the factor's hi parts in uh[2i], uh[2i + 1], its lo parts in ul.
void set_factor(phm::GOpM& g, int i, cplx v) {
  split_double(v.real(), &g.uh[2 * i], &g.ul[2 * i]);
  split_double(v.imag(), &g.uh[2 * i + 1], &g.ul[2 * i + 1]);
}

// Least members of a phase group (PH_GPU_GD_MIN, read once).
int group_min() {
  static const int value = env_int("PH_GPU_GD_MIN", 3);
  return value;
}

// Diagonal records whose factors differ by the same angle, up to sign. members[i] describes the
// record at records[i].
struct Group {
  double angle;
  std::vector<std::pair<uint64_t, int>> members;  // state-bit mask, sign
  std::vector<size_t> records;                   // indices of the records it holds
};

// Local position of a state bit inside the tile, or -1.
int local_position(uint64_t mask, int q) {
  return ((mask >> q) & 1) ? std::popcount(mask & ((uint64_t{1} << q) - 1)) : -1;
}

// The member code: positions (tile-local where inside the tile), where they live, and the sign bit.
uint32_t member_code(uint64_t tile_mask, uint64_t m, int sign) {
  // Expects one or two bits in m, which group_step ensures before a record joins a group. d is the
  // lower bit, j the higher one or -1.
  const int d = std::countr_zero(m);
  const uint64_t rest = m & (m - 1);
  const int j = rest ? std::countr_zero(rest) : -1;
  const int ld = local_position(tile_mask, d), lj = j >= 0 ? local_position(tile_mask, j) : -1;
  uint32_t flags, first, second;
  if (j < 0) {
    flags = ld >= 0 ? 2 : 0;
    first = static_cast<uint32_t>(ld >= 0 ? ld : d);
    // 63 stands for no second bit.
    second = 63;
  } else if (ld >= 0 && lj >= 0) {
    flags = 3, first = static_cast<uint32_t>(ld), second = static_cast<uint32_t>(lj);
  } else if (ld >= 0 || lj >= 0) {
    // With one bit on each side, the tile-local position always comes first, whichever of the two
    // is lower in the state.
    flags = 1;
    first = static_cast<uint32_t>(ld >= 0 ? ld : lj);
    second = static_cast<uint32_t>(ld >= 0 ? j : d);
  } else {
    flags = 0, first = static_cast<uint32_t>(d), second = static_cast<uint32_t>(j);
  }
  // Layout: first position in bits 0 to 5, second in 6 to 11, sign in 12, flags from 13. In a tile
  // of the eleven lowest bits, state bits 1 and 13 with sign +1 give flags 1 and the code 1 +
  // 13*64 + 8192 = 9025.
  return first | (second << 6) | (sign < 0 ? 4096u : 0u) | (flags << 13);
}

bool unit(cplx v) { return std::fabs(std::abs(v) - 1.0) <= 1e-12; }

// Packs the collected diagonal-group records into kind-70 and kind-71 records and empties them.
void group_step(std::vector<GpuState::GD>& pending, uint64_t tile_mask, bool real, GpuState::TileProgram& out) {
  if (pending.empty()) return;
  out.has_group = true;
  std::vector<Group> groups;
  std::vector<int> group_of(pending.size(), -1);
  for (size_t r = 0; r < pending.size(); ++r) {
    const GpuState::GD& g = pending[r];
    const int bits = std::popcount(g.mask);
    // Only unit factors on one or two bits can be written as a phase group; the others stay
    // separate parity diagonals.
    if (g.second != 0 || bits < 1 || bits > 2 || !unit(g.a) || !unit(g.b)) continue;
    const double theta = std::arg(g.b / g.a);
    // Equal factors have no angle to count, so such a record stays a parity diagonal.
    if (theta == 0.0) continue;
    // The tolerance lets angles that differ only by rounding share a group.
    const double bound = std::max(std::fabs(theta), 1.0) * 1e-15;
    int joined = -1, sign = 1;
    // An opposite angle joins with sign -1: RZ(0.7) and RZ(-0.7) on different bits form one group
    // of angle 0.7.
    for (size_t k = 0; k < groups.size() && joined < 0; ++k) {
      if (std::fabs(theta - groups[k].angle) <= bound) joined = static_cast<int>(k), sign = 1;
      else if (std::fabs(theta + groups[k].angle) <= bound) joined = static_cast<int>(k), sign = -1;
    }
    if (joined < 0) {
      groups.push_back(Group{theta, {}, {}});
      joined = static_cast<int>(groups.size() - 1);
    }
    groups[static_cast<size_t>(joined)].members.push_back({g.mask, sign});
    groups[static_cast<size_t>(joined)].records.push_back(r);
  }
  const size_t least = static_cast<size_t>(std::max(group_min(), 1));
  cplx G(1.0, 0.0);
  std::vector<bool> consumed(pending.size(), false);
  for (const Group& grp : groups) {
    if (grp.members.size() < least) continue;
    for (size_t r : grp.records) {
      consumed[r] = true;
      // The factors a taken out of all grouped records collect in G. It must be applied exactly
      // once, so the first group's table carries it.
      G *= pending[r].a;
    }
  }
  // Records in groups below the minimum size, and those that never joined one, become one parity
  // diagonal each.
  for (size_t r = 0; r < pending.size(); ++r) {
    if (consumed[r]) continue;
    const GpuState::GD& g = pending[r];
    if (real && (g.a.imag() != 0.0 || g.b.imag() != 0.0)) refuse("Complex gate in a real state");
    phm::GOpM rec;
    rec.kind = phm::kParityDiagonal;
    set_factor(rec, 0, g.a);
    set_factor(rec, 3, g.b);
    rec.c_lo = static_cast<uint32_t>(g.second);
    rec.c_hi = static_cast<uint32_t>(g.second >> 32);
    rec.m_lo = static_cast<uint32_t>(g.mask);
    rec.m_hi = static_cast<uint32_t>(g.mask >> 32);
    out.records.push_back(rec);
  }
  bool first = true;
  for (const Group& grp : groups) {
    if (grp.members.size() < least) continue;
    phm::GOpM rec;
    rec.kind = phm::kPhaseGroup;
    int negative = 0, inside = 0;
    // Counts the members with sign -1 and those whose two bits both lie in the tile.
    for (const auto& [m, s] : grp.members) {
      negative += s < 0;
      inside += (std::popcount(m) == 2 && (m & tile_mask) == m);
    }
    rec.t = negative;
    rec.b = static_cast<int>(grp.members.size());
    // The record points at its codes and table by their start, so both must be noted before
    // anything is appended.
    rec.controls = static_cast<uint32_t>(out.codes.size());
    rec.table = static_cast<uint32_t>(out.tables.size() / 4);
    rec.form = inside;
    // Two passes put the members with both bits inside the tile last; rec.form holds how many
    // there are.
    for (const auto& [m, s] : grp.members)
      if (!(std::popcount(m) == 2 && (m & tile_mask) == m)) out.codes.push_back(member_code(tile_mask, m, s));
    for (const auto& [m, s] : grp.members)
      if (std::popcount(m) == 2 && (m & tile_mask) == m) out.codes.push_back(member_code(tile_mask, m, s));
    // k is the number of odd positive members minus the number of odd negative ones. With three
    // members, one of them negative, k runs from -1 to 2 and the table has four entries, k = 0
    // being at index 1.
    for (int k = -negative; k <= rec.b - negative; ++k) {
      cplx e = std::polar(1.0, k * grp.angle);
      if (first) e *= G;
      if (real) {
        // Grouped records skipped the check above, so the finished entries are tested instead.
        // Rounding is forgiven: for angle pi the entry at k = 1 has an imaginary part near 1e-16,
        // which is dropped.
        if (std::fabs(e.imag()) >= 1e-12) refuse("Complex gate in a real state");
        e = cplx(e.real(), 0.0);
      }
      push_entry(out.tables, e.real(), e.imag());
    }
    first = false;
    out.records.push_back(rec);
  }
  pending.clear();
}

// The register kernel for a layout and width, or null.
const char* register_kernel(bool real, uint32_t w) {
  if (!real && w == 2) return "ph_tile_df_reg2";
  if (!real && w == 3) return "ph_tile_df_reg3";
  if (real && w == 3) return "ph_tile_rf_reg3";
  if (real && w == 4) return "ph_tile_rf_reg4";
  return nullptr;
}

// Ordinary tile kernels by real, single and min(fuse1, 3).
const char* const names[2][2][4] = {
    {{"ph_tile_df", "ph_tile_df", "ph_tile_df_f2", "ph_tile_df_f3"},
     {"ph_tile_sc", "ph_tile_sc", "ph_tile_sc_f2", "ph_tile_sc_f2"}},
    {{"ph_tile_rf", "ph_tile_rf", "ph_tile_rf_f2", "ph_tile_rf_f3"},
     {"ph_tile_sr", "ph_tile_sr", "ph_tile_sr_f2", "ph_tile_sr_f2"}},
};

std::string fixed(double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

}  // namespace

// Number of tile groups for one command buffer. Work is records times 2^a amplitudes, so 4 records
// at a = 11 count 8192 per group. Until a rate has been measured, a fixed amount of work bounds
// the slice instead.
uint64_t GpuState::slice_groups(int a, size_t records) {
  const double work = std::ldexp(static_cast<double>(std::max<size_t>(records, 1)), a);
  const double rate = phm::tile_ms_per_work();
  const double groups = rate > 0 ? kSliceMs / (rate * work) : kFirstSliceWork / work;
  // At least one group, or the dispatch loop would not advance. The upper clamp keeps the
  // conversion to an integer in range.
  return groups >= 1 ? static_cast<uint64_t>(std::min(groups, 0x1p62)) : 1;
}

// Keeps a full tile at 32768 bytes for amplitudes of 4, 8 and 16 bytes: 2^13 * 4, 2^12 * 8 and
// 2^11 * 16.
int GpuState::tile_limit(uint64_t bytes) { return bytes <= 4 ? 13 : bytes <= 8 ? 12 : 11; }

// Spreads the upper a - e bits of a tile index over the mask's bits. The lowest e bits map to
// themselves and need no table. For mask 0b100011, a = 3 and e = 2 the table is {0, 32}.
std::vector<uint64_t> GpuState::offset_table(int a, uint64_t mask, int e) {
  std::vector<uint64_t> table(size_t{1} << (a - e));
  for (size_t i = 0; i < table.size(); ++i) {
    uint64_t v = uint64_t{i} << e, m = mask, r = 0;
    for (; m != 0 && v != 0; m &= m - 1, v >>= 1)
      if (v & 1) r |= m & (~m + 1);
    table[i] = r;
  }
  return table;
}

// Diagonal-group entries are held back and packed together until an ordinary operation or the end
// of the tile. An active GD replaces the operation at its index, which is then not looked at; gds
// may be shorter than ops.
GpuState::TileProgram GpuState::build_tile(const std::vector<Op>& ops, int a, uint64_t mask,
                                           const std::vector<GD>& gds) const {
  TileProgram out;
  std::vector<GD> pending;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (i < gds.size() && gds[i].active) {
      pending.push_back(gds[i]);
      continue;
    }
    // The held diagonals come before this operation and may not commute with it, so they are
    // emitted first.
    group_step(pending, mask, real != 0, out);
    const Op& op = ops[i];
    if (real && !real_gate(op)) refuse("Complex gate in a real state");
    const uint32_t offset = static_cast<uint32_t>(out.tables.size() / 4);
    bool tabled = false;
    if (op.kind == kPair) {
      if (!op.matrix4) refuse("Unsupported GPU operation");
      for (const cplx& v : *op.matrix4) push_entry(out.tables, v.real(), v.imag());
      tabled = true;
    } else if (op.kind == kDiagonal) {
      const size_t entries = size_t{1} << a;
      // The table stores all real parts, then all imaginary parts. A tile of 11 bits therefore
      // needs at least 4096 doubles, and the imaginary part of entry j is at half + j.
      if (!op.diagonal || op.diagonal->size() < 2 * entries) refuse("Unsupported GPU operation");
      const std::vector<double>& d = *op.diagonal;
      const size_t half = d.size() / 2;
      for (size_t j = 0; j < entries; ++j) push_entry(out.tables, d[j], d[half + j]);
      tabled = true;
    } else if (op.kind > kDiagonal) {
      refuse("Unsupported GPU operation");
    }
    // Positions beyond the tile would index outside the group's local memory.
    const uint64_t inside = a >= 64 ? ~uint64_t{0} : (uint64_t{1} << a) - 1;
    const bool positions_ok =
        (op.kind == kMatrix && op.target >= 0 && op.target < a) ||
        ((op.kind == kControlled || op.kind == kMultiX) && op.target >= 0 && op.target < a &&
         (op.mask & ~inside) == 0) ||
        (op.kind == kPhase && (op.mask & ~inside) == 0) ||
        ((op.kind == kSwap || op.kind == kPair) && op.target >= 0 && op.target < a && op.second >= 0 &&
         op.second < a && op.target != op.second) ||
        op.kind == kDiagonal;
    if (!positions_ok) refuse("Invalid GPU tile");
    out.records.push_back(convert(op, tabled ? offset : 0));
  }
  // A tile may end in diagonal groups, which no later operation would flush.
  group_step(pending, mask, real != 0, out);
  return out;
}

void GpuState::tiles(const std::vector<Op>& ops, int a, uint64_t mask, const std::vector<GD>& gds) {
  const int e = std::min(a, L);
  const uint64_t low = e >= 64 ? ~uint64_t{0} : (uint64_t{1} << e) - 1;
  // offset_table leaves out the lowest e bits, so the mask must contain them all. It must also
  // have exactly a bits and stay within the n bits of the state.
  if (a < 1 || n < a || a > tile_limit(bytes_per_amp) || std::popcount(mask) != a || (mask & low) != low ||
      (n < 64 && (mask >> n) != 0))
    refuse("Invalid GPU tile");
  // Each tile is charged its operations, at least one, times the size of the state. The sum runs
  // on across calls and is tested before anything is dispatched; a budget of 0 means no limit.
  work_done += std::max<uint64_t>(1, ops.size()) * size;
  if (work_budget != 0 && work_done > work_budget) refuse("Work budget exceeded");

  TileProgram p = build_tile(ops, a, mask, gds);
  const std::vector<uint64_t> offsets = offset_table(a, mask, e);
  const uint64_t outside = (size - 1) & ~mask;
  const uint32_t w = real ? reg_rf : reg_df;
  const char* reg = register_kernel(real != 0, w);
  // The register kernels are passed no member codes, so a tile with phase groups cannot use them.
  // They also need 2^(a - w) threads, at least 32 and no more than the kernel allows: a = 11 and w
  // = 3 asks for 256.
  const bool use_reg = reg != nullptr && !p.has_group && !single && a - static_cast<int>(w) >= 5 &&
                       phm::threads_max(reg) >= (uint64_t{1} << (a - static_cast<int>(w)));
  const char* kernel = use_reg ? reg : names[real ? 1 : 0][single ? 1 : 0][std::min<uint32_t>(fuse1, 3)];
  phm::TileArgs args;
  args.B = static_cast<uint32_t>(a);
  args.n = static_cast<uint32_t>(n);
  args.L = static_cast<uint32_t>(e);
  args.mask = mask;
  args.outside = outside;
  std::vector<phm::GOpM> program;
  uint64_t threads;
  if (use_reg) {
    program = reg_program(p.records, a, static_cast<int>(w));
    args.count = static_cast<uint32_t>(program.size());
    args.fuse1 = 3;
    threads = uint64_t{1} << (a - static_cast<int>(w));
  } else {
    program = std::move(p.records);
    // No more threads than half the tile's amplitudes, than the kernel permits, or than T.
    threads = std::min<uint64_t>(
        {phm::threads_max(kernel), uint64_t{1} << std::max(a - 1, 0), static_cast<uint64_t>(std::max(T, 1))});
    args.count = static_cast<uint32_t>(program.size());
    args.fuse1 = fuse1;
  }
  // The groups go out in slices of bounded device time, each its own command buffer, with at most
  // PH_GPU_UNTERWEGS of them in flight: a cancel waits for those only, never for a whole pass over the state.
  const uint64_t all = uint64_t{1} << (n - a);
  // One less than the allowed number, leaving room for the slice submitted right after the wait.
  const int queued = std::max(first_use().gpu_unterwegs, 1) - 1;
  // Each group is one setting of the n - a bits outside the tile: n = 13 and a = 11 give 4. A
  // cancel between slices leaves the tile applied to only some of them.
  for (uint64_t first = 0; first < all;) {
    const uint64_t groups = std::min(all - first, slice_groups(a, program.size()));
    phm::drossel(queued);
    poll_cancel();
    phm::tile(kernel, bytes_per_amp, args, program.data(), program.size(), p.tables.data(), p.tables.size(),
              offsets.data(), offsets.size(), threads, use_reg ? nullptr : p.codes.data(),
              use_reg ? 0 : p.codes.size(), first, groups);
    first += groups;
  }
  runs += 1;
  if (profile) {
    // Waits for this tile's slices so that the time read next includes them.
    phm::sync();
    const double ms = phm::gpu_ms();
    kernel_ms += ms;
    char hex[32];
    const auto r = std::to_chars(hex, hex + sizeof hex, mask, 16);
    const std::string line = "PROFILE Lauf " + std::to_string(runs) + ": " + std::to_string(ops.size()) +
                             " Gatter, Kernel " + fixed(ms, 2) + " ms, Maske " + std::string(hex, r.ptr) +
                             (reg != nullptr && !single ? " (Register)" : "") + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace ph
