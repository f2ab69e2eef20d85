/*
 * Turns a list of Pauli rotations into a linear list of operations on a small state vector and a
 * Clifford frame. The compiler picks rotations in an order that commutation allows, pulls them
 * through the frame, and measures out axes that later rotations no longer need. Helpers that
 * append a frame or vector gate also change the frame, and later pulls depend on that. The
 * measured parities are finally inverted into output bits, while running cost sums let the
 * compiler stop early and choose between two orders.
 */
#include "stabilizer/frame_sched.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/run_state.h"
#include "core/seconds.h"
#include "core/settings.h"
#include "stabilizer/frame_tree.h"

namespace rf {

namespace {

using Clock = std::chrono::steady_clock;

using ph::seconds_since;

uint64_t bit(int q) { return uint64_t{1} << q; }

// Maps slot masks to frame-qubit masks.
uint64_t qubits_of(const std::vector<int32_t>& qubit_of, uint64_t slots) {
  uint64_t out = 0;
  for (; slots; slots &= slots - 1) out |= bit(qubit_of[std::countr_zero(slots)]);
  return out;
}

// Reduces v by a basis whose vectors each own one pivot bit.
uint64_t reduce(uint64_t v, const std::vector<std::pair<uint64_t, int>>& basis) {
  // One pass is enough because no basis vector holds another's pivot; the result is zero exactly
  // when v lies in the span. With the single entry 0b011 on pivot 0, v = 0b001 becomes 0b010.
  for (const auto& [b, p] : basis)
    if ((v >> p) & 1) v ^= b;
  return v;
}

// Adds a reduced, non-zero v to the basis with its lowest bit as pivot, keeping the basis reduced.
void insert_reduced(uint64_t v, std::vector<std::pair<uint64_t, int>>& basis) {
  const int p = std::countr_zero(v);
  // v arrives reduced, so it holds none of the old pivots and the XOR leaves them in place. Adding
  // 0b110 to {0b011 on pivot 0} turns the old vector into 0b101.
  for (auto& [b, bp] : basis)
    if ((b >> p) & 1) b ^= v;
  basis.emplace_back(v, p);
}

}  // namespace

double rotation_angle(const ph::Gate& g) {
  if (g.code() == ph::GateCode::kT) return ph::kPi / 4;
  if (g.code() == ph::GateCode::kTdg) return -ph::kPi / 4;
  return g.params.empty() ? 0.0 : g.params[0];
}

Sched::Sched(int qubits)
    : n(qubits), frame(qubits), slot_of(qubits > 0 ? qubits : 0, -1), qubit_of(qubits > 0 ? qubits : 0, -1) {}

void Sched::add_cost() {
  const double width = std::ldexp(1.0, active);
  work += width;
  // Counts branches as well as amplitudes, capped by the shots. With 3 slots, 2 earlier vector
  // measurements and 100 shots, work grows by 8 and tree_work by 8·4 = 32.
  tree_work += width * std::min(std::ldexp(1.0, std::min(vector_measurements, 30)), shots);
}

// Adds no vector gate and no cost: the callers pass a dormant control qubit, which counts as |0⟩,
// so the controlled Pauli does nothing to the state.
void Sched::fcq(int qubit, const ps::Pauli& target) {
  frame.right(controlled_mask(qubit, target), ControlledMap{qubit, target});
  SOp op;
  op.kind = kFcq;
  op.qubit = qubit;
  op.qpauli = target;
  ops.push_back(op);
}

void Sched::fop(SK kind, int first, int second) {
  CG g{GateCode::kS, bit(first), 0};
  uint64_t mask = bit(first);
  if (kind == kFcx || kind == kFcz) {
    g = CG{kind == kFcx ? GateCode::kCx : GateCode::kCz, bit(first), bit(second)};
    mask |= bit(second);
  }
  frame.right(mask, GateMap{g});
  SOp op;
  op.kind = kind;
  op.qubit = first;
  op.qubit2 = second;
  ops.push_back(op);
}

double Sched::wop(SK kind, int slot, const ps::Pauli& target, uint64_t mask) {
  SOp op;
  op.kind = kind;
  op.vbit = slot;
  op.qubit = qubit_of[slot];
  op.vpauli = target;
  op.qpauli = {qubits_of(qubit_of, target.x), qubits_of(qubit_of, target.z), target.phase};
  op.vmask = mask;
  op.qmask = qubits_of(qubit_of, mask);
  const int q = op.qubit;
  // The frame takes the inverse of the vector gate so that their product is unchanged: S against
  // SDG, while H and the controlled Pauli are their own inverses.
  switch (kind) {
    case kWcq: frame.right(controlled_mask(q, op.qpauli), ControlledMap{q, op.qpauli}); break;
    case kWsdg: frame.right(bit(q), GateMap{CG{GateCode::kS, bit(q), 0}}); break;
    case kWh: frame.right(bit(q), GateMap{CG{GateCode::kH, bit(q), 0}}); break;
    default: frame.right(op.qmask | bit(q), ParityMap{q, op.qmask}); break;
  }
  ops.push_back(op);
  add_cost();
  return tree_work;
}

void Sched::rotate(const ps::Pauli& p, double angle) {
  ps::Pauli q = frame.pull(p);
  const uint64_t dormant_x = q.x & ~active_mask;
  SOp op;
  op.angle = angle;
  if (dormant_x != 0) {
    // The lowest flipped dormant qubit becomes the new axis, and a controlled X from it clears the
    // others. For dormant_x = 0b110, i is 1 and the fcq target is 0b100, after which the pull
    // shows X on qubit 1 alone among the dormant ones.
    const int i = std::countr_zero(dormant_x);
    if (const uint64_t others = dormant_x & ~bit(i)) {
      fcq(i, ps::Pauli{others, 0, 0});
      q = frame.pull(p);
    }
    if ((q.x & ~active_mask) != bit(i)) throw std::invalid_argument("Frame: activation");
    op.kind = kAct;
    op.vx = slots_of(slot_of, q.x & active_mask);
    op.vz = slots_of(slot_of, q.z & active_mask);
    op.phase = q.phase;
    op.qx = q.x;
    op.qz = q.z;
    op.qphase = q.phase;
    ops.push_back(op);
    // The new axis takes the highest slot number, so the numbers of existing slots stay valid.
    slot_of[i] = active;
    qubit_of[active] = i;
    active_mask |= bit(i);
    ++active;
    peak = std::max(peak, active);
  } else {
    // Z on dormant qubits alone, or the identity, is a global phase: no operation and no cost.
    if (q.x == 0 && (q.z & active_mask) == 0) return;
    op.kind = kRot;
    op.vx = slots_of(slot_of, q.x);
    op.vz = slots_of(slot_of, q.z & active_mask);
    op.phase = q.phase;
    op.qx = q.x;
    op.qz = q.z;
    op.qphase = q.phase;
    ops.push_back(op);
  }
  add_cost();
}

void Sched::measure_vec(uint64_t zmask) {
  const int rec = static_cast<int>(measured.size());
  measured.push_back(zmask);
  const ps::Pauli target{0, zmask, 0};
  ps::Pauli q = frame.pull(target);

  // X on a dormant qubit makes the outcome random and leaves the vector alone. The rest of the
  // operator, active qubits included, is moved off v by a controlled Pauli whose control v counts
  // as |0⟩.
  if (const uint64_t dormant_x = q.x & ~active_mask) {
    const int v = std::countr_zero(dormant_x);
    const uint64_t vb = bit(v);
    const uint64_t qx = q.x & ~vb, qz = q.z & ~vb;
    const ps::Pauli rest{qx, qz, ps::parity(qx & qz)};
    if (!ps::is_identity(rest)) {
      fcq(v, rest);
      q = frame.pull(target);
    }
    // S turns Y on v into ±X and does nothing to |0⟩, so no vector gate is needed here either.
    if (q.z & vb) {
      fop(kFs, v, -1);
      q = frame.pull(target);
    }
    if (q.x != vb || q.z != 0 || (q.phase & 1) != 0) throw std::invalid_argument("Frame: random measurement");
    SOp op;
    op.kind = kMr;
    op.rec = rec;
    op.qubit = v;
    op.phase = q.phase;
    op.qx = q.x;
    op.qz = q.z;
    op.qphase = q.phase;
    ops.push_back(op);
    // The op keeps the operator as ±X; this H makes the parity pull back to ±Z on v, so v stays
    // dormant.
    frame.right(vb, GateMap{CG{GateCode::kH, vb, 0}});
    branch_bytes += 16.0 * std::ldexp(1.0, active);
    return;
  }

  const uint64_t sx = slots_of(slot_of, q.x);
  const uint64_t sz = slots_of(slot_of, q.z & active_mask);
  if (sx == 0 && sz == 0) {
    if (q.phase & 1) throw std::invalid_argument("Frame: fixed outcome not ±1");
    SOp op;
    op.kind = kMf;
    op.rec = rec;
    op.phase = q.phase;
    op.qx = q.x;
    op.qz = q.z;
    op.qphase = q.phase;
    ops.push_back(op);
    return;
  }

  // Reduce the slot operator O to ±Z on one slot w; every vector gate comes with its inverse on the frame.
  ps::Pauli o{sx, sz, q.phase};
  int w;
  // An X part is gathered on its lowest slot w: the controlled Pauli strips the other slots, SDG
  // turns Y into X, and H turns X into Z.
  if (sx != 0) {
    w = std::countr_zero(sx);
    const uint64_t wb = bit(w);
    const uint64_t xr = sx & ~wb, zr = sz & ~wb;
    if (xr != 0 || zr != 0) {
      const ps::Pauli k{xr, zr, ps::parity(xr & zr)};
      wop(kWcq, w, k, 0);
      o = conj_cq(o, w, k);
    }
    if (o.z & wb) {
      wop(kWsdg, w, ps::Pauli{}, 0);
      o = conj_fast(o, CG{GateCode::kSdg, wb, 0});
    }
    wop(kWh, w, ps::Pauli{}, 0);
    o = conj_fast(o, CG{GateCode::kH, wb, 0});
  } else {
    // With Z alone a parity fold is enough: for sz = 0b110, w is 1 and CX from slot 2 onto slot 1
    // turns Z1·Z2 into Z1.
    w = std::countr_zero(sz);
    const uint64_t wb = bit(w);
    if (const uint64_t zr = sz & ~wb) {
      wop(kWpar, w, ps::Pauli{}, zr);
      for (uint64_t rest = zr; rest; rest &= rest - 1) o = conj_fast(o, CG{GateCode::kCx, bit(std::countr_zero(rest)), wb});
    }
  }
  if (o.x != 0 || o.z != bit(w)) throw std::invalid_argument("Frame: reduction failed");

  q = frame.pull(target);
  const int qubit = qubit_of[w];
  if (q.x != 0 || (q.z & active_mask) != bit(qubit) || (q.phase & 1) != 0)
    throw std::invalid_argument("Frame: active measurement");
  SOp op;
  op.kind = kMa;
  op.vbit = w;
  op.rec = rec;
  op.qubit = qubit;
  op.phase = q.phase;
  op.qx = q.x;
  op.qz = q.z;
  op.qphase = q.phase;
  ops.push_back(op);
  // Priced before the slot goes and before the count rises, so the measurement costs the full
  // width over the branches that existed until then.
  add_cost();
  ++vector_measurements;

  active_mask &= ~bit(qubit);
  slot_of[qubit] = -1;
  // Closes the gap so that slots stay dense: with slots 0, 1, 2 and w = 1, the qubit of slot 2
  // moves to slot 1. Later operations use the new numbers.
  for (int s = w + 1; s < active; ++s) {
    qubit_of[s - 1] = qubit_of[s];
    slot_of[qubit_of[s - 1]] = s - 1;
  }
  qubit_of[active - 1] = -1;
  --active;
}

void Sched::finish() {
  std::vector<uint64_t> rows = measured;
  const int m = static_cast<int>(rows.size());
  std::vector<uint64_t> t(m);
  // Gauss-Jordan elimination over bits, where t[i] records which outcomes XOR to row i. Measured
  // {0b11, 0b10} ends with t = {0b11, 0b10}: qubit 0 is outcome 0 XOR outcome 1, qubit 1 is
  // outcome 1.
  for (int i = 0; i < m; ++i) t[i] = bit(i);
  for (int j = 0; j < n; ++j) {
    int k = j;
    while (k < m && !((rows[k] >> j) & 1)) ++k;
    if (k >= m) throw std::invalid_argument("Frame: measurement basis singular");
    std::swap(rows[k], rows[j]);
    std::swap(t[k], t[j]);
    for (int l = 0; l < m; ++l)
      if (l != j && ((rows[l] >> j) & 1)) {
        rows[l] ^= rows[j];
        t[l] ^= t[j];
      }
  }
  decode.assign(m, 0);
  // Transposes t from outcomes per qubit to qubits per outcome; the example above gives decode =
  // {0b01, 0b11}.
  for (int i = 0; i < n; ++i)
    for (uint64_t r = t[i]; r; r &= r - 1) decode[std::countr_zero(r)] |= bit(i);
}

// Seconds per unit of the depth-first sampler's work (one amplitude or frame word touched, with the
// recursion's copies), measured on its sampling runs.
constexpr double kTreeSecondsPerUnit = 1.5e-9;

double sched_estimate(const Sched& s, int limit, int batch_k) {
  // At 16 bytes per amplitude, a peak of 27 without random measurements just fits into the 2^31
  // bytes.
  if (s.peak > limit || 16.0 * std::ldexp(1.0, s.peak) + s.branch_bytes > std::ldexp(1.0, 31)) return 1e300;
  if (s.peak > batch_k) return tree_cost(s) * kTreeSecondsPerUnit;
  return s.shots * 4e-9 * s.work + s.shots * 2e-8 * s.vector_measurements;
}

Sched compile_sched_order(const Base& base, const std::vector<ph::Gate>& gates, int shots, bool greedy,
                          int limit, double budget) {
  const auto t0 = Clock::now();
  const bool debug = ph::env_present("PH_RAHMEN_DEBUG");
  const bool defer = ph::settings().rahmen_defer;
  const int n = base.n;
  Sched s(n);
  s.shots = static_cast<double>(shots);
  s.frame = base.frame;
  s.rotations = base.rotations;
  s.dropped = base.dropped;

  const int count = static_cast<int>(base.order.size());
  std::vector<ps::Pauli> paulis(count);
  for (int r = 0; r < count; ++r) paulis[r] = base.gate_paulis[base.order[r]];
  // pending[q] counts unfinished rotations with an X part on q; at zero, Z on q commutes with
  // whatever is still to come.
  std::vector<int> pending(n, 0);
  for (const ps::Pauli& p : paulis)
    for (uint64_t m = p.x; m; m &= m - 1) ++pending[std::countr_zero(m)];

  // Each rotation waits on its first anticommuting predecessor; the others are ready at once.
  std::vector<std::vector<int>> watch(count);
  std::vector<int> ready;
  for (int r = 0; r < count; ++r) {
    int j = 0;
    while (j < r && ps::commutes(paulis[j], paulis[r])) ++j;
    if (j < r) watch[j].push_back(r);
    else ready.push_back(r);
  }
  if (debug)
    std::fprintf(stderr, "RAHMEN plan: %zu Drehungen, Wächter fertig nach %.5f s\n", base.order.size(),
                 seconds_since(t0));

  std::vector<char> done(count, 0);
  std::vector<char> touched(n, 0);
  std::vector<int> deferred;
  // measure_parities may walk the whole rotation list after every rotation, so long lists fall
  // back to single-qubit measurements.
  const bool parity_mode = count <= 1500 && !defer;

  // Parity measurer: measures every Z parity that commutes with all pending rotations and is new.
  int stored_rank = -1;
  std::vector<std::pair<uint64_t, int>> measured_basis;
  auto measure_parities = [&] {
    std::vector<std::pair<uint64_t, int>> basis;
    if (static_cast<int>(basis.size()) == stored_rank) return;
    for (int r = 0; r < count; ++r) {
      if (done[r]) continue;
      const uint64_t v = reduce(paulis[r].x, basis);
      if (v == 0) continue;
      insert_reduced(v, basis);
      // The pending set can only shrink, so an unchanged rank means an unchanged span of X parts
      // and no new parity to find.
      if (static_cast<int>(basis.size()) == stored_rank) return;
    }
    stored_rank = static_cast<int>(basis.size());
    uint64_t pivots = 0;
    for (const auto& [b, p] : basis) pivots |= bit(p);
    for (int i = 0; i < n; ++i) {
      // A non-pivot bit i joined with the pivots of the basis vectors containing i overlaps every
      // pending X part evenly. If 0b011 is the one pending X part, i = 1 gives the parity 0b011
      // and i = 2 gives 0b100.
      if (pivots & bit(i)) continue;
      uint64_t b = bit(i);
      for (const auto& [v, p] : basis)
        if (v & bit(i)) b |= bit(p);
      const uint64_t rem = reduce(b, measured_basis);
      if (rem == 0) continue;
      insert_reduced(rem, measured_basis);
      s.measure_vec(rem);
    }
  };

  if (parity_mode) {
    measure_parities();
  } else {
    for (int q = 0; q < n; ++q) {
      if (pending[q] != 0) continue;
      if (defer) deferred.push_back(q);
      else s.measure_vec(bit(q));
    }
  }

  while (!ready.empty()) {
    size_t pick = 0;
    if (greedy) {
      long best = 0;
      for (size_t k = 0; k < ready.size(); ++k) {
        long a = 0, b = 0;
        for (uint64_t m = paulis[ready[k]].x; m; m &= m - 1) {
          const int q = std::countr_zero(m);
          if (pending[q] == 1) ++a;
          if (!touched[q]) ++b;
        }
        // Finishing a qubit outweighs any number of fresh ones, as a mask holds at most 64 qubits:
        // one finished and two fresh score 1022. Ties go to the earlier rotation.
        const long score = 1024 * a - b;
        if (k == 0 || score > best || (score == best && ready[k] < ready[pick])) {
          best = score;
          pick = k;
        }
      }
    } else {
      pick = std::min_element(ready.begin(), ready.end()) - ready.begin();
    }
    const int r = ready[pick];
    ready.erase(ready.begin() + static_cast<long>(pick));

    s.rotate(paulis[r], rotation_angle(gates[base.order[r]]));

    if (budget < 1e300) {
      // Takes the cheaper of the depth-first and per-shot prices. The sums behind both never
      // shrink, so going over the budget is final.
      const double estimate = std::min(s.tree_work * 3e-9, s.shots * 4e-9 * s.work +
                                                               s.shots * 2e-8 * s.vector_measurements);
      if (estimate > budget) {
        if (debug)
          std::fprintf(stderr, "RAHMEN plan: Abbruch, Schätzung über %.3f s nach %.5f s\n", budget,
                       seconds_since(t0));
        s.peak = kAbortedPeak;
        return s;
      }
    }
    if (s.peak > limit) {
      if (debug) std::fprintf(stderr, "RAHMEN plan: Abbruch bei peak %d nach %.5f s\n", s.peak, seconds_since(t0));
      return s;
    }

    for (uint64_t m = paulis[r].x; m; m &= m - 1) {
      const int q = std::countr_zero(m);
      touched[q] = 1;
      // The count is kept up in parity mode too because the greedy score reads it.
      if (--pending[q] != 0 || parity_mode) continue;
      if (defer) {
        const ps::Pauli pulled = s.frame.pull(ps::pauli_z(q));
        // Measures now if that frees a slot; a random or fixed outcome leaves the vector size
        // alone and can wait.
        if ((pulled.x & ~s.active_mask) == 0 && ((pulled.x | pulled.z) & s.active_mask) != 0)
          s.measure_vec(bit(q));
        else
          deferred.push_back(q);
      } else {
        s.measure_vec(bit(q));
      }
    }
    // Must precede measure_parities, which skips finished rotations.
    done[r] = 1;
    if (parity_mode) measure_parities();

    std::vector<int> waiting = std::move(watch[r]);
    watch[r].clear();
    for (const int w : waiting) {
      // Predecessors before r are finished or commute with w, so the search for its next blocker
      // goes on from r + 1.
      int j = r + 1;
      while (j < w && (done[j] || ps::commutes(paulis[j], paulis[w]))) ++j;
      if (j < w) watch[j].push_back(w);
      else ready.push_back(w);
    }
  }

  for (const int q : deferred) s.measure_vec(bit(q));
  if (s.active != 0 || static_cast<int>(s.measured.size()) != n)
    throw std::invalid_argument("Frame: axes left after measuring all qubits");
  s.finish();
  return s;
}

Sched compile_sched(const Base& base, const std::vector<ph::Gate>& gates, int shots, int limit,
                    double budget) {
  const int order = ph::settings().rahmen_order;
  if (order == 1) return compile_sched_order(base, gates, shots, true, limit, budget);
  if (order == 2) return compile_sched_order(base, gates, shots, false, limit, budget);
  Sched greedy = compile_sched_order(base, gates, shots, true, limit, budget);
  Sched program = compile_sched_order(base, gates, shots, false, limit, budget);
  bool program_wins = program.peak < greedy.peak;
  if (program.peak == greedy.peak) {
    // Below a peak of 11 the per-shot work decides, above that the depth-first cost; the strict
    // comparison leaves ties with greedy.
    const bool small = greedy.peak < 11;
    const double cp = small ? program.work * program.shots : program.tree_work;
    const double cg = small ? greedy.work * greedy.shots : greedy.tree_work;
    program_wins = cp < cg;
  }
  return program_wins ? std::move(program) : std::move(greedy);
}

}  // namespace rf
