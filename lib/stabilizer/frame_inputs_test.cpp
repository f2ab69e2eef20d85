/*
 * Tests the frame method from its base up to whole programs. Small circuits are compared with a
 * dense state, wide ones with Pauli propagation; exact distributions are compared number by number
 * and samples by a chi-square test. Other tests pin down the variant choice and its price,
 * repeatable shots, memory use, page faults, cancelling and progress. Many tests steer the choice
 * through the global settings, which frame_estimate reads when called, so a setting must be
 * changed before the estimate is made.
 */
#include "stabilizer/frame_inputs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "api/runner.h"
#include "core/run_state.h"
#include "core/sanitizer_testhilfe.h"
#include "core/settings.h"
#include "core/workers.h"
#include "numtext/numtext.h"
#include "stabilizer/frame_batch.h"
#include "stabilizer/frame_sample.h"
#include "stabilizer/frame_tree.h"
#include "stabilizer/stabilizer_testhilfe.h"

namespace {

using namespace ph::testing;

// Answers no to every question about fitting, so the estimates here do not depend on the machine's
// GPU.
const ph::GpuFits kNoGpu = [](int, bool, bool) { return false; };

// Restores the start settings a test changes.
class FrameInputs : public ::testing::Test {
 protected:
  // settings() is written through by the tests, so the fixture keeps a whole copy; a test may also
  // assign saved_ back halfway to return to the start values.
  void SetUp() override { saved_ = ph::settings(); }
  void TearDown() override { ph::settings() = saved_; }
  ph::Settings saved_;
};

// Starts from a single amplitude of 1 and applies the program's operations in order, giving the
// vector that rf::sample takes along with the program.
rf::Vec final_vector(const rf::Program& p) {
  rf::Vec v{rf::Amp(1, 0)};
  for (const rf::Op& op : p.ops) rf::apply_op(v, op.kind == 1, op.angle, op.vx, op.vz, op.phase);
  return v;
}

// A size mismatch is reported but does not stop the test, so the loop stays within the shorter
// vector.
double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  EXPECT_EQ(a.size(), b.size());
  double d = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

std::unordered_map<uint64_t, long> count(const std::vector<uint64_t>& shots) {
  std::unordered_map<uint64_t, long> c;
  for (uint64_t s : shots) ++c[s];
  return c;
}

// Estimates under the current settings and runs with a fresh generator, so equal arguments start
// from the same random state. The LoneRun is a temporary, but it lives until the full expression
// ends and so throughout run_frame.
ph::RegisterResult run(const std::vector<ph::Gate>& gates, int n, ph::Output output, int shots,
                       uint64_t seed, int threads, uint64_t mask = 0) {
  const ph::FrameEstimate est = ph::frame_estimate(n, gates, output, shots, kNoGpu);
  ph::Rng rng(seed);
  return ph::run_frame({n, gates, mask}, ph::LoneRun(output, shots, rng, threads).ctx, est);
}

// Each case gives the number of dropped and of kept rotations, which add up to the rotations in
// the circuit. In the last one the T on qubit 0 is the control side of the CX, so its axis stays
// Z_0 and is dropped with the RZ.
TEST_F(FrameInputs, TrailingDiagonalRotationsAreDropped) {
  struct Case {
    std::vector<ph::Gate> gates;
    uint64_t dropped;
    size_t kept;
  };
  const std::vector<Case> cases = {
      {{gate("H", {0}), gate("RZ", {0}, {0.3})}, 1, 0},                      // last gate, diagonal
      {{gate("H", {0}), gate("RZ", {0}, {0.3}), gate("RX", {0}, {0.2})}, 0, 2},  // anticommutes with a later RX
      {{gate("H", {0}), gate("T", {0}), gate("H", {0})}, 0, 1},              // axis X after the H
      {{gate("T", {0}), gate("CX", {0, 1}), gate("RZ", {1}, {1.0})}, 2, 0},   // both diagonal at the end
  };
  for (const Case& c : cases) {
    const rf::Base base = ph::frame_base(2, c.gates);
    EXPECT_EQ(base.dropped, c.dropped);
    EXPECT_EQ(base.order.size(), c.kept);
  }
  // SX counts neither as a rotation nor as a gate of the Clifford table. Skipping it would give
  // every earlier rotation a wrong axis, so it has to throw.
  EXPECT_THROW(ph::frame_base(1, {gate("SX", {0})}), std::invalid_argument);
}

TEST_F(FrameInputs, ZMatchesDenseOnSmallCircuits) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    // The size runs from 2 to 12 qubits; seed 10 gives 2 + 10 = 12.
    const int n = 2 + static_cast<int>(seed % 11);
    const auto gates = random_circuit(n, 1 + static_cast<int>(seed % 20), 6 * n, seed);
    const auto dense = dense_state(n, gates);
    // Three masks: qubit 0, all qubits, and qubits 0 and 2 cut to the register. With n = 2 the
    // last is 5 & 3 = 1.
    for (uint64_t mask : {uint64_t{1}, (uint64_t{1} << n) - 1, uint64_t{5} & ((uint64_t{1} << n) - 1)}) {
      if (mask == 0) continue;
      const ph::RegisterResult r = run(gates, n, ph::Output::kZ, 1, seed, 1, mask);
      EXPECT_NEAR(r.expectation, dense_z(dense, mask), 1e-9) << "seed " << seed << " mask " << mask;
      EXPECT_EQ(r.method, ph::Method::kFrame);
      EXPECT_FALSE(r.measure_early);
    }
  }
}

