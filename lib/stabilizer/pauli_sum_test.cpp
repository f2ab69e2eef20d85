/*
 * Checks the Pauli-sum method against small dense models and against its rules on draws, errors,
 * memory and cancelling. `random_circuit` produces gates, `prepare` turns them into the tableau
 * and carried axes the constructor takes, and the same gates run through the dense simulator for
 * the expected values. Conjugation, on which `prepare` relies for the axes, is also tested on its
 * own with explicit 4×4 matrices.
 */
#include "stabilizer/pauli_sum.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <map>
#include <stdexcept>

#include "core/run_state.h"
#include "stabilizer/conj.h"
#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using ph::testing::gate;
using cd = std::complex<double>;

bool is_rot(const std::string& n) {
  return n == "RX" || n == "RY" || n == "RZ" || n == "P" || n == "T" || n == "TDG";
}

struct Prepared {
  cl::Clifford tab;
  std::vector<std::pair<ps::Pauli, double>> pairs;
};

// The method's input: Clifford part as a tableau, each rotation axis carried through the later gates.
Prepared prepare(int n, const std::vector<ph::Gate>& gates) {
  Prepared p{cl::Clifford(n), {}};
  const double pi = std::acos(-1.0);
  for (const auto& g : gates) {
    if (is_rot(g.name)) {
      const uint64_t m = uint64_t{1} << g.wires[0];
      ps::Pauli axis = g.name == "RX" ? ps::Pauli{m, 0, 0} : g.name == "RY" ? ps::Pauli{m, m, 1} : ps::Pauli{0, m, 0};
      const double angle = g.name == "T" ? pi / 4 : g.name == "TDG" ? -pi / 4 : g.params[0];
      p.pairs.emplace_back(axis, angle);
      continue;
    }
    p.tab.apply(g);
    // Only rotations already collected are conjugated: for T then H on one qubit the axis Z
    // becomes X, while for H then T it stays Z.
    for (auto& [axis, angle] : p.pairs) axis = ps::conj_through(axis, g);
  }
  return p;
}

std::vector<ph::Gate> random_circuit(int n, int cliffords, int rotations, std::mt19937_64& gen) {
  static const char* rots[] = {"RX", "RY", "RZ", "P", "T", "TDG"};
  auto gates = ph::testing::random_clifford(n, cliffords, gen);
  for (int r = 0; r < rotations; ++r) {
    const size_t at = gen() % (gates.size() + 1);
    const char* name = rots[gen() % 6];
    std::vector<double> params;
    // T and TDG take no parameter; the others get an angle from -3.5 up to just below 3.5,
    // slightly beyond ±pi.
    if (std::string(name) != "T" && std::string(name) != "TDG")
      params.push_back((static_cast<double>(gen() % 20000) / 10000.0 - 1.0) * 3.5);
    gates.insert(gates.begin() + static_cast<long>(at), gate(name, {static_cast<int>(gen() % n)}, params));
  }
  return gates;
}

// Dense 2-qubit matrix of a Pauli i^phase X^x Z^z (qubit q = bit q of the index).
std::array<cd, 16> pauli_matrix(const ps::Pauli& p) {
  std::array<cd, 16> m{};
  const cd ip[] = {1.0, cd(0, 1), -1.0, cd(0, -1)};
  for (int col = 0; col < 4; ++col) {
    // Z^z first, then X^x.
    const double zs = (std::popcount(static_cast<unsigned>(p.z & col)) & 1) ? -1.0 : 1.0;
    // X^x flips bits of the column index. For x = 1, z = 1, phase 1, column 0 lands in row 1 with
    // i and column 1 in row 0 with -i, which is Y on qubit 0.
    const int row = col ^ static_cast<int>(p.x);
    m[row * 4 + col] = ip[p.phase & 3] * zs;
  }
  return m;
}

