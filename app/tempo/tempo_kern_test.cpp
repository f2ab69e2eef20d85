// The library lanes of a run for real: the library through Kern on the test case list, no competitors;
// a complete run, and one cancelled in the library phase.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "plattform/dateien.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"

namespace {

struct TempoKern : tempo_test::Bank {
  static TempoDienste dienste() {
    TempoDienste d = TempoDienste::echt();
    d.faelle = tempo_test::testFaelle();
    d.kandidaten = [] { return std::vector<std::string>{}; };
    return d;
  }
};

TEST_F(TempoKern, EveryCaseGetsTwoExactAndTwoSingleTimes) {
  Tempo t(dienste());
  std::vector<std::string> bahnen;
  t.signal_laufend_changed().connect([&] {
    if (t.laufend() && t.laufend()->fertig == 6) bahnen.push_back(t.laufend()->fall + "/" + t.laufend()->bahn);
  });
  t.starten();
  EXPECT_EQ(t.gesamt(), 12);
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  ASSERT_TRUE(t.bericht());
  const TempoBericht& b = *t.bericht();
  EXPECT_TRUE(b.vollstaendig);
  ASSERT_EQ(b.faelle.size(), 3u);
  for (const TempoFall& f : b.faelle) {
    EXPECT_EQ(f.kernExakt.size(), 2u) << f.fall;
    EXPECT_EQ(f.kernEinfach.size(), 2u) << f.fall;
    for (double s : f.kernExakt) EXPECT_GT(s, 0) << f.fall;
  }
  EXPECT_EQ(b.faelle[1].qubits, 5);
  // Every library lane reported all six runs, the warm-up among them.
  EXPECT_EQ(bahnen.size(), 12u);
  for (const char* key : {"modell", "chip", "speicherGB", "gpuKerne", "prozessorKerne", "macOS", "kern"})
    EXPECT_TRUE(b.mac.count(key)) << key;
  EXPECT_FALSE(b.mac.at("kern").empty());
  EXPECT_GT(b.dauer, 0);
  EXPECT_EQ(tempo_ablage::laden(), b);
}

// The cancel comes in the library phase, at the step "Anfang: Klein 4": the run holds as it begins to
// measure that case until the step's handler on the main loop has asked for it, however late a busy machine
// runs that handler.
TEST_F(TempoKern, CancelInTheLibraryPhaseStoresWhatWasMeasured) {
  TempoDienste d = dienste();
  auto gefragt = std::make_shared<std::promise<void>>();
  std::shared_future<void> abbruchGefragt = gefragt->get_future().share();
  auto gewartet = std::make_shared<std::atomic<bool>>(false);
  d.kernMessen = [echt = d.kernMessen, abbruchGefragt, gewartet](
                     const nlohmann::json& fall, bool einfach, const std::function<void(double)>& beiLauf) {
    if (!einfach && fall.at("case") == "Klein 4" && !gewartet->exchange(true))
      abbruchGefragt.wait_for(std::chrono::seconds(120));
    return echt(fall, einfach, beiLauf);
  };
  Tempo t(d);
  sigc::connection einmal = t.signal_schritt_changed().connect([&] {
    if (t.schritt() != "Phasenhof-Kern, Anfang: Klein 4") return;
    t.abbrechen();
    gefragt->set_value();
    einmal.disconnect();
  });
  t.starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  EXPECT_TRUE(gewartet->load());
  ASSERT_TRUE(t.bericht());
  const TempoBericht& b = *t.bericht();
  EXPECT_FALSE(b.vollstaendig);
  EXPECT_EQ(t.meldung(), "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war.");
  // At most the case under way, and nothing after it: no later case, nothing of the "Ende" phase.
  ASSERT_EQ(b.faelle.size(), 3u);
  EXPECT_LE(b.faelle[0].kernExakt.size(), 1u);
  EXPECT_LE(b.faelle[0].kernEinfach.size(), 1u);
  for (const TempoFall& f : {b.faelle[1], b.faelle[2]}) {
    EXPECT_TRUE(f.kernExakt.empty()) << f.fall;
    EXPECT_TRUE(f.kernEinfach.empty()) << f.fall;
  }
  EXPECT_EQ(tempo_ablage::laden(), b);
  // The library answers again after a cancel.
  t.starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  EXPECT_TRUE(t.bericht()->vollstaendig);
  EXPECT_EQ(t.bericht()->faelle[2].kernEinfach.size(), 2u);
}

}  // namespace
