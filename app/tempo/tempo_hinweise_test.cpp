// The report's hints: end hints merged on their first 28 characters, and the spread note.
#include "tempo/tempo_hinweise.h"

#include <gtest/gtest.h>

namespace {

TEST(TempoHinweise, EndHintsJoinWhenTheirFirst28CharactersAreNew) {
  const std::string last21 = "Andere Programme rechneten gerade mit, Last 2.1.";
  const std::string last57 = "Andere Programme rechneten gerade mit, Last 5.7.";
  const std::string akku = "Der Rechner lief am Akku. Mit Netzteil rechnen Rechner oft schneller.";
  EXPECT_EQ(tempo_hinweise::zusammen({last21}, {last57}), std::vector<std::string>{last21});
  // Both load hints begin with "Andere Programme rechneten g", which is 28 characters, so the
  // start hint stays and the later load figure is dropped.
  EXPECT_EQ(tempo_hinweise::zusammen({last21}, {akku, last57}), (std::vector<std::string>{last21, akku}));
  EXPECT_EQ(tempo_hinweise::zusammen({}, {last57}), std::vector<std::string>{last57});
  // Characters, not bytes: 28 umlauts are 56 bytes; the 29th character differs.
  const std::string a = std::string(28 * 2, 'x').replace(0, 56, [] {
    // Each umlaut takes two bytes in UTF-8, so the 28 of them fill exactly the 56 bytes being
    // replaced.
    std::string s;
    for (int i = 0; i < 28; ++i) s += "ä";
    return s;
  }()) + "A";
  const std::string b = a.substr(0, 56) + "B";
  // A cut after 28 bytes would return only 14 umlauts, so the expected length proves that
  // characters are counted.
  EXPECT_EQ(tempo_hinweise::anfang(a, 28), a.substr(0, 56));
  EXPECT_EQ(tempo_hinweise::zusammen({a}, {b}), std::vector<std::string>{a});
  // A shorter text is compared whole.
  EXPECT_EQ(tempo_hinweise::zusammen({"kurz"}, {"kurz", "kurz!"}), (std::vector<std::string>{"kurz", "kurz!"}));
}

TEST(TempoHinweise, SpreadNoteWhenTwoExactTimesLieMoreThanHalfAgainApart) {
  // Sets only the two time lists, the ones that the rows vary.
  auto fall = [](std::vector<double> exakt, std::vector<double> einfach = {}) {
    TempoFall f;
    f.kernExakt = std::move(exakt);
    f.kernEinfach = std::move(einfach);
    return f;
  };
  struct Zeile {
    const char* was;
    std::vector<TempoFall> faelle;
    bool note;
  };
  // At 1.5 against 1.0 the ratio equals the limit and does not exceed it, so no note. The larger
  // time stands first there, which shows that order does not matter. For 0.0 and 2e-9 the ratio is
  // 2.
  const Zeile tabelle[] = {
      {"1.0 and 1.6", {fall({1.0, 1.6})}, true},
      {"1.0 and 1.5", {fall({1.5, 1.0})}, false},
      {"single times do not count", {fall({1.0, 1.0}, {1.0, 9.0})}, false},
      {"one time only", {fall({1.0})}, false},
      {"three times", {fall({1.0, 1.0, 9.0})}, false},
      {"a later case", {fall({1.0, 1.1}), fall({2.0, 4.0})}, true},
      {"zero counts as 1e-9", {fall({0.0, 2e-9})}, true},
  };
  for (const Zeile& z : tabelle) EXPECT_EQ(tempo_hinweise::streuung(z.faelle), z.note) << z.was;
}

}  // namespace