TEST(PauliSum, ConjugationMatchesDenseMatrices) {
  static const char* names[] = {"I", "H", "S", "SDG", "X", "Y", "Z", "CX", "CY", "CZ", "SWAP"};
  for (const char* name : names) {
    for (int wiring = 0; wiring < 2; ++wiring) {
      // Two-wire gates run with both wire orders, one-wire gates on qubit 0 and on qubit 1, so
      // swapped wires would show.
      const std::vector<int> wires = ph::is_two_wire_clifford(ph::gate_code(name)) ? std::vector<int>{wiring, 1 - wiring}
                                                                          : std::vector<int>{wiring};
      const ph::Gate g = gate(name, wires);
      // Columns of G: apply G to each basis state with the dense reference.
      std::array<cd, 16> gm{};
      for (int col = 0; col < 4; ++col) {
        ph::testing::Dense d(2);
        // The constructor starts in |00>, so the amplitudes are cleared before basis state `col`
        // is set; the result is column `col` of G.
        d.a.assign(4, 0.0);
        d.a[col] = 1.0;
        d.apply(g);
        for (int row = 0; row < 4; ++row) gm[row * 4 + col] = d.a[row];
      }
      for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z)
          for (int ph0 = 0; ph0 < 4; ++ph0) {
            // All 4·4·4 = 64 combinations are tried, including phases that make the Pauli
            // non-Hermitian, so a wrong sign or factor i shows.
            const ps::Pauli p{static_cast<uint64_t>(x), static_cast<uint64_t>(z), ph0};
            const auto pm = pauli_matrix(p);
            std::array<cd, 16> want{};  // G P G†
            for (int i = 0; i < 4; ++i)
              for (int j = 0; j < 4; ++j) {
                cd s = 0;
                for (int k = 0; k < 4; ++k)
                  for (int l = 0; l < 4; ++l) s += gm[i * 4 + k] * pm[k * 4 + l] * std::conj(gm[j * 4 + l]);
                want[i * 4 + j] = s;
              }
            const auto got = pauli_matrix(ps::conj_through(p, g));
            for (int i = 0; i < 16; ++i)
              ASSERT_NEAR(std::abs(got[i] - want[i]), 0.0, 1e-12) << name << " x=" << x << " z=" << z;
          }
    }
  }
  // T turns X into a mix of X and Y, not a single Pauli, so it has to be refused.
  EXPECT_THROW(ps::conj_through(ps::Pauli{1, 0, 0}, gate("T", {0})), std::invalid_argument);
}

TEST(PauliSum, ExpectationsMatchDenseReference) {
  std::mt19937_64 gen(77);
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + static_cast<int>(gen() % 9);
    const int k = static_cast<int>(gen() % 9);
    const auto gates = random_circuit(n, 6 * n, k, gen);
    ph::testing::Dense d(n);
    for (const auto& g : gates) d.apply(g);
    const Prepared p = prepare(n, gates);
    const ps::PauliSum sum(n, gates, p.tab, p.pairs);
    EXPECT_NEAR(sum.z(0), 1.0, 1e-10);  // mask 0: the norm
    for (uint64_t mask = 1; mask < (uint64_t{1} << n); mask += 1 + gen() % 7)
      ASSERT_NEAR(sum.z(mask), d.z(mask), 1e-10) << "round " << round << " n=" << n << " k=" << k << " mask " << mask;
  }
}

TEST(PauliSum, SingleRotationAndZeroAngle) {
  const double theta = 0.7;
  std::vector<ph::Gate> gates = {gate("RX", {2}, {theta})};
  Prepared p = prepare(4, gates);
  // Mask 4 is qubit 2, and RX(theta) on |0> gives <Z> = cos(theta).
  EXPECT_NEAR(ps::PauliSum(4, gates, p.tab, p.pairs).z(4), std::cos(theta), 1e-12);

  // A zero-angle rotation keeps its terms with coefficient 0: the Clifford state is unchanged.
  gates = {gate("H", {0}), gate("CX", {0, 1}), gate("RY", {1}, {0.0}), gate("S", {1})};
  p = prepare(3, gates);
  const ps::PauliSum sum(3, gates, p.tab, p.pairs);
  // Qubits 0 and 1 form a Bell state: their parity is +1, each alone averages 0, and only words 0
  // and 3 occur.
  EXPECT_NEAR(sum.z(3), 1.0, 1e-12);
  EXPECT_NEAR(sum.z(1), 0.0, 1e-12);
  ph::Rng rng(1);
  for (uint64_t s : sum.sample(500, rng)) EXPECT_TRUE(s == 0 || s == 3);
}

