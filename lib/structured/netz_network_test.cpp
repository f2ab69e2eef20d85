// Building amplitude networks and folding small tensors into their neighbours.
#include "structured/netz_network.h"

#include <gtest/gtest.h>

#include <cmath>

namespace netz {
namespace {

using cplx = std::complex<double>;

// Contracts all tensors left to right (small networks only).
Tensor contract_all(const Network& net) {
  Tensor acc{{}, {1.0}};
  for (const Tensor& t : net.tensors) acc = contract(acc, t);
  return acc;
}

TEST(Network, BuildLabelsAndIds) {
  const Network net = build_network(3, {{"H", {0}, {}}, {"CX", {0, 2}, {}}}, {0, 1, 1}, {2});
  ASSERT_EQ(net.tensors.size(), 3u + 2u + 2u);
  EXPECT_EQ(net.tensors[3].legs, (std::vector<int>{4, 1}));        // H: output 4, input 1
  EXPECT_EQ(net.tensors[4].legs, (std::vector<int>{6, 5, 3, 4}));  // CX on (0, 2): outputs 5, 6
  EXPECT_EQ(net.tensors[5].legs, (std::vector<int>{5}));           // projection of qubit 0 onto 0
  EXPECT_EQ(net.tensors[6].legs, (std::vector<int>{2}));           // qubit 1 onto 1
  EXPECT_EQ(net.tensors[6].data, (Entries{0.0, 1.0}));
  EXPECT_EQ(net.open, std::vector<int>{6});
}

TEST(Network, AmplitudesOfBellPair) {
  const std::vector<Gate> bell = {{"H", {0}, {}}, {"CX", {0, 1}, {}}};
  const double h = 0.7071067811865475;
  for (int b0 : {0, 1})
    for (int b1 : {0, 1}) {
      Network net = build_network(2, bell, {b0, b1}, {});
      simplify(net);
      const Tensor t = contract_all(net);
      EXPECT_NEAR(std::abs(t.data[0] - (b0 == b1 ? h : 0.0)), 0.0, 1e-15);
    }
  Network open = build_network(2, bell, {0, 0}, {1, 0});  // open qubit 1 first: entry x = (q1, q0)
  simplify(open);
  const Tensor t = contract_all(open);
  ASSERT_EQ(t.legs, open.open);
  EXPECT_NEAR(std::abs(t.data[0] - h), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(t.data[3] - h), 0.0, 1e-15);
  EXPECT_EQ(t.data[1], cplx(0));
}

TEST(Simplify, IdleQubitBecomesScalar) {
  for (int bit : {0, 1}) {
    Network net = build_network(1, {}, {bit}, {});
    simplify(net);
    ASSERT_EQ(net.tensors.size(), 1u);
    EXPECT_TRUE(net.tensors[0].legs.empty());
    EXPECT_EQ(net.tensors[0].data[0], cplx(bit == 0 ? 1 : 0));
  }
}

TEST(Simplify, StartHadamardProjectionFoldsToOneScalar) {
  Network net = build_network(1, {{"H", {0}, {}}}, {0}, {});
  simplify(net);
  ASSERT_EQ(net.tensors.size(), 1u);
  EXPECT_TRUE(net.tensors[0].legs.empty());
  EXPECT_EQ(net.tensors[0].data[0], cplx(0.7071067811865475));
}

TEST(Simplify, ProtectedTensorsStay) {
  // Qubit 0: start, H, projection. The H tensor (id 1) is protected: the start state may not fold
  // into it and it absorbs nothing, so all three stay; the idle qubit 1 folds to a scalar.
  Network net = build_network(2, {{"H", {0}, {}}}, {0, 0}, {});
  std::vector<int> keep = {2};
  simplify(net, &keep);
  ASSERT_EQ(net.tensors.size(), 4u);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(net.tensors[1].legs, (std::vector<int>{3, 1}));
  EXPECT_TRUE(net.tensors[3].legs.empty());
}

}  // namespace
}  // namespace netz
