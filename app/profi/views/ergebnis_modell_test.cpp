/*
 * Checks the summary line against expected texts in German and English number forms, and the face
 * for each combination of the two flags. The runs are built by hand, so no calculator or window is
 * needed. The cases also fix what stays ungrouped: a start value of 12345 keeps its digits
 * together, while 2048 shots become 2.048 or 2,048.
 */
#include "profi/views/ergebnis_modell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace profi::ansicht {
namespace {

// Built by hand, so the English column needs no installed locale. "\3" is the byte value 3, the
// group size: 1048576 becomes 1,048,576.
const Zahlform kEnglisch{".", ",", "\3"};

Lauf laufMit(int64_t qubits, int64_t schuesse, int64_t startwert, std::optional<double> gesamt) {
  Lauf l;
  l.qubits = qubits;
  l.einstellungen.schuesse = schuesse;
  l.einstellungen.startwert = startwert;
  // Without a total the method record stays unset, which is what makes the line end in " · ".
  if (gesamt) {
    l.weg = Rechenweg{};
    l.weg->gesamt = *gesamt;
  }
  return l;
}

TEST(ErgebnisModell, SummaryLine) {
  const Zahlform de = Zahlform::aus("de_DE.UTF-8");
  ASSERT_EQ(de.komma, ",") << "de_DE.UTF-8 is not installed";
  struct Fall {
    Lauf lauf;
    const char* deutsch;
    const char* englisch;
  };
  const Fall faelle[] = {
      {laufMit(3, 2048, 1, 0.0123), "3 Qubits · 2.048 Schüsse · Startwert 1 · 12.30 ms",
       "3 Qubits · 2,048 Schüsse · Startwert 1 · 12.30 ms"},
      // Without a method record the line ends after the seed.
      {laufMit(2, 100, 12345, std::nullopt), "2 Qubits · 100 Schüsse · Startwert 12345 · ",
       "2 Qubits · 100 Schüsse · Startwert 12345 · "},
      {laufMit(1048, 1048576, -3, 125.456), "1048 Qubits · 1.048.576 Schüsse · Startwert -3 · 125.46 s",
       "1048 Qubits · 1,048,576 Schüsse · Startwert -3 · 125.46 s"},
      {laufMit(1, 0, 0, NAN), "1 Qubits · 0 Schüsse · Startwert 0 · nan ms",
       "1 Qubits · 0 Schüsse · Startwert 0 · nan ms"},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(ergebnis::zusammenfassung(f.lauf, de), f.deutsch);
    EXPECT_EQ(ergebnis::zusammenfassung(f.lauf, kEnglisch), f.englisch);
  }
}

TEST(ErgebnisModell, TheFaces) {
  EXPECT_EQ(ergebnis::gesicht(true, true), ergebnis::Gesicht::lauf);
  EXPECT_EQ(ergebnis::gesicht(true, false), ergebnis::Gesicht::lauf);
  EXPECT_EQ(ergebnis::gesicht(false, true), ergebnis::Gesicht::rechnet);
  EXPECT_EQ(ergebnis::gesicht(false, false), ergebnis::Gesicht::leer);
}

}  // namespace
}  // namespace profi::ansicht