// At 30 to 60 qubits a dense state is no practical reference, so the expected values come from
// Pauli propagation.
TEST_F(FrameInputs, ZMatchesPauliPropagationOnWideCircuits) {
  struct Case {
    int n, t;
    uint64_t seed;
  };
  for (const Case c : {Case{30, 10, 3}, Case{40, 20, 4}, Case{52, 14, 5}, Case{60, 20, 6}, Case{60, 20, 7}}) {
    const auto gates = wide_circuit(c.n, c.t, 10, c.seed);
    // frame_estimate takes no mask, so one estimate serves every observable of the circuit.
    const ph::FrameEstimate est = ph::frame_estimate(c.n, gates, ph::Output::kZ, 1, kNoGpu);
    int nontrivial = 0;
    for (int q = 0; q < c.n && nontrivial < 4; ++q) {
      // One qubit, then a neighbouring pair. At the last qubit the cut leaves only that qubit:
      // with n = 60 and q = 59 both masks are bit 59.
      for (const uint64_t mask : {uint64_t{1} << q, (uint64_t{3} << q) & ((uint64_t{1} << c.n) - 1)}) {
        const double expected = pauli_z(c.n, gates, mask);
        ph::Rng rng(1);
        const ph::RegisterResult r = ph::run_frame({c.n, gates, mask}, ph::LoneRun(ph::Output::kZ, 1, rng, 4).ctx, est);
        EXPECT_NEAR(r.expectation, expected, 1e-9) << c.n << " qubits, mask " << mask;
        // Values of 0 or ±1 can come out right by chance, so only those strictly between count as
        // informative. The search stops once a qubit brings the count to four, and two are
        // required.
        if (std::abs(expected) > 1e-6 && std::abs(expected) < 1 - 1e-6) ++nontrivial;
      }
    }
    EXPECT_GE(nontrivial, 2) << c.n << " qubits: the circuit gives too few informative values";
  }
}