TEST(PauliSum, SampleHistogramMatchesDense) {
  std::mt19937_64 gen(5150);
  for (int round = 0; round < 30; ++round) {
    const int n = 3 + static_cast<int>(gen() % 4);
    const auto gates = random_circuit(n, 5 * n, 1 + static_cast<int>(gen() % 8), gen);
    ph::testing::Dense d(n);
    for (const auto& g : gates) d.apply(g);
    const Prepared p = prepare(n, gates);
    const ps::PauliSum sum(n, gates, p.tab, p.pairs);
    ph::Rng rng(round);
    const int shots = 20000;
    std::map<uint64_t, int> hist;
    for (uint64_t s : sum.sample(shots, rng)) ++hist[s];
    const auto prob = d.probabilities();
    // This check has to run first, since `hist[i]` below inserts a zero entry for outcomes that
    // were not drawn.
    for (const auto& [w, c] : hist) ASSERT_GT(prob.at(w), 1e-12) << "impossible outcome " << w;
    for (size_t i = 0; i < prob.size(); ++i) {
      const double e = prob[i] * shots;
      // Six standard deviations, with sqrt(e) as an upper bound for the binomial spread, plus 2
      // for tiny e: e = 400 allows 122 either way.
      EXPECT_NEAR(hist[i], e, 6 * std::sqrt(e) + 2) << "round " << round << " outcome " << i;
    }
  }
}

TEST(PauliSum, BasisStateDrawsThreeValuesPerTry) {
  // |0..0> with a Z rotation: one coset, r = 0; every try is accepted and takes three draws.
  std::vector<ph::Gate> gates = {gate("RZ", {0}, {0.3})};
  const Prepared p = prepare(2, gates);
  const ps::PauliSum sum(2, gates, p.tab, p.pairs);
  ph::Rng rng(9), mirror(9);
  for (uint64_t s : sum.sample(10, rng)) EXPECT_EQ(s, 0u);
  // Ten shots at three draws each advance the generator by 30; a twin with the same seed must then
  // hold an equal state.
  mirror.discard(30);
  EXPECT_TRUE(rng == mirror);
  ph::Rng none(9), none_mirror(9);
  EXPECT_TRUE(sum.sample(0, none).empty());
  EXPECT_TRUE(none == none_mirror);
}

TEST(PauliSum, SixtyRotationsFailBeforeAnyTerm) {
  std::vector<std::pair<ps::Pauli, double>> pairs(60, {ps::Pauli{0, 1, 0}, 0.1});
  try {
    ps::PauliSum(2, {}, cl::Clifford(2), pairs);
    FAIL();
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "vector");
  }
}

// Long sampling answers the cancel byte and keeps memory to the shot words.
TEST(PauliSum, LongSamplingIsCancellableAndBounded) {
  std::mt19937_64 gen(8);
  const int n = 30;
  const auto gates = random_circuit(n, 4 * n, 12, gen);
  const Prepared p = prepare(n, gates);
  const ps::PauliSum sum(n, gates, p.tab, p.pairs);

  // ru_maxrss is a peak that never falls, read here after the sum is built so that its tables are
  // not counted. The output alone is 2^20 words of 8 bytes, 8 MiB of the 64 MiB allowed.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  ph::Rng rng(4);
  const int shots = 1 << 20;
  const auto out = sum.sample(shots, rng);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(out.size(), static_cast<size_t>(shots));
  const long grown_kb = after.ru_maxrss - before.ru_maxrss;
  EXPECT_LT(grown_kb, 64 * 1024) << "sampling memory grew by " << grown_kb << " kB";

  // The flag outlives this test, so both paths clear it; left set, it would cancel later sampling.
  // FAIL() returns from the test, hence the reset before it.
  ph::cancel_flag.store(1);
  try {
    (void)sum.sample(shots, rng);
    ph::cancel_flag.store(0);
    FAIL() << "not cancelled";
  } catch (const std::runtime_error& e) {
    ph::cancel_flag.store(0);
    EXPECT_STREQ(e.what(), "Cancelled");
  }
}

}  // namespace

namespace {

// A raised rotation limit must not make the method ask for more memory than the machine has; the caller
// reads the memory refusal, not the name of a container.
TEST(PauliSum, TermTablesBeyondMemoryAreRefused) {
  // 45 rotations expand to 2^45 products, 512 TiB at 16 bytes per complex coefficient. The refusal
  // must come even though every axis is the same Z, so repeated axes do not lower the demand.
  std::vector<std::pair<ps::Pauli, double>> pairs(45, {ps::Pauli{0, 1, 0}, 0.1});
  try {
    ps::PauliSum(2, {}, cl::Clifford(2), pairs);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Not enough memory for the state");
  }
}

}  // namespace
