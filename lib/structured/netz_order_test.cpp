// Contraction orders and their execution: small cases, whole state vectors of random circuits against
// the numpy reference, and sliced against unsliced contraction.
#include "structured/netz_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "structured/python_reference_testhilfe.h"

namespace netz {
namespace {

using cplx = std::complex<double>;

// Needs n of at least 2, since the loop looking for a second wire would not end otherwise.
// Parameters are attached without regard to the gate's name, so a gate such as H carries three.
// Braced lists evaluate left to right, which fixes the order of the draws for a given seed.
std::vector<Gate> random_circuit(std::mt19937_64& rng, int n, int count) {
  static const char* one[] = {"H", "T", "SX", "RY", "U", "S", "X"};
  static const char* two[] = {"CX", "CZ", "CP", "SWAP", "CY"};
  std::uniform_real_distribution<double> a(-3, 3);
  std::vector<Gate> g;
  for (int i = 0; i < count; ++i) {
    const int q = static_cast<int>(rng() % static_cast<uint64_t>(n));
    int r = static_cast<int>(rng() % static_cast<uint64_t>(n));
    while (r == q) r = static_cast<int>(rng() % static_cast<uint64_t>(n));
    // A third of the gates act on two qubits; of the others, one in eight is a CCX when there are
    // three qubits to choose from.
    if (rng() % 3 == 0) {
      g.push_back({two[rng() % 5], {q, r}, {a(rng)}});
    } else if (rng() % 8 == 0 && n >= 3) {
      int s = static_cast<int>(rng() % static_cast<uint64_t>(n));
      while (s == q || s == r) s = static_cast<int>(rng() % static_cast<uint64_t>(n));
      g.push_back({"CCX", {q, r, s}, {}});
    } else {
      g.push_back({one[rng() % 7], {q}, {a(rng), a(rng), a(rng)}});
    }
  }
  return g;
}

TEST(Order, SmallNetworks) {
  std::mt19937_64 rng(1);
  // One tensor: no steps; the result is that tensor in the open order.
  Network one{{Tensor{{5, 9}, {1.0, 2.0, 3.0, 4.0}}}, {9, 5}};
  const Order o1 = find_order(one, 30, 8, 3.0, rng);
  EXPECT_TRUE(o1.steps.empty());
  const Tensor t1 = execute(one, o1);
  EXPECT_EQ(t1.legs, (std::vector<int>{9, 5}));
  // Entry order follows the legs: 3.0 stood at index 2 (label 5 = 1, label 9 = 0) and moves to
  // index 1 once label 9 comes first.
  EXPECT_EQ(t1.data, (Entries{1.0, 3.0, 2.0, 4.0}));
  // Two scalars: merged in the disconnected phase.
  Network two{{Tensor{{}, {cplx(0, 2)}}, Tensor{{}, {3.0}}}, {}};
  const Tensor t2 = execute(two, find_order(two, 30, 8, 3.0, rng));
  // 2i * 3 = 6i; with no shared label the merge is a plain product.
  EXPECT_EQ(t2.data, Entries{cplx(0, 6)});
  // Fewer than one restart counts as one: a plan is always found.
  const Order o0 = find_order(two, 30, 0, 3.0, rng);
  EXPECT_EQ(o0.steps.size(), 1u);
  EXPECT_EQ(o0.restarts, 1);
}

// At temperature zero the planner must depend on the leg lists alone.
TEST(Order, PlainGreedyIsDeterministicAndDrawsNothing) {
  std::mt19937_64 rng(3);
  Network net = build_network(8, random_circuit(rng, 8, 40), std::vector<int>(8, 0), {});
  simplify(net);
  std::vector<std::vector<int>> legs;
  for (const Tensor& t : net.tensors) legs.push_back(t.legs);
  std::mt19937_64 e1(7), e2(7);
  const Plan a = greedy_plan(legs, e1, 0.0, 1.0), b = greedy_plan(legs, e2, 0.0, 1.0);
  // The engine's next value is still the first one of a fresh engine with this seed, so planning
  // drew nothing.
  EXPECT_EQ(e1(), std::mt19937_64(7)());
  ASSERT_EQ(a.steps.size(), b.steps.size());
  for (size_t i = 0; i < a.steps.size(); ++i) EXPECT_EQ(a.steps[i].result, b.steps[i].result);
  EXPECT_EQ(a.flops, b.flops);
  // Each step replaces two tensors by one, so N tensors take N - 1 steps.
  EXPECT_EQ(a.steps.size() + 1, legs.size());
}

// Runs twelve circuits of 9 qubits and 50 gates with every qubit open, so the contraction yields
// the whole state. All programs go to the reference in one file, and its output is read back as
// one line per circuit, in the same order.
TEST(Order, StateVectorsMatchReference) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(12);
  const int n = 9;
  std::vector<std::vector<Gate>> circuits;
  std::string programs;
  for (int c = 0; c < 12; ++c) {
    circuits.push_back(random_circuit(rng, n, 50));
    programs += "PHASENHOF_CORE_V1 " + std::to_string(n) + " 1 1 samples\n";
    for (const Gate& g : circuits.back()) {
      programs += g.name;
      for (int w : g.wires) programs.append(1, ' ').append(std::to_string(w));
      // Writes only the parameters the gate uses, as random_circuit attaches more than that.
      const size_t params = g.name == "U" ? 3 : (g.name == "RY" || g.name == "CP") ? 1 : 0;
      char num[40];
      // 17 significant digits carry a double through text unchanged, so both sides compute with
      // the same angles.
      for (size_t k = 0; k < params; ++k) std::snprintf(num, sizeof num, " %.17g", g.params[k]), programs += num;
      programs += "\n";
    }
    programs += "---\n";
  }
  const std::string in = std::string(PH_BUILD_ROOT) + "/netz_order_programs.txt";
  std::ofstream(in) << programs;
  const std::string all = python_output(reference_script("statevector.py"), in);
  std::istringstream lines(all);
  std::vector<int> open;
  for (int q = n - 1; q >= 0; --q) open.push_back(q);  // first open qubit = most significant bit
  for (const auto& gates : circuits) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream s(line);
    Network net = build_network(n, gates, std::vector<int>(n, 0), open);
    simplify(net);
    const Order order = find_order(net, 30, 16, 3.0, rng);
    const Tensor psi = execute(net, order);
    ASSERT_EQ(psi.data.size(), size_t{1} << n);
    for (size_t x = 0; x < psi.data.size(); ++x) {
      double want = 0;
      s >> want;
      // std::norm is the squared magnitude: probabilities are compared here, not phases.
      EXPECT_NEAR(std::norm(psi.data[x]), want, 1e-12) << x;
    }
  }
}

