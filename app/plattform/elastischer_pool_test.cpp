#include "plattform/elastischer_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "plattform/hauptschleife_testhilfe.h"

namespace plattform {
namespace {

using namespace std::chrono_literals;

TEST(ElastischerPool, AnItemWaitingOnALockNeverHoldsBackAnother) {
  ElastischerPool pool;
  std::mutex sperre;  // stands for the gateway's lock, held by a long run
  std::unique_lock langerLauf(sperre);
  std::promise<void> wartenderGestartet, andererFertig;
  pool.einreihen([&] {
    wartenderGestartet.set_value();
    std::lock_guard halt(sperre);
  });
  wartenderGestartet.get_future().wait();
  pool.einreihen([&] { andererFertig.set_value(); });
  EXPECT_EQ(andererFertig.get_future().wait_for(5s), std::future_status::ready);
  langerLauf.unlock();
}

TEST(ElastischerPool, ReusesIdleThreads) {
  ElastischerPool pool(1h);  // no thread ends while the test runs, however slow the machine
  for (int runde = 0; runde < 5; ++runde) {
    std::promise<void> fertig;
    pool.einreihen([&] { fertig.set_value(); });
    fertig.get_future().wait();
    // Waited for, as a busy machine may run the thread late: an item given sooner finds no idle thread.
    ASSERT_TRUE(warteBis([&] { return pool.freie() == pool.faeden(); }, 60000)) << "Runde " << runde;
  }
  EXPECT_EQ(pool.faeden(), 1);
}

TEST(ElastischerPool, LetsIdleThreadsGoAfterTheRest) {
  ElastischerPool pool(100ms);
  std::promise<void> fertig;
  pool.einreihen([&] { fertig.set_value(); });
  fertig.get_future().wait();
  EXPECT_TRUE(warteBis([&] { return pool.faeden() == 0; }, 60000));
  std::promise<void> wieder;
  pool.einreihen([&] { wieder.set_value(); });
  EXPECT_EQ(wieder.get_future().wait_for(5s), std::future_status::ready);
}

TEST(ElastischerPool, BeyondTheLimitItemsWaitAndTheEndRunsThemAll) {
  std::atomic<int> gelaufen{0};
  std::atomic<int> gleichzeitig{0}, meiste{0};
  {
    ElastischerPool pool(1s, 3);
    for (int i = 0; i < 30; ++i)
      pool.einreihen([&] {
        const int jetzt = ++gleichzeitig;
        int alt = meiste.load();
        while (jetzt > alt && !meiste.compare_exchange_weak(alt, jetzt)) {
        }
        std::this_thread::sleep_for(2ms);
        --gleichzeitig;
        ++gelaufen;
      });
    EXPECT_LE(pool.faeden(), 3);
  }
  EXPECT_EQ(gelaufen.load(), 30);
  EXPECT_LE(meiste.load(), 3);
}

}  // namespace
}  // namespace plattform