// The samplers fill in the whole distribution when given a pointer for it, so the check needs no
// statistics and can hold to 1e-12. The program is covered once, the schedule in both orders with
// rahmen_defer off and on.
TEST_F(FrameInputs, ExactDistributionsMatchDense) {
  for (uint64_t seed = 100; seed < 130; ++seed) {
    const int n = 2 + static_cast<int>(seed % 9);
    const auto gates = random_circuit(n, 2 + static_cast<int>(seed % 12), 5 * n, seed);
    const auto dense = probabilities(dense_state(n, gates));
    const rf::Base base = ph::frame_base(n, gates);
    ph::Rng rng(seed);

    // The same steps as in frame_estimate: a program made from the base's frame, then the kept
    // rotations in circuit order with their carried axes.
    rf::Program program(n, base.rotations, base.frame);
    for (uint64_t g : base.order) program.rotate(base.gate_paulis[g], rf::rotation_angle(gates[g]));
    std::vector<double> exact;
    rf::sample(program, final_vector(program), 1, rng, &exact);
    EXPECT_LT(max_diff(exact, dense), 1e-12) << "program, seed " << seed;

    for (const bool defer : {false, true}) {
      ph::settings().rahmen_defer = defer;
      for (const bool greedy : {true, false}) {
        const rf::Sched s = rf::compile_sched_order(base, gates, 100, greedy, 30, 1e300);
        rf::sample_sched(s, 100, rng, &exact);
        EXPECT_LT(max_diff(exact, dense), 1e-12) << "schedule, seed " << seed << " greedy " << greedy
                                                 << " defer " << defer;
      }
    }
  }
}

TEST_F(FrameInputs, SamplesFollowDenseProbabilities) {
  ph::run_threads = 4;
  const long shots = 40000;
  for (uint64_t seed = 200; seed < 206; ++seed) {
    const int n = 3 + static_cast<int>(seed % 6);
    const auto gates = random_circuit(n, 8, 6 * n, seed);
    const auto dense = probabilities(dense_state(n, gates));
    const rf::Base base = ph::frame_base(n, gates);
    const rf::Sched s = rf::compile_sched_order(base, gates, shots, true, 30, 1e300);
    rf::Program program(n, base.rotations, base.frame);
    for (uint64_t g : base.order) program.rotate(base.gate_paulis[g], rf::rotation_angle(gates[g]));
    ph::Rng rng(seed);
    // A braced list is evaluated from left to right, so the four samplers draw one after another
    // from the same generator and do not repeat each other's random numbers.
    const std::map<std::string, std::vector<uint64_t>> runs = {
        {"batch", rf::sample_batch_one(s, shots, rng)},
        {"batch threads", rf::sample_batch(s, shots, rng, 3)},
        {"tree", rf::sample_sched(s, shots, rng, nullptr)},
        {"program", rf::sample(program, final_vector(program), shots, rng, nullptr)},
    };
    for (const auto& [name, words] : runs) {
      ASSERT_EQ(words.size(), static_cast<size_t>(shots)) << name;
      // The exact probabilities give the expected counts; the result holds the chi-square value
      // and its degrees of freedom.
      const auto chi = chi_square(dense, count(words), shots);
      EXPECT_TRUE(chi_square_ok(chi)) << name << " seed " << seed << ": chi2 " << chi.first << " dof " << chi.second;
    }
  }
}

TEST_F(FrameInputs, SameSeedAndThreadsGiveSameShots) {
  const auto gates = random_circuit(12, 12, 80, 11, true);
  ph::settings().rahmen_sched = 2;
  // With the schedule forced, rahmen_batch_k = 0 turns to the depth-first sampler and 10 to the
  // batch sampler. Both have to repeat their shots with four threads.
  for (const bool tree : {false, true}) {
    ph::settings().rahmen_batch_k = tree ? 0 : 10;
    const auto a = run(gates, 12, ph::Output::kSamples, 5000, 99, 4);
    const auto b = run(gates, 12, ph::Output::kSamples, 5000, 99, 4);
    EXPECT_TRUE(a.measure_early);
    EXPECT_EQ(a.shots, b.shots) << (tree ? "tree" : "batch");
    // Another seed has to change the shots; otherwise the equality above would also hold for a
    // sampler that ignored the generator.
    const auto c = run(gates, 12, ph::Output::kSamples, 5000, 100, 4);
    EXPECT_NE(a.shots, c.shots);
  }
}

