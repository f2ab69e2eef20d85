// The library lanes of a run for real: the library through Kern on the test case list, no competitors;
// a complete run, and one cancelled in the library phase.
#include <gtest/gtest.h>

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

TEST_F(TempoKern, CancelInTheLibraryPhaseStoresWhatWasMeasured) {
  Tempo t(dienste());
  sigc::connection einmal = t.signal_schritt_changed().connect([&] {
    if (t.schritt() != "Phasenhof-Kern, Anfang: Klein 4") return;
    t.abbrechen();
    einmal.disconnect();
  });
  t.starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  ASSERT_TRUE(t.bericht());
  const TempoBericht& b = *t.bericht();
  EXPECT_FALSE(b.vollstaendig);
  EXPECT_EQ(t.meldung(), "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war.");
  // Nothing of the "Ende" phase (the run may have begun a later case before it saw the request).
  for (const TempoFall& f : b.faelle) {
    EXPECT_LE(f.kernExakt.size(), 1u) << f.fall;
    EXPECT_LE(f.kernEinfach.size(), 1u) << f.fall;
  }
  EXPECT_EQ(tempo_ablage::laden(), b);
  // The library answers again after a cancel.
  t.starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  EXPECT_TRUE(t.bericht()->vollstaendig);
  EXPECT_EQ(t.bericht()->faelle[2].kernEinfach.size(), 2u);
}

}  // namespace
