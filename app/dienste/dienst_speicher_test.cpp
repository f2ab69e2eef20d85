#include "dienste/dienst_speicher.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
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

// Waits until `bedingung` holds (at most 10 s).
template <typename F>
bool bis(F bedingung) {
  for (const auto ende = std::chrono::steady_clock::now() + 10s; !bedingung();) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Work waits for room and never carries the total past the budget; a younger share leaves room for what
// the oldest waits for, so that small work never passes large work for ever.
TEST(Speicherkonto, WorkWaitsForRoomAndTheOldestIsNotPassed) {
  dienst::Speicherkonto konto(100);
  konto.dazu(50);  // a reply being written
  std::atomic<int> reihenfolge{0}, aelterDran{0}, juengerDran{0};
  std::atomic<uint64_t> hoechstens{0};
  std::promise<void> angemeldet, loslassen;
  std::thread a([&] {
    dienst::Arbeitsanteil aelter(konto, 0);
    angemeldet.set_value();
    aelter.mehr(60);
    aelterDran = ++reihenfolge;
    hoechstens = std::max<uint64_t>(hoechstens, konto.belegt());
    loslassen.get_future().wait();
  });
  angemeldet.get_future().wait();
  ASSERT_TRUE(bis([&] { return konto.wartend() == 1; }));
  std::thread b([&] {
    dienst::Arbeitsanteil juenger(konto, 0);
    juenger.mehr(45);  // fits beside the reply, not beside what the older share waits for
    juengerDran = ++reihenfolge;
    hoechstens = std::max<uint64_t>(hoechstens, konto.belegt());
  });
  ASSERT_TRUE(bis([&] { return konto.wartend() == 2; }));
  konto.zurueck(50);  // the reply is out: the older goes on, the younger still does not fit
  ASSERT_TRUE(bis([&] { return aelterDran.load() == 1; }));
  EXPECT_EQ(juengerDran.load(), 0);
  EXPECT_EQ(konto.wartend(), 1u);
  loslassen.set_value();
  a.join();
  b.join();
  EXPECT_EQ(juengerDran.load(), 2);
  EXPECT_LE(hoechstens.load(), 100u);
}

// Two shares that each hold memory and wait for more would wait for each other for ever: the younger
// gives up (busy), its memory goes back, and the older goes on, within the budget.
TEST(Speicherkonto, SharesWaitingForEachOtherAreUntangled) {
  dienst::Speicherkonto konto(100);
  dienst::Arbeitsanteil aelter(konto, 0);
  std::promise<void> haelt;
  std::string fehler;
  std::thread juengerer([&] {
    dienst::Arbeitsanteil juenger(konto, 0);
    juenger.mehr(50);
    haelt.set_value();
    bis([&] { return konto.wartend() == 1; });  // the older one waits
    try {
      juenger.mehr(40);
    } catch (const dienst::Speichermangel& f) {
      fehler = f.what();
    }
  });
  haelt.get_future().wait();
  aelter.mehr(70);
  juengerer.join();
  EXPECT_EQ(fehler, dienst::kAusgelastet);
  EXPECT_EQ(konto.belegt(), 70u);
}

// Work that alone needs more than the budget is refused at once, with the limit; work that never finds
// room is refused as busy after the patience; a share ends as the reply it leaves, counted until given
// back; without a share nothing is counted.
TEST(Speicherkonto, RefusalsAndTheReplyLeftBehind) {
  dienst::Speicherkonto konto(uint64_t{100} << 20, 100ms);
  konto.dazu(uint64_t{30} << 20);
  {
    dienst::Arbeitsanteil anteil(konto, uint64_t{30} << 20);  // a body already taken
    try {
      anteil.mehr(uint64_t{71} << 20);
      ADD_FAILURE() << "no refusal";
    } catch (const dienst::Speichermangel& f) {
      EXPECT_EQ(std::string(f.what()),
                "Die Anfrage braucht mehr Speicher, als der Dienst hat: höchstens 100 MiB für Anfrage, Rechnung und "
                "Antwort zusammen.");
    }
    konto.dazu(uint64_t{60} << 20);
    EXPECT_THROW(anteil.mehr(uint64_t{20} << 20), dienst::Speichermangel);
    konto.zurueck(uint64_t{60} << 20);
    dienst::speicherBrauchen(uint64_t{20} << 20);  // the thread's share
    EXPECT_EQ(anteil.gehalten(), uint64_t{50} << 20);
    EXPECT_EQ(anteil.uebergeben(uint64_t{5} << 20), uint64_t{5} << 20);
    EXPECT_EQ(konto.belegt(), uint64_t{5} << 20);
  }
  EXPECT_EQ(konto.belegt(), uint64_t{5} << 20);
  konto.zurueck(uint64_t{5} << 20);
  {
    dienst::Arbeitsanteil anteil(konto, 0);
    anteil.uebergeben(uint64_t{1} << 20);  // a reply larger than the share
    EXPECT_EQ(konto.belegt(), uint64_t{1} << 20);
  }
  konto.zurueck(uint64_t{1} << 20);
  EXPECT_EQ(dienst::Arbeitsanteil::aktuell(), nullptr);
  dienst::speicherBrauchen(uint64_t{1} << 40);
  EXPECT_EQ(konto.belegt(), 0u);
}

}  // namespace
