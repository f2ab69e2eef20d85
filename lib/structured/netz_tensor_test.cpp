// Re-layout and contraction: the small cases by hand, random 8 to 16-leg tensors against numpy.einsum.
#include "structured/netz_tensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include "core/workers.h"
#include "structured/netz_gemm.h"
#include "structured/python_reference_testhilfe.h"

namespace netz {
namespace {

using cplx = std::complex<double>;
using nlohmann::json;

// Each leg has dimension two, so a tensor holds 2 to the number of legs entries; 16 legs make
// 65536. Real and imaginary part come from the generator in that order, so the data depends on the
// draws made before.
Tensor random_tensor(std::mt19937_64& rng, std::vector<int> legs) {
  std::uniform_real_distribution<double> u(-1, 1);
  Tensor t{std::move(legs), {}};
  t.data.resize(size_t{1} << t.legs.size());
  for (auto& x : t.data) x = {u(rng), u(rng)};
  return t;
}

TEST(Tensor, PermutedSmallCases) {
  const Tensor t{{4, 9}, {1.0, 2.0, 3.0, 4.0}};
  EXPECT_EQ(permuted(t, {4, 9}), t.data);
  // The entries form a 2x2 table with leg 4 as row and leg 9 as column; swapping the legs
  // transposes it, so 2.0 and 3.0 change places.
  EXPECT_EQ(permuted(t, {9, 4}), (Entries{1.0, 3.0, 2.0, 4.0}));
  // A tensor without legs is a scalar with one entry, and the empty order must return it
  // unchanged.
  EXPECT_EQ(permuted(Tensor{{}, {cplx(2, 5)}}, {}), Entries{cplx(2, 5)});
  try {
    // The order has the right length but names leg 7, which the tensor lacks. That must throw
    // instead of reading some other leg.
    permuted(t, {4, 7});
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "permute: Bein fehlt");
  }
}

TEST(Tensor, ContractSmallCases) {
  const Tensor a{{1}, {2.0, 3.0}}, b{{2}, {5.0, 7.0}};
  const Tensor outer = contract(a, b);  // no shared label: outer product, a's legs first
  EXPECT_EQ(outer.legs, (std::vector<int>{1, 2}));
  // The first leg varies slowest: 2*5, 2*7, 3*5, 3*7.
  EXPECT_EQ(outer.data, (Entries{10.0, 14.0, 15.0, 21.0}));
  // The second tensor lists the shared legs in the opposite order, so entries must be matched by
  // label: 1+0+3+8 = 12. Multiplying by position would give 11.
  const Tensor dot = contract(Tensor{{1, 2}, {1.0, 2.0, 3.0, 4.0}}, Tensor{{2, 1}, {1.0, 1.0, 0.0, 2.0}});
  EXPECT_TRUE(dot.legs.empty());  // same label set: the scalar sum over matching entries
  EXPECT_EQ(dot.data, Entries{1.0 * 1 + 2.0 * 0 + 3.0 * 1 + 4.0 * 2});
  const Tensor scaled = contract(Tensor{{}, {cplx(0, 2)}}, Tensor{{3, 8}, {1.0, 2.0, 3.0, 4.0}});
  EXPECT_EQ(scaled.legs, (std::vector<int>{3, 8}));
  EXPECT_EQ(scaled.data[3], cplx(0, 8));
}

TEST(Tensor, RandomTensorsMatchEinsum) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy not installed";
  std::mt19937_64 rng(77);
  struct Case {
    Tensor a, b;
    std::vector<int> order;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 6; ++i) {
    const int ca = 8 + static_cast<int>(rng() % 9), cb = 8 + static_cast<int>(rng() % 9);
    // At most 16 + 16 - 1 = 31 different labels are needed, so the 40 made below suffice.
    const int shared = 1 + static_cast<int>(rng() % 6);
    std::vector<int> labels(40);
    // Labels 1, 4, 7 and so on up to 118 differ from leg positions, so code that mixes up the two
    // fails.
    for (int l = 0; l < 40; ++l) labels[l] = 3 * l + 1;
    std::shuffle(labels.begin(), labels.end(), rng);
    std::vector<int> la(labels.begin(), labels.begin() + ca);
    // The second tensor takes its first labels from the first one and the rest from beyond
    // position ca, so exactly `shared` labels are common before both lists are shuffled.
    std::vector<int> lb(la.begin(), la.begin() + shared);
    lb.insert(lb.end(), labels.begin() + ca, labels.begin() + ca + (cb - shared));
    std::shuffle(la.begin(), la.end(), rng);
    std::shuffle(lb.begin(), lb.end(), rng);
    std::vector<int> order = la;
    std::shuffle(order.begin(), order.end(), rng);
    cases.push_back({random_tensor(rng, la), random_tensor(rng, lb), order});
  }
  const std::string in = std::string(PH_BUILD_ROOT) + "/einsum_cases.txt";
  {
    // The enclosing block closes the file, which flushes it before Python reads it.
    std::ofstream f(in);
    for (const Case& c : cases) {
      auto pack = [](const Tensor& t) {
        std::vector<double> d;
        for (const cplx& x : t.data) d.push_back(x.real()), d.push_back(x.imag());
        return json{{"legs", t.legs}, {"data", d}};
      };
      f << json{{"a", pack(c.a)}, {"b", pack(c.b)}, {"order", c.order}}.dump() << "\n";
    }
  }
  const std::string all = python_output(reference_script("einsum.py"), in);
  std::istringstream lines(all);
  auto close = [](const Entries& got, const json& want) {
    // The reference stores each complex number as two doubles. The size is checked first, so the
    // loop cannot index past the end of a short answer.
    if (want.size() != 2 * got.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
      const cplx w(want[2 * i].get<double>(), want[2 * i + 1].get<double>());
      // The tolerance is absolute up to magnitude 1 and relative above it: a wanted value of 50
      // allows 5e-11.
      if (std::abs(got[i] - w) > 1e-12 * std::max(1.0, std::abs(w))) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    std::string line;
    // One output line answers one case, in the order written. If Python printed too little, the
    // test stops here instead of parsing an empty line.
    ASSERT_TRUE(std::getline(lines, line));
    const json want = json::parse(line);
    EXPECT_TRUE(close(contract(c.a, c.b).data, want["contract"])) << c.a.legs.size() << "x" << c.b.legs.size();
    EXPECT_TRUE(close(permuted(c.a, c.order), want["permuted"]));
  }
}


// Large tensors are re-laid on the worker pool and contractions may draw their storage from a Spare:
// neither changes a bit. The Spare hands out the smallest storage that fits and drops the oldest beyond
// its limit.
TEST(Tensor, PoolAndSpareChangeNoBit) {
  std::mt19937_64 rng(11);
  const Tensor big = random_tensor(rng, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  // Legs 3 and 12 are summed, so the product has 16 + 2 = 18 legs and 2^18 entries, just the size
  // of the storage given to the Spare below.
  const Tensor gate = random_tensor(rng, {19, 3, 20, 12});
  const std::vector<int> order = {18, 3, 9, 1, 17, 2, 12, 5, 16, 4, 6, 15, 7, 14, 8, 13, 10, 11};
  const Entries alone = permuted(big, order);
  const Tensor product = contract(big, gate);
  ph::install_pool(8);
  const int old = THREADS;
  THREADS = 8;
  Spare spare(size_t{64} << 20);
  spare.give(Entries(size_t{1} << 18, cplx(7, 7)));  // stale contents must not show
  EXPECT_EQ(permuted(big, order), alone);
  for (int round = 0; round < 3; ++round) {
    const Tensor again = contract(big, gate, &spare);
    EXPECT_EQ(again.legs, product.legs);
    // Comparing bytes also tells 0.0 from -0.0, which == on the numbers would accept.
    EXPECT_EQ(0, std::memcmp(again.data.data(), product.data.data(), product.data.size() * sizeof(cplx))) << round;
    spare.give(Entries(again.data));
  }
  THREADS = old;
  ph::install_pool(1);

  // The limit is in bytes, here 1000 entries. The first three gifts total 900 and all stay.
  Spare s(1000 * sizeof(cplx));
  s.give(Entries(300));
  s.give(Entries(100));
  s.give(Entries(500));
  EXPECT_EQ(s.take(90).capacity(), 100u);  // the smallest that fits
  s.give(Entries(400));          // 300 + 500 + 400 > 1000: the 300 goes
  EXPECT_EQ(s.take(250).capacity(), 400u);
  EXPECT_EQ(s.take(450).capacity(), 500u);
  EXPECT_EQ(s.take(10).size(), 10u);  // nothing kept: fresh storage
  s.give(Entries(2000));    // larger than the limit: not kept
  EXPECT_EQ(s.take(1500).capacity(), 1500u);
}

}  // namespace
}  // namespace netz
