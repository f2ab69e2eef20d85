/*
 * Checks the rows that zeilen builds from a run's computation record: their order and wording, the
 * grouping of numbers by locale, the unit picked for a time, and what appears for codes and
 * devices without a text of their own. The first test compares the whole list at once. The second
 * picks single rows by label through wert.
 */
#include "profi/views/seite_weg_modell.h"

#include <gtest/gtest.h>

namespace profi::ansicht::weg {
namespace {

// Built by hand, so the checks that use it need no installed English locale.
const Zahlform kEnglisch{".", ",", "\3"};

// A missing row yields "(fehlt)", which keeps it apart from a row whose text is empty, as
// Darstellung is at the end of the second test.
std::string wert(const std::vector<std::pair<std::string, std::string>>& zeilen, const std::string& name) {
  for (const auto& [n, w] : zeilen) {
    if (n == name) return w;
  }
  return "(fehlt)";
}

TEST(WegModell, TwelveRowsInOrder) {
  const Zahlform de = Zahlform::aus("de_DE.UTF-8");
  ASSERT_EQ(de.komma, ",") << "de_DE.UTF-8 is not installed";
  Lauf lauf;
  // The times are given in seconds: 0.0001 becomes 0.10 ms and 0.8 becomes 800.00 ms, while 2.5
  // stays 2.50 s.
  lauf.weg = Rechenweg{"statevector", "CPU", "exact", 3.4e-16, 0.0001, 0.8, 2.5, 12.5, 12345, 3, "complex128"};
  const auto z = zeilen(lauf, de, "1.2.3");
  const std::vector<std::pair<std::string, std::string>> erwartet{
      {"Verfahren", "dichter Zustandsvektor (statevector)"},
      {"Gerät", "Prozessor"},
      {"Genauigkeit", "exact"},
      {"Darstellung", "complex128"},
      {"Normfehler", "3.40e-16"},
      {"Operationen", "12.345"},
      {"Getrennte Gruppen", "3"},
      {"Lesen", "0.10 ms"},
      {"Rechnen", "800.00 ms"},
      {"Ziehen", "2.50 s"},
      {"Ganzer Aufruf in der App", "12.50 s"},
      {"Rechenkern", "1.2.3"},
  };
  EXPECT_EQ(z, erwartet);
  EXPECT_EQ(wert(zeilen(lauf, kEnglisch, ""), "Operationen"), "12,345");
}

TEST(WegModell, UnknownCodesDevicesAndNoRecord) {
  // Without a record there are no rows at all, not even the Rechenkern row for the text passed in.
  EXPECT_TRUE(zeilen(Lauf{}, kEnglisch, "v").empty());
  const std::pair<const char*, const char*> codes[] = {
      {"statevector", "dichter Zustandsvektor (statevector)"},
      {"stabilizer", "Clifford-Register (stabilizer)"},
      {"mps", "Kette (Matrixprodukt) (mps)"},
      {"frame", "Rahmen-Stufe (frame)"},
      {"split", "Hälften mit Brücken (split)"},
      {"pauli-sum", "Pauli-Summe (pauli-sum)"},
      {"sparse", "dünner Zustand (sparse)"},
      {"sector", "sector"},
      {"?", "?"},
      {"Statevector", "Statevector"},
      {"", ""},
  };
  // A code without a text comes back unchanged, and case counts: "Statevector" is not translated.
  for (const auto& [code, text] : codes) EXPECT_EQ(verfahren(code), text);
  // Only the exact text "GPU" gives Grafikchip; lower case or a trailing blank already falls back
  // to Prozessor.
  const std::pair<const char*, const char*> geraete[] = {
      {"GPU", "Grafikchip"}, {"CPU", "Prozessor"}, {"?", "Prozessor"}, {"gpu", "Prozessor"}, {"GPU ", "Prozessor"}};
  Lauf lauf;
  lauf.weg = Rechenweg{};
  for (const auto& [geraet, text] : geraete) {
    lauf.weg->geraet = geraet;
    EXPECT_EQ(wert(zeilen(lauf, kEnglisch, ""), "Gerät"), text) << geraet;
  }
  EXPECT_EQ(wert(zeilen(lauf, kEnglisch, ""), "Normfehler"), "0.00e+00");
  EXPECT_EQ(wert(zeilen(lauf, kEnglisch, ""), "Darstellung"), "");
}

}  // namespace
}  // namespace profi::ansicht::weg
