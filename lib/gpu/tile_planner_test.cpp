// The tile planner on small device states: its refusals (and the tile runner's, passed on), and the edges
// of planning against the processor: one tile for a whole 11-qubit group, a CX-diagonal-CX group whose
// control lies outside the tile, and a MARK between two tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/compile.h"
#include "core/kernel.h"
#include "core/run_state.h"
#include "gpu/device_testhilfe.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_testhilfe.h"
#include "gpu/tile_planner.h"

namespace ph {
namespace {

using testing::gate;
using testing::gs;

Op kind_op(OpKind kind) {
  Op op;
  op.kind = kind;
  return op;
}

// Plans `ops` over a group of w qubits; the error text, or "" with the tiles run.
std::string plan(const std::vector<Op>& ops, int w, uint64_t* tiles = nullptr) {
  std::vector<uint8_t> applied(ops.size(), 0);
  std::mt19937_64 rng(1);
  uint64_t count = 0;
  try {
    plan_tiles(gs(), ops, w, applied, rng, count);
  } catch (const std::exception& e) {
    phm::sync();
    return e.what();
  }
  if (tiles != nullptr) *tiles = count;
  return "";
}

TEST(TilePlanner, Refusals) {
  Op wide = gate("CX", {0, 12});  // eleven controls and a target: twelve bits for a tile of eleven
  for (int q = 1; q < 11; ++q) wide.mask |= bit(q);
  Op table = kind_op(kDiagonal);  // a diagonal over all thirteen bits
  table.diagonal = std::make_shared<const std::vector<double>>(std::vector<double>(2 << 13, 1.0));
  Op mark = kind_op(kMark);
  mark.marked = 5;
  Op measure = kind_op(kMeasure);
  measure.target = 1;
  struct Case {
    const char* what;
    bool real;
    std::vector<Op> ops;
    int w;
    uint64_t budget;
    bool cancelled;
    const char* error;
  };
  const Case cases[] = {
      {"a gate wider than the tile", false, {gate("H", {3}), wide}, 13, 0, false, "Gate wider than the GPU tile"},
      {"a diagonal table over the group", false, {table}, 13, 0, false, "Gate wider than the GPU tile"},
      {"a group of no qubits", false, {gate("H", {0})}, 0, 0, false, "GPU planner made no progress"},
      {"a complex gate in a real state", true, {gate("RY", {0}, {0.2}), gate("RZ", {12}, {0.3})}, 13, 0, false,
       "Complex gate in a real state"},
      {"a measurement", false, {gate("H", {1}), measure}, 13, 0, false, "Unsupported GPU operation"},
      {"past the work budget", false, {gate("H", {0}), gate("H", {12})}, 13, 1, false,
       "Work budget exceeded"},
      {"cancelled before the first tile", false, {gate("H", {0})}, 13, 0, true, "Cancelled"},
      {"whole-state operations and gates", false, {gate("H", {0}), mark, kind_op(kDiffuse), gate("H", {12})}, 13, 0,
       false, ""},
  };
  for (const Case& c : cases) {
    gs().begin(13, Sparse(1), c.real, false, Precision::kUnset);
    gs().work_budget = c.budget;
    cancel_flag.store(c.cancelled ? 1 : 0);
    EXPECT_EQ(plan(c.ops, c.w), c.error) << c.what;
    cancel_flag.store(0);
    gs().work_budget = 0;
  }
}

// A random state of 2^n amplitudes written into the complex double-float device state, and its copy.
std::vector<cplx> random_state(int n, uint64_t seed) {
  gs().begin(n, Sparse(1), false, false, Precision::kUnset);
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> u;
  std::vector<cplx> state(gs().size);
  double norm = 0;
  for (cplx& v : state) norm += std::norm(v = cplx(u(rng), u(rng)));
  float* f = static_cast<float*>(gs().host());
  for (uint64_t i = 0; i < gs().size; ++i) {
    state[i] /= std::sqrt(norm);
    for (int part = 0; part < 2; ++part) {
      const double x = part == 0 ? state[i].real() : state[i].imag();
      const float hi = static_cast<float>(x);
      f[4 * i + 2 * part] = hi;
      f[4 * i + 2 * part + 1] = static_cast<float>(x - static_cast<double>(hi));
    }
  }
  return state;
}

// The processor's answer: the operations one after another on the whole state.
void apply(std::vector<cplx>& state, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    if (op.kind == kMark) {
      state[op.marked] = -state[op.marked];
    } else if (op.kind == kDiffuse) {
      cplx mean = 0;
      for (const cplx& v : state) mean += v;
      mean *= 2.0 / static_cast<double>(state.size());
      for (cplx& v : state) v = mean - v;
    } else {
      kernel(state.data(), op, 0, op.kind <= kMultiX ? state.size() / 2 : state.size());
    }
  }
}

double worst_difference(const std::vector<cplx>& state) {
  const float* f = static_cast<const float*>(gs().host());
  double worst = 0;
  for (uint64_t i = 0; i < state.size(); ++i) {
    const cplx got(double(f[4 * i]) + f[4 * i + 1], double(f[4 * i + 2]) + f[4 * i + 3]);
    worst = std::max(worst, std::abs(got - state[i]));
  }
  return worst;
}

// Random one- and two-qubit gates on the positions [0, bits).
std::vector<Op> gates_on(int bits, int count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> angle(0.1, 3.0);
  std::vector<Op> ops;
  for (int k = 0; k < count; ++k) {
    const int a = static_cast<int>(rng() % bits), b = (a + 1 + static_cast<int>(rng() % (bits - 1))) % bits;
    switch (k % 4) {
      case 0: ops.push_back(gate("U", {a}, {angle(rng), angle(rng), angle(rng)})); break;
      case 1: ops.push_back(gate("CX", {a, b})); break;
      case 2: ops.push_back(gate("RZ", {a}, {angle(rng)})); break;
      default: ops.push_back(gate("CP", {a, b}, {angle(rng)})); break;
    }
  }
  return ops;
}

TEST(TilePlanner, EdgesAgainstTheProcessor) {
  struct Case {
    const char* what;
    int n;
    std::vector<Op> ops;
    uint64_t tiles;
  };
  std::vector<Op> group = gates_on(11, 40, 2);  // on the eleven lowest positions
  for (const Op& op : {gate("CX", {13, 0}), gate("RZ", {0}, {0.7}), gate("CX", {13, 0})}) group.push_back(op);
  for (const Op& op : gates_on(11, 20, 3)) group.push_back(op);
  std::vector<Op> marked = gates_on(11, 30, 4);
  Op mark = kind_op(kMark);
  mark.marked = 2021;
  marked.push_back(mark);
  for (const Op& op : gates_on(11, 30, 5)) marked.push_back(op);
  const Case cases[] = {
      {"a whole group of 11 qubits in one tile", 11, gates_on(11, 60, 1), 1},
      {"a CX-diagonal-CX group with its control outside the tile", 14, group, 1},
      {"a MARK between two tiles", 11, marked, 2},
  };
  uint64_t seed = 10;
  for (const Case& c : cases) {
    std::vector<cplx> state = random_state(c.n, seed++);
    uint64_t tiles = 0;
    ASSERT_EQ(plan(c.ops, c.n, &tiles), "") << c.what;
    EXPECT_EQ(tiles, c.tiles) << c.what;
    apply(state, c.ops);
    EXPECT_LE(worst_difference(state), 1e-12) << c.what;
  }
}

}  // namespace
}  // namespace ph