// A circuit whose program-order schedule peaks at k active qubits: X rotations on every qubit, then ZZ
// rotations that anticommute with them, then X rotations again, so no Z parity commutes with what is
// still to come before the end.
std::vector<ph::Gate> peaked(int k) {
  std::vector<ph::Gate> g;
  auto x_layer = [&] {
    for (int q = 0; q < k; ++q) {
      // H·T·H turns about X, up to a global phase, because H swaps X and Z.
      g.push_back(gate("H", {q}));
      g.push_back(gate("T", {q}));
      g.push_back(gate("H", {q}));
    }
  };
  x_layer();
  for (int q = 0; q + 1 < k; ++q) {
    // The first CX puts the parity of q and q + 1 on the target, RZ turns by it and the second CX
    // undoes it: a rotation about Z_q·Z_{q+1}. The angles differ from pair to pair.
    g.push_back(gate("CX", {q, q + 1}));
    g.push_back(gate("RZ", {q + 1}, {0.4 + 0.1 * q}));
    g.push_back(gate("CX", {q, q + 1}));
  }
  x_layer();
  return g;
}

// Splitting the shots into chunks may save memory but must change neither the shots nor how far
// the generator moves. Every chunk size is compared with a single pass from the same seed.
TEST_F(FrameInputs, ChunkedBatchesGiveTheSameShots) {
  auto gates = peaked(5);
  gates.push_back(gate("H", {5}));  // two qubits in superposition outside the vector: random outcomes
  gates.push_back(gate("CX", {5, 6}));
  const rf::Base base = ph::frame_base(7, gates);
  const rf::Sched s = rf::compile_sched_order(base, gates, 1000, false, 30, 1e300);
  ASSERT_EQ(s.peak, 5);
  // Makes sure the schedule holds a kMr operation; without one the test would not cover what the
  // two added gates are there for.
  ASSERT_TRUE(std::any_of(s.ops.begin(), s.ops.end(), [](const rf::SOp& o) { return o.kind == rf::kMr; }));
  // An amplitude takes 16 bytes, so peak 5 needs 16·32 = 512 bytes for each shot. The limit passed
  // below is this times the wanted shots per chunk.
  const uint64_t per_shot = uint64_t{16} << s.peak;
  // The counts lie on both sides of 64 and of 4096, and many are no multiple of the chunk sizes.
  for (int shots : {1, 63, 64, 65, 1000, 4097}) {
    ph::Rng a(5);
    const auto whole = rf::sample_batch_one(s, shots, a, uint64_t{1} << 40);
    // The next number drawn marks where the generator stands after the run.
    const uint64_t after = a();
    for (const uint64_t chunk : {1, 64, 100}) {  // shots per chunk
      ph::Rng b(5);
      EXPECT_EQ(rf::sample_batch_one(s, shots, b, chunk * per_shot), whole) << shots << " shots by " << chunk;
      EXPECT_EQ(b(), after);  // both advanced the run's generator alike
    }
  }
}

// On Linux ru_maxrss is in KiB and is the highest value since the process began. It does not fall
// when memory is freed, so only growth over an earlier reading says something about a run.
long max_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST_F(FrameInputs, MillionShotBatchHoldsBoundedMemory) {
  // Peak 8: one pass over all shots would hold 2^20 · 2^8 · 16 bytes = 4 GiB of vectors.
  const auto gates = peaked(8);
  const rf::Base base = ph::frame_base(8, gates);
  const rf::Sched s = rf::compile_sched_order(base, gates, 1 << 20, false, 30, 1e300);
  ASSERT_EQ(s.peak, 8);
  const long before = max_rss_kib();
  ph::Rng rng(3);
  const auto shots = rf::sample_batch_one(s, 1 << 20, rng);
  EXPECT_EQ(shots.size(), size_t{1} << 20);
  // The bound is 400 MiB, while the returned words alone take 2^20·8 bytes = 8 MiB. It is checked
  // before the dense comparison, whose memory therefore does not count.
  EXPECT_LT(max_rss_kib() - before, 400L * 1024);
  const auto dense = probabilities(dense_state(8, gates));
  EXPECT_TRUE(chi_square_ok(chi_square(dense, count(shots), 1 << 20)));
}

