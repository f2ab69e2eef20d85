/*
 * Checks the page's bars and texts on literal values, then the sentence and the dynamic flag on
 * two small programs that are really computed.
 */
#include "profi/views/seite_erwartung_modell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "profi/rechnen.h"

namespace profi::ansicht::erwartung {
namespace {

TEST(ErwartungModell, ZValuesAsBarsAndOneLine) {
  const std::vector<Saeule> s = saeulen({1, -0.5, 0});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "0");
  EXPECT_EQ(s[2].name, "2");
  // Accent, orange, accent.
  EXPECT_FALSE(s[0].negativ);
  EXPECT_TRUE(s[1].negativ);
  EXPECT_FALSE(s[2].negativ);
  // -0.0 >= 0 holds, so negative zero keeps the accent; a comparison with NaN is false, so NaN
  // turns orange.
  EXPECT_TRUE(saeulen({-0.0, NAN})[1].negativ);
  EXPECT_FALSE(saeulen({-0.0})[0].negativ);
  EXPECT_EQ(zZeile({1, -0.5, 0}), "Z0 = +1.000000   Z1 = -0.500000   Z2 = +0.000000");
  EXPECT_EQ(zZeile({}), "");
  // Six digits round the value to zero, but its sign stays.
  EXPECT_EQ(zZeile({-1e-9}), "Z0 = -0.000000");
}

TEST(ErwartungModell, ProductRowsNewestFirst) {
  const std::vector<Zeile> z = zeilen({{plattform::Uuid::neu(), "Z0 Z1", 1.0}, {plattform::Uuid::neu(), "X0", 0.5},
                                       {plattform::Uuid::neu(), "X0", -0.25}});
  ASSERT_EQ(z.size(), 3u);
  // The two X0 entries are not merged, and the one given last comes first.
  EXPECT_EQ(z[0].produkt, "⟨X0⟩");
  EXPECT_EQ(z[0].wert, "-0.2500000000");
  EXPECT_EQ(z[1].wert, "+0.5000000000");
  EXPECT_EQ(z[2].produkt, "⟨Z0 Z1⟩");
  EXPECT_EQ(z[2].wert, "+1.0000000000");
}

TEST(ErwartungModell, SentenceAndTheDynamicFlagOfARealRun) {
  Lauf ein;
  ein.format = ProgrammFormat::eigen;
  ein.text = "QUBITS 3\nH 0\nCX 0 1\n";
  const Lauf fest = ProfiRechner::rechnen(ein).first;
  ASSERT_FALSE(fest.fehler) << *fest.fehler;
  EXPECT_FALSE(fest.dynamisch);
  EXPECT_EQ(jeQubitSatz(fest), "Ein exakter Lauf je Qubit, 3 Läufe.");
  // Qubit 0 is measured before CX uses it again, which makes this run dynamic; the program above
  // has no measurement.
  ein.text = "QUBITS 2\nH 0\nM 0 0\nCX 0 1\n";
  const Lauf mittendrin = ProfiRechner::rechnen(ein).first;
  ASSERT_FALSE(mittendrin.fehler) << *mittendrin.fehler;
  EXPECT_TRUE(mittendrin.dynamisch);
}

}  // namespace
}  // namespace profi::ansicht::erwartung
