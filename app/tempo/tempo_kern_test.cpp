// The library lanes of a run for real: the library through Kern on the test case list, no competitors;
// a complete run, one cancelled in the library phase, and one cancelled while another caller's run is in
// the library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "kern/kern.h"
#include "plattform/dateien.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"

namespace {

// A program of `lagen` layers of rotations and entangling gates over `breite` qubits: seconds of work for
// the library.
std::string langerLauf(int breite, int lagen) {
  std::string p = "PHASENHOF_CORE_V1 " + std::to_string(breite) + " 1 1 samples\n";
  for (int l = 0; l < lagen; ++l)
    for (int q = 0; q < breite; ++q)
      p += "RX " + std::to_string(q) + " 0.3\nCX " + std::to_string(q) + " " +
           std::to_string((q + 1 + l % (breite - 1)) % breite) + "\n";
  return p;
}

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

// Another caller's run is in the library (a script's run through the local service) when the benchmark,
// whose first library call waits behind it, is cancelled: the cancel stops the benchmark's own runs, and the
// other run goes on to its counts.
TEST_F(TempoKern, ACancelStopsTheBenchmarksRunsAndNoOtherCallers) {
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  ASSERT_FALSE(Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n").contains("error"));
  auto andere = std::async(std::launch::async, [] {
    Kern::Auftraggeber skript;
    const Kern::Fuer fuer(skript);
    return Kern::rechnen(langerLauf(20, 100));
  });
  ASSERT_TRUE(tempo_test::warteBis([&] {
    return Kern::fortschritt() > 0 || andere.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  ASSERT_EQ(andere.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the other run ended at once";

  Tempo t(dienste());
  bool drinnen = false;  // the other run was in the library when the benchmark was cancelled
  sigc::connection einmal = t.signal_schritt_changed().connect([&] {
    if (t.schritt() != "Phasenhof-Kern, Anfang: Klein 4") return;
    einmal.disconnect();
    drinnen = andere.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    t.abbrechen();
  });
  t.starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 600000));
  EXPECT_TRUE(drinnen) << "the other run had ended before the cancel: make it longer";
  const nlohmann::json antwort = andere.get();
  EXPECT_FALSE(antwort.contains("error")) << antwort.dump();
  EXPECT_EQ(antwort.value("counts", nlohmann::json::object()).size(), 1u) << antwort.dump();
  // The benchmark's own runs answered cancelled: no time for the case it had begun, nothing after it.
  ASSERT_TRUE(t.bericht());
  EXPECT_FALSE(t.bericht()->vollstaendig);
  for (const TempoFall& f : t.bericht()->faelle) {
    EXPECT_TRUE(f.kernExakt.empty()) << f.fall;
    EXPECT_TRUE(f.kernEinfach.empty()) << f.fall;
  }
}

}  // namespace