// A random Clifford brickwork on 30 qubits with 34 T gates, its schedule sampled depth-first:
// the depth-first sampler then opens a branch per decided random bit and per vector measurement, up to
// one per shot, and the estimate must count that work (it once priced 20,000 shots at 0.3 ms for a run
// of seconds).
TEST_F(FrameInputs, DepthFirstEstimateCountsTheBranchesPerShot) {
  std::mt19937 rng(1);
  std::vector<ph::Gate> g;
  const int n = 30;
  const char* singles[] = {"H", "S", "SDG", "X", "Z"};
  for (int layer = 0; layer < 20; ++layer) {
    for (int q = 0; q < n; ++q) g.push_back(gate(singles[rng() % 5], {q}));
    // Shuffling the qubits and joining neighbours in the new order gives 15 disjoint pairs in each
    // layer.
    std::vector<int> perm(n);
    for (int q = 0; q < n; ++q) perm[q] = q;
    std::shuffle(perm.begin(), perm.end(), rng);
    for (int i = 0; i + 1 < n; i += 2) g.push_back(gate(rng() % 2 ? "CX" : "CZ", {perm[i], perm[i + 1]}));
  }
  for (int t = 0; t < 34; ++t) g.insert(g.begin() + static_cast<long>(rng() % g.size()), gate("T", {int(rng() % n)}));
  ph::settings().rahmen_sched = 2;  // the scheduled variant whatever it costs
  ph::settings().rahmen_limit_s = 1e9;
  ph::settings().rahmen_batch_k = 4;  // sampled depth-first
  // The two estimates differ only in the shots, 200 against 20,000.
  const auto few = ph::frame_estimate(n, g, ph::Output::kSamples, 200, kNoGpu);
  const auto many = ph::frame_estimate(n, g, ph::Output::kSamples, 20000, kNoGpu);
  ASSERT_TRUE(many.scheduled);
  // The peak has to exceed rahmen_batch_k = 4, or the schedule would not be priced for depth-first
  // sampling.
  ASSERT_GT(many.schedule.peak, 4);
  // Far above the old figure (2^peak times the branches of the vector measurements alone) ...
  EXPECT_GT(many.estimate, 100 * many.schedule.tree_work * 3e-9);
  // ... and growing with the shots, which carry their own branches.
  EXPECT_GT(many.estimate, 20 * few.estimate);
}

// Counts the minor faults of the calling thread alone, which is why the test below sets
// run_threads to 1.
long thread_page_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// The depth-first sampler copies and halves vectors of up to 2^peak amplitudes for every branch. Freed to
// the allocator, such vectors go back to the system and every later shot faults their pages in again (a
// fresh process once spent ten times its estimate that way), so the page faults of a run follow its
// largest working set, not its shot count.
TEST_F(FrameInputs, DepthFirstSamplingFaultsInItsVectorsOnce) {
  if (ph::testing::kSanitized) GTEST_SKIP() << "the sanitizer's allocator faults in pages of its own";
  const auto gates = random_circuit(24, 30, 720, 1);
  ph::settings().rahmen_sched = 2;
  ph::settings().rahmen_limit_s = 1e9;
  ph::settings().rahmen_batch_k = 4;
  const auto est = ph::frame_estimate(24, gates, ph::Output::kSamples, 4000, kNoGpu);
  ASSERT_TRUE(est.scheduled);
  ASSERT_GE(est.schedule.peak, 11);
  ph::run_threads = 1;
  // The pages of one vector at the peak, at 16 bytes an amplitude and 4096 bytes a page: peak 11
  // gives 32768 / 4096 = 8.
  const long vector_pages = (long{16} << est.schedule.peak) / 4096;
  for (const int shots : {400, 4000}) {
    ph::Rng rng(5);
    const long before = thread_page_faults();
    const auto words = rf::sample_sched(est.schedule, shots, rng, nullptr);
    const long faults = thread_page_faults() - before;
    ASSERT_EQ(words.size(), static_cast<size_t>(shots));
    // Twenty peak vectors, twice the pages of the returned words and 64 pages to spare. With peak
    // 11 and 4000 shots that is 160 + 15 + 64 = 239, far less than one fault for each shot.
    EXPECT_LT(faults, 20 * vector_pages + 2 * shots * 8 / 4096 + 64) << shots << " shots, peak " << est.schedule.peak;
  }
}

