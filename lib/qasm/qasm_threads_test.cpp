// ph::qasm::translate on several threads at once gives the same answers as on one thread. Run under
// ThreadSanitizer this also checks that the shared constant tables are built and read without a race.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qasm/qasm.h"

namespace {

const std::vector<std::string>& programme() {
  static const std::vector<std::string> p = {
      "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[4];\ncreg c[4];\nh q;\nc3x q[0],q[1],q[2],q[3];\n"
      "rccx q[0],q[1],q[2];\necr q[2],q[3];\nmeasure q -> c;\n",
      "OPENQASM 3;\nqubit[3] q;\nbit[3] c;\nrx(sin(pi/3)^2) q[0];\nc[0] = measure q[0];\nif (c[0]) cu(1,2,3,4) q[1], q[2];\n",
      "OPENQASM 2.0;\nqreg q[2];\ngate g(a) x, y { crx(a/2) x, y; rzz(-a) y, x; }\ng(tau/3) q[0], q[1];\n",
      "OPENQASM 2.0;\nqreg q[1];\nrx(1/0) q[0];\n",
      "OPENQASM 3;\nqubit q;\nlet x = 1;\n",
      "OPENQASM 2.0;\nqreg q[2];\ncreg c[1];\nif (c == 1) { swap q[0], q[1]; iswap q[1], q[0]; }\n",
  };
  return p;
}

TEST(Threads, ConcurrentTranslationsAgreeWithSequentialOnes) {
  // The references are computed after the threads, so that the threads race on the first use of the tables.
  constexpr int kThreads = 8;
  constexpr int kRunden = 30;
  std::vector<std::vector<std::string>> antworten(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &antworten] {
      for (int r = 0; r < kRunden; ++r)
        for (std::size_t i = 0; i < programme().size(); ++i) {
          const std::string& text = programme()[(i + static_cast<std::size_t>(t)) % programme().size()];
          antworten[static_cast<std::size_t>(t)].push_back(ph::qasm::translate(text));
        }
    });
  for (auto& th : threads) th.join();

  for (int t = 0; t < kThreads; ++t) {
    const auto& a = antworten[static_cast<std::size_t>(t)];
    ASSERT_EQ(a.size(), kRunden * programme().size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const std::size_t i = k % programme().size();
      EXPECT_EQ(a[k], ph::qasm::translate(programme()[(i + static_cast<std::size_t>(t)) % programme().size()]));
    }
  }
}

}  // namespace
