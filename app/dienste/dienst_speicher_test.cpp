#include "dienste/dienst_speicher.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Bodies take at most half the budget, which leaves the other half to the work of the requests read.
TEST(Speicherkonto, BodiesTakeHalfTheBudgetAndOneGoesAloneBeyondIt) {
  dienst::Speicherkonto konto(100);
  EXPECT_TRUE(konto.nehmen(30));
  EXPECT_FALSE(konto.nehmen(21));
  EXPECT_TRUE(konto.nehmen(20));
  EXPECT_FALSE(konto.nehmen(1));
  // A reply that exists already is counted whether it fits or not.
  konto.dazu(70);
  EXPECT_EQ(konto.belegt(), 120u);
  konto.zurueck(120);
  EXPECT_EQ(konto.belegt(), 0u);
  // Larger than the budget: taken when nothing else is held, and then nothing more fits.
  EXPECT_TRUE(konto.nehmen(500));
  EXPECT_FALSE(konto.nehmen(1));
  konto.zurueck(500);
}

// Work beyond the budget waits while an older share holds it, and goes once that share is done; the
// oldest share goes on even beyond the limit, so two shares that grow never wait for each other.
TEST(Speicherkonto, WorkWaitsForOlderSharesAndTheOldestGoesOn) {
  dienst::Speicherkonto konto(100);
  ASSERT_TRUE(konto.nehmen(30));  // a body
  std::promise<void> ersterDrin, zweiterWartet;
  std::promise<void> weiter;
  auto weiterSignal = weiter.get_future().share();
  std::atomic<bool> ersterFertig{false}, zweiterDrin{false};
  std::thread erster([&] {
    const dienst::Speicherkonto::Fuer fuer(&konto);
    dienst::Arbeitsanteil anteil(40);
    ersterDrin.set_value();
    weiterSignal.wait();
    anteil.mehr(80);  // beyond the limit, but the oldest share
    ersterFertig = true;
  });
  ersterDrin.get_future().wait();
  std::thread zweiter([&] {
    const dienst::Speicherkonto::Fuer fuer(&konto);
    dienst::Arbeitsanteil anteil(20);  // fits
    zweiterWartet.set_value();
    anteil.mehr(60);  // waits until the first is done
    zweiterDrin = true;
    EXPECT_TRUE(ersterFertig.load());
  });
  zweiterWartet.get_future().wait();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(zweiterDrin.load()) << "a younger share went beyond the budget";
  weiter.set_value();
  erster.join();
  zweiter.join();
  EXPECT_TRUE(zweiterDrin.load());
  EXPECT_EQ(konto.belegt(), 30u);
  konto.zurueck(30);
}

TEST(Speicherkonto, WithoutABudgetNothingIsCounted) {
  dienst::Arbeitsanteil anteil(uint64_t{1} << 40);
  anteil.mehr(uint64_t{1} << 40);
  SUCCEED();
}

}  // namespace