// Every sampler polls the cancel byte and moves the progress counters: a set byte stops the run at once,
// and a finished run has its progress full.
TEST_F(FrameInputs, SamplersPollCancelAndReportProgress) {
  std::vector<ph::Gate> g;
  for (int q = 0; q < 8; ++q) g.push_back(gate("H", {q}));
  for (int q = 0; q < 8; ++q) g.push_back(gate("T", {q}));
  for (int q = 0; q + 1 < 8; ++q) g.push_back(gate("CX", {q, q + 1}));
  for (int q = 0; q < 8; ++q) g.push_back(gate("H", {q}));
  for (int q = 0; q < 8; q += 2) g.push_back(gate("T", {q}));
  const struct {
    int sched;  // PH_RAHMEN_SCHED
    int batch_k;
  } variants[] = {{0, 10}, {2, 10}, {2, 0}};  // unscheduled; batch sampling; depth-first
  for (const auto& v : variants) {
    ph::settings().rahmen_sched = v.sched;
    ph::settings().rahmen_batch_k = v.batch_k;
    const ph::FrameEstimate est = ph::frame_estimate(8, g, ph::Output::kSamples, 5000, kNoGpu);
    ASSERT_EQ(est.scheduled, v.sched != 0);
    ph::Rng rng(3);
    // Set before the run starts, so the run has to end through its own polling.
    ph::cancel_flag.store(1);
    try {
      ph::run_frame({8, g, 0}, ph::LoneRun(ph::Output::kSamples, 5000, rng, 2).ctx, est);
      // Reached only when the run finished despite the flag; the failure is recorded and the loop
      // goes on.
      ADD_FAILURE() << "not cancelled: " << v.sched << " " << v.batch_k;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Cancelled");
    }
    // The flag is global and would also stop the next run, so it is cleared first. The same
    // estimate then serves the full run.
    ph::cancel_flag.store(0);
    const ph::RegisterResult r = ph::run_frame({8, g, 0}, ph::LoneRun(ph::Output::kSamples, 5000, rng, 2).ctx, est);
    EXPECT_EQ(r.shots.size(), 5000u);
    EXPECT_GT(ph::progress_total.load(), 0u);
    EXPECT_EQ(ph::progress_done.load(), ph::progress_total.load()) << v.sched << " " << v.batch_k;
  }
}

