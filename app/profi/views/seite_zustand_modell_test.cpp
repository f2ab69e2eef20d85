/*
 * Runs small programs through the real calculator and checks which face the resulting run gets,
 * and how its sentences and rows read. gerechnet supplies a run without amplitudes; the first test
 * adds them with ProfiRechner::zustand, as a separate step.
 */
#include "profi/views/seite_zustand_modell.h"

#include <gtest/gtest.h>

#include "profi/rechnen.h"

namespace profi::ansicht::zustand {
namespace {

Lauf gerechnet(std::string text) {
  Lauf ein;
  ein.format = ProgrammFormat::eigen;
  ein.text = std::move(text);
  ein.einstellungen.schuesse = 16;
  Lauf aus = ProfiRechner::rechnen(ein).first;
  // The message is evaluated only when the check fails, so the error is read only when there is
  // one.
  EXPECT_FALSE(aus.fehler) << *aus.fehler;
  return aus;
}

TEST(ZustandModell, TheBellPairAsTheCalculatorStoresIt) {
  Lauf bell = gerechnet("QUBITS 2\nH 0\nCX 0 1\n");
  EXPECT_EQ(gesicht(bell), Gesicht::angebot);
  bell.zustand = ProfiRechner::zustand(bell);
  // Has to stop the test on failure, since the lines below dereference the stored state.
  ASSERT_EQ(gesicht(bell), Gesicht::liste);
  // Of the four basis states only |00⟩ and |11⟩ are stored. Each has amplitude 1/√2 = 0.7071067812
  // and so probability 0.5.
  EXPECT_EQ(listenSatz(bell.zustand->size()), "2 Amplituden ungleich null, Qubit 0 steht rechts.");
  const Zeile a = zeile(bell.zustand->at(0));
  const Zeile b = zeile(bell.zustand->at(1));
  EXPECT_EQ(a.basis, "|00⟩");
  EXPECT_EQ(b.basis, "|11⟩");
  for (const Zeile& z : {a, b}) {
    EXPECT_EQ(z.re, "+0.7071067812");
    EXPECT_EQ(z.im, "+0.0000000000");
    EXPECT_EQ(z.p, "0.5000000000");
  }
  Lauf eins = gerechnet("QUBITS 3\nX 0\n");
  eins.zustand = ProfiRechner::zustand(eins);
  ASSERT_EQ(eins.zustand->size(), 1u);
  // X on qubit 0 flips the rightmost digit.
  EXPECT_EQ(zeile(eins.zustand->at(0)).basis, "|001⟩");
  EXPECT_EQ(zeile({0, "0", -0.5, -0.25}).re, "-0.5000000000");
  EXPECT_EQ(zeile({0, "0", -0.5, -0.25}).im, "-0.2500000000");
  EXPECT_EQ(zeile({0, "0", -0.5, -0.25}).p, "0.3125000000");
}

TEST(ZustandModell, FacesInTheirOrder) {
  // 15 is the first count over the limit; the 14 qubits further down still get the offer.
  const Lauf breit = gerechnet("QUBITS 15\nH 14\n");
  EXPECT_EQ(gesicht(breit), Gesicht::zuBreit);
  EXPECT_EQ(zuBreitSatz(breit), "Den ganzen Zustand zeigt die App bis 14 Qubits. Dieses Programm hat 15.");
  EXPECT_EQ(gesicht(gerechnet("QUBITS 14\nH 13\n")), Gesicht::angebot);
  // Dynamic comes before too wide.
  const Lauf dynamisch = gerechnet("QUBITS 20\nH 0\nM 0 0\nX 19\n");
  // With 20 qubits this run is too wide as well, so it shows the order only if it really counts as
  // dynamic.
  ASSERT_TRUE(dynamisch.dynamisch);
  EXPECT_EQ(gesicht(dynamisch), Gesicht::dynamisch);
  // A stored state of a run that is too wide is not listed.
  Lauf gespeichert = breit;
  // Even an empty vector makes the optional set, which is what gesicht looks at.
  gespeichert.zustand = std::vector<Amplitude>{};
  EXPECT_EQ(gesicht(gespeichert), Gesicht::zuBreit);
}

}  // namespace
}  // namespace profi::ansicht::zustand