// The same network is contracted with a limit of 40 legs and then of 4; summing over the slices
// must give the same amplitudes, phases included.
TEST(Order, SlicedEqualsUnsliced) {
  std::mt19937_64 rng(5);
  const int n = 10;
  const auto gates = random_circuit(rng, n, 80);
  Network net = build_network(n, gates, std::vector<int>(n, 0), {0, 3, 7});
  simplify(net);
  const Tensor whole = execute(net, find_order(net, 40, 16, 3.0, rng));
  const Order sliced = find_order(net, 4, 16, 3.0, rng);
  // Without this the comparison could pass with no label sliced at all.
  ASSERT_FALSE(sliced.sliced.empty());
  EXPECT_TRUE(std::is_sorted(sliced.sliced.begin(), sliced.sliced.end()));
  const Tensor parts = execute(net, sliced);
  ASSERT_EQ(parts.legs, whole.legs);
  for (size_t i = 0; i < whole.data.size(); ++i) EXPECT_NEAR(std::abs(parts.data[i] - whole.data[i]), 0.0, 1e-12);
}

// The simplified network of a random circuit of 4 to 10 qubits with up to three open qubits, at most
// `labels` labels, entries replaced by random numbers; sometimes a scalar and a disconnected pair with
// an open leg are added.
Network random_network(std::mt19937_64& rng, size_t labels) {
  std::normal_distribution<double> z;
  for (;;) {
    const int n = 4 + static_cast<int>(rng() % 7);
    const auto gates = random_circuit(rng, n, n + static_cast<int>(rng() % static_cast<uint64_t>(4 * n)));
    std::vector<int> open;
    // Repeated qubits are skipped, so the count drawn is an upper bound.
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      const int q = static_cast<int>(rng() % static_cast<uint64_t>(n));
      if (std::find(open.begin(), open.end(), q) == open.end()) open.push_back(q);
    }
    // The bit values do not matter, because simplify goes by legs alone and every entry is
    // replaced below.
    Network net = build_network(n, gates, std::vector<int>(static_cast<size_t>(n), 1), open);
    simplify(net);
    // Far above any label build_network can hand out here: at most 10 qubits and 49 gates of up to
    // three wires.
    const int top = 1 << 20;
    if (rng() % 3 == 0) {
      // Data is left empty at this point; the loop below sizes and fills it together with the
      // rest. The pair is joined by label top and shares nothing with the circuit, so the planner
      // has to finish with outer products.
      net.tensors.push_back({{}, {}});
      net.tensors.push_back({{top, top + 1}, {}});
      net.tensors.push_back({{top}, {}});
      // A random position checks that the result follows the order of open and not the order of
      // labels.
      net.open.insert(net.open.begin() + static_cast<long>(rng() % (net.open.size() + 1)), top + 1);
    }
    std::map<int, int> holders;
    for (Tensor& t : net.tensors) {
      // One entry per assignment of the legs, so a scalar gets 2^0 = 1.
      t.data.resize(size_t{1} << t.legs.size());
      for (cplx& x : t.data) x = {z(rng), z(rng)};
      for (int l : t.legs) ++holders[l];
    }
    // Accepts only label counts in the twelve up to the limit, e.g. 25 to 36 for 36, so that each
    // size class is really exercised; otherwise a new circuit is drawn.
    if (holders.size() <= labels && holders.size() + 12 > labels) return net;
  }
}