TEST_F(FrameInputs, EstimateChoosesAndPricesVariants) {
  // k qubits activated by T between two H each.
  auto ladder = [](int k) {
    // Each T between two H turns about X and so activates its qubit; on the other qubits the two H
    // cancel.
    std::vector<ph::Gate> g;
    for (int q = 0; q < 6; ++q) g.push_back(gate("H", {q}));
    for (int q = 0; q < k; ++q) g.push_back(gate("T", {q}));
    for (int q = 0; q < 6; ++q) g.push_back(gate("H", {q}));
    return g;
  };
  ph::settings().rahmen_sched = 1;
  // Three active qubits lie below the threshold for compiling, so the schedule keeps its default
  // of one qubit, which is how the tests tell that none was compiled.
  const auto k3 = ph::frame_estimate(6, ladder(3), ph::Output::kSamples, 100, kNoGpu);
  EXPECT_EQ(k3.program.active, 3);
  EXPECT_EQ(k3.schedule.n, 1);  // not compiled
  EXPECT_FALSE(k3.scheduled);
  const auto k4 = ph::frame_estimate(6, ladder(4), ph::Output::kSamples, 100, kNoGpu);
  EXPECT_EQ(k4.program.active, 4);
  EXPECT_EQ(k4.schedule.n, 6);  // compiled
  // The cheaper variant sets the price. For four active qubits the unscheduled one costs 3·4 + 3 =
  // 15 passes over 2^4 amplitudes plus the program's work.
  EXPECT_DOUBLE_EQ(k4.estimate, std::min(rf::sched_estimate(k4.schedule, 24, 10),
                                         ((3 * 4 + 3) * 16.0 + k4.program.work) * 2e-9));

  // A Z value never compiles a schedule, even with five active qubits, and counts the 2^5 = 32
  // amplitudes only once.
  const auto z = ph::frame_estimate(6, ladder(5), ph::Output::kZ, 100, kNoGpu);
  EXPECT_EQ(z.schedule.n, 1);
  EXPECT_FALSE(z.scheduled);
  EXPECT_DOUBLE_EQ(z.estimate, (32.0 + z.program.work) * 2e-9);

  // Even the 32 amplitudes cost 6.4e-8 s, well above this limit, so the frame is refused until
  // rahmen_first overrides the limit.
  ph::settings().rahmen_limit_s = 1e-12;
  EXPECT_FALSE(ph::frame_estimate(6, ladder(5), ph::Output::kZ, 100, kNoGpu).usable);
  ph::settings().rahmen_first = true;
  EXPECT_TRUE(ph::frame_estimate(6, ladder(5), ph::Output::kZ, 100, kNoGpu).usable);

  // No rotation: the frame is not usable.
  ph::settings() = saved_;
  const auto none = ph::frame_estimate(2, {gate("H", {0}), gate("CX", {0, 1})}, ph::Output::kZ, 1, kNoGpu);
  EXPECT_EQ(none.estimate, 1e300);
  EXPECT_FALSE(none.usable);
}

// Writes the text form that run_one reads: a header line with the qubit count, the 20000 shots and
// the output, then one line per gate with its name, wires and parameters, separated by spaces.
std::string program_text(int n, const std::vector<ph::Gate>& gates, const char* output) {
  std::string text = "PHASENHOF_CORE_V1 ";
  ph::append_int(text, n);
  text.append(" 20000 11 ").append(output).push_back('\n');
  for (const ph::Gate& g : gates) {
    text.append(g.name);
    for (int w : g.wires) {
      text.push_back(' ');
      ph::append_int(text, w);
    }
    for (double p : g.params) {
      text.push_back(' ');
      ph::append_g17(text, p);
    }
    text.push_back('\n');
  }
  return text;
}

// Goes through the public text interface instead of calling run_frame. The two settings steer
// these small circuits to the frame method, and the method field of each answer confirms it.
TEST_F(FrameInputs, ProgramsRunThroughTheFrameMethod) {
  ph::settings().clifford_min = 2;
  ph::settings().rahmen_first = true;
  for (uint64_t seed = 300; seed < 306; ++seed) {
    const int n = 3 + static_cast<int>(seed % 5);
    const auto gates = random_circuit(n, 6, 5 * n, seed);
    const auto state = dense_state(n, gates);
    // The 1 after z is the mask, so the value is that of qubit 0, as in dense_z below.
    const auto z = nlohmann::json::parse(ph::run_one(program_text(n, gates, "z 1"), 2));
    EXPECT_EQ(z["method"], "frame");
    EXPECT_NEAR(z["expectation"].get<double>(), dense_z(state, 1), 1e-9);
    for (const int sched : {0, 2}) {
      for (const int batch_k : {10, 0}) {
        ph::settings().rahmen_sched = sched;
        ph::settings().rahmen_batch_k = batch_k;
        const auto r = nlohmann::json::parse(ph::run_one(program_text(n, gates, "samples"), 2));
        EXPECT_EQ(r["method"], "frame");
        std::unordered_map<uint64_t, long> counts;
        // The keys are bit strings read in base 2, so the last character becomes bit 0 of the
        // index into the dense probabilities.
        for (const auto& [bits, c] : r["counts"].items()) counts[std::stoull(bits, nullptr, 2)] = c.get<long>();
        const auto chi = chi_square(probabilities(state), counts, 20000);
        EXPECT_TRUE(chi_square_ok(chi)) << "seed " << seed << " sched " << sched << ": " << chi.first;
      }
    }
  }
}

// Runs `body` in a child process with the given environment and returns what it wrote to the pipe.
std::vector<uint64_t> in_child(const std::vector<std::pair<const char*, const char*>>& env,
                               const std::function<std::vector<uint64_t>()>& body) {
  int fds[2];
  // Without a pipe the result is empty, which the callers' check for 3000 shots then reports.
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Set after the fork, so the parent's environment stays as it was; changes that body makes to
    // the settings also end with the child.
    for (const auto& [k, v] : env) setenv(k, v, 1);
    if (!freopen("/dev/null", "w", stderr)) _exit(2);
    const auto words = body();
    // The count goes first, so the parent knows how many bytes to wait for.
    const uint64_t n = words.size();
    (void)!write(fds[1], &n, sizeof n);
    (void)!write(fds[1], words.data(), n * sizeof(uint64_t));
    // _exit skips exit handlers and static destructors, which the child only inherited from the
    // test process.
    _exit(0);
  }
  // The parent must close its own write end, or a read would never see the end of the pipe if the
  // child died early.
  close(fds[1]);
  std::vector<uint64_t> out;
  uint64_t n = 0;
  if (read(fds[0], &n, sizeof n) == sizeof n) {
    out.resize(n);
    size_t got = 0;
    auto* p = reinterpret_cast<char*>(out.data());
    // A pipe may deliver the words in pieces, so reading goes on until all bytes have arrived or
    // the pipe ends.
    while (got < n * sizeof(uint64_t)) {
      const ssize_t r = read(fds[0], p + got, n * sizeof(uint64_t) - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
  }
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child blocked on a full pipe would not exit, and both processes
  // would hang.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST_F(FrameInputs, DiagnosticSettingsLeaveResultsAlone) {
  // 22 qubits: the exact dump cannot be made, and the run must still answer.
  for (const int n : {6, 22}) {
    const auto gates = random_circuit(n, 8, 3 * n, 40 + n, true);
    for (const int batch_k : {10, 0}) {
      // Runs in the child, so the settings it changes do not reach the next run in this process.
      auto body = [&] {
        ph::settings().rahmen_sched = 2;
        ph::settings().rahmen_batch_k = batch_k;
        return run(gates, n, ph::Output::kSamples, 3000, 17, 2).shots;
      };
      // The same run with the schedule switched off, so that both variants are tried with the
      // diagnostics.
      auto program_body = [&] {
        ph::settings().rahmen_sched = 0;
        return run(gates, n, ph::Output::kSamples, 3000, 17, 2).shots;
      };
      const std::vector<std::pair<const char*, const char*>> diag = {{"PH_RAHMEN_EXACT", "1"},
                                                                     {"PH_RAHMEN_DEBUG", "1"}};
      const auto plain = in_child({}, body);
      ASSERT_EQ(plain.size(), 3000u);
      // Both children use seed 17 and two threads, so the shots must agree word for word; a
      // diagnostic that drew from the run's generator would show here.
      EXPECT_EQ(in_child(diag, body), plain) << n << " qubits, batch_k " << batch_k;
      const auto plain_program = in_child({}, program_body);
      ASSERT_EQ(plain_program.size(), 3000u);
      EXPECT_EQ(in_child(diag, program_body), plain_program) << n << " qubits";
    }
  }
}

}  // namespace