nlohmann::json network_json(const Network& net) {
  nlohmann::json j;
  j["open"] = net.open;
  j["tensors"] = nlohmann::json::array();
  for (const Tensor& t : net.tensors) {
    std::vector<double> flat;
    // Complex entries are flattened as real, imaginary, which is also how the expected result is
    // indexed further down.
    for (const cplx& x : t.data) flat.push_back(x.real()), flat.push_back(x.imag());
    j["tensors"].push_back({{"legs", t.legs}, {"data", flat}});
  }
  return j;
}

// Random entries in place of gate values mean an error in leg order or summation is not hidden by
// zeros or symmetry. Sixty networks in three size classes are compared, with 52 labels as the
// largest, the number of letters einsum offers for subscripts.
TEST(Order, NetworksOfUpTo52LabelsEqualEinsum) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(52);
  std::vector<Network> nets;
  std::string lines;
  for (int i = 0; i < 60; ++i) {
    nets.push_back(random_network(rng, i < 20 ? 20 : i < 40 ? 36 : 52));
    lines += network_json(nets.back()).dump() + "\n";
  }
  const std::string in = std::string(PH_BUILD_ROOT) + "/netz_networks.txt";
  std::ofstream(in) << lines;
  std::istringstream out(python_output(reference_script("network_einsum.py"), in));
  for (size_t i = 0; i < nets.size(); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line)) << i;
    const std::vector<double> want = nlohmann::json::parse(line)["result"].get<std::vector<double>>();
    // Unsliced, and sliced to tensors three legs smaller.
    const Order whole = find_order(nets[i], 60, 8, 3.0, rng);
    // Bounds the memory of the test: 2^24 entries of 16 bytes are 256 MiB.
    ASSERT_LE(whole.largest, 24) << i;
    // For a largest tensor of 9 legs this runs limits 60 and 6; the lower bound of 1 keeps the
    // limit positive for tiny networks.
    for (int max_size : {60, std::max(1, whole.largest - 3)}) {
      const Order order = max_size == 60 ? whole : find_order(nets[i], max_size, 8, 3.0, rng);
      const Tensor got = execute(nets[i], order);
      ASSERT_EQ(got.legs, nets[i].open) << i;
      ASSERT_EQ(2 * got.data.size(), want.size()) << i;
      // Sums of products of random entries can grow large, so the tolerance is relative to the
      // largest expected component, but never tighter than for 1.
      double scale = 1;
      for (double x : want) scale = std::max(scale, std::abs(x));
      for (size_t k = 0; k < got.data.size(); ++k) {
        ASSERT_NEAR(got.data[k].real(), want[2 * k], 1e-11 * scale) << i << " max_size " << max_size << " entry " << k;
        ASSERT_NEAR(got.data[k].imag(), want[2 * k + 1], 1e-11 * scale) << i << " max_size " << max_size << " entry " << k;
      }
    }
  }
}

}  // namespace
}  // namespace netz
