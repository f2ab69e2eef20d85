/*
 * Checks the frequency page's numbers, texts and ordering without opening a window. Small runs are
 * built by laufMit and zeilen and passed to the model functions, and antworten reduces sorted
 * entries to their keys so that orders compare as plain lists. The German expectations need the
 * de_DE.UTF-8 locale on the machine.
 */
#include "profi/views/seite_haeufig_modell.h"

#include <gtest/gtest.h>

namespace profi::ansicht::haeufig {
namespace {

// Written out by hand instead of read from a locale; the last field is one byte of value 3, for
// groups of three digits as in 12,345.
const Zahlform kEnglisch{".", ",", "\3"};

// Sets the distinct count to the number of stored answers and leaves rest untouched; a test about
// more distinct answers than stored ones overrides both afterwards.
Lauf laufMit(std::vector<Eintrag> haeufig, int64_t schuesse = 2048) {
  Lauf l;
  l.haeufig = std::move(haeufig);
  l.verschieden = static_cast<int64_t>(l.haeufig.size());
  l.einstellungen.schuesse = schuesse;
  return l;
}

// Keys start at 1000, so entry i is recognisable by its key. Counts fall from 100 and turn
// negative from the 102nd entry on, which balken never reads because it stops at 24.
std::vector<Eintrag> zeilen(size_t n) {
  std::vector<Eintrag> aus;
  for (size_t i = 0; i < n; ++i) aus.push_back({std::to_string(1000 + i), static_cast<int64_t>(100 - i)});
  return aus;
}

std::vector<std::string> antworten(const std::vector<Eintrag>& e) {
  std::vector<std::string> aus;
  for (const Eintrag& x : e) aus.push_back(x.schluessel);
  return aus;
}

TEST(HaeufigModell, ChartTakesTheFirst24AnswersAndItsHeightFollowsTheirNumber) {
  // The cases sit on both sides of each limit: 5 bars keep the fixed 120 while 6 give 22 * 6 =
  // 132, and 23 give 506 before the cap at 24 * 22 = 528.
  const std::pair<size_t, int> faelle[] = {{0, 120}, {3, 120}, {5, 120}, {6, 132}, {23, 506}, {24, 528},
                                           {4096, 528}};
  for (const auto& [n, hoch] : faelle) {
    const std::vector<Balken> b = balken(laufMit(zeilen(n)));
    EXPECT_EQ(b.size(), std::min<size_t>(n, 24));
    EXPECT_EQ(hoehe(b.size()), hoch) << n;
  }
  const std::vector<Balken> b = balken(laufMit(zeilen(30)));
  EXPECT_EQ(b.front().schluessel, "1000");
  // Entry 23 is the 24th and last one taken of the 30.
  EXPECT_EQ(b.back().schluessel, "1023");
  EXPECT_DOUBLE_EQ(b.front().anteil, 100.0 / 2048);
}

TEST(HaeufigModell, SummaryAndCellsInBothLocales) {
  const Prozentform de = Prozentform::aus("de_DE.UTF-8");
  // Without the locale every German text below would differ, so the test stops here with the
  // reason.
  ASSERT_EQ(de.zahl.komma, ",") << "de_DE.UTF-8 is not installed";
  const Prozentform en = Prozentform::fuer("en_US.UTF-8", kEnglisch);

  Lauf lauf = laufMit({{"0000000000000", 1024}, {"1111111111111", 1000}});
  // Far more than the two stored answers, to show that the summary reads this field and not the
  // list's length.
  lauf.verschieden = 12345;
  EXPECT_EQ(zusammenfassung(lauf, de.zahl), "12.345 verschiedene Antworten");
  lauf.rest = 24;
  EXPECT_EQ(zusammenfassung(lauf, de.zahl), "12.345 verschiedene Antworten, gespeichert sind die 4.096 häufigsten");
  // The 4.096 is fixed text in the sentence, so it keeps its dot even where the count is grouped
  // with a comma.
  EXPECT_EQ(zusammenfassung(lauf, kEnglisch), "12,345 verschiedene Antworten, gespeichert sind die 4.096 häufigsten");
  EXPECT_EQ(zusammenfassung(laufMit({}), de.zahl), "0 verschiedene Antworten");

  // The divisor is laufMit's default of 2048 shots, so 1024 gives exactly one half. German puts a
  // no-break space before the percent sign, English none.
  const Zeile z = zeile({"0000000000000", 1024}, teiler(lauf), de);
  EXPECT_EQ(z.antwort, "0000000000000");
  EXPECT_EQ(z.anzahl, "1.024");
  EXPECT_EQ(z.anteil, "50,00\u00a0%");
  const Zeile e = zeile({"01", 1024}, teiler(lauf), en);
  EXPECT_EQ(e.anzahl, "1,024");
  EXPECT_EQ(e.anteil, "50.00%");
}

// Shares keep three significant digits, so the answers of a large run can be told apart.
TEST(HaeufigModell, SharesShowEnoughDigits) {
  const Prozentform de = Prozentform::aus("de_DE.UTF-8");
  // 7 of 1000 is 0.7 %, whose log10 has the floor -1, hence three digits. 1 of 10^12 would need
  // twelve digits and is held at eight, so only zeros remain; a count of 0 takes the two-digit
  // branch.
  const struct {
    int64_t anzahl, schuesse;
    const char* text;
  } faelle[] = {{40, 1048576, "0,00381\u00a0%"}, {39, 1048576, "0,00372\u00a0%"}, {1, 1048576, "0,0000954\u00a0%"},
                {1024, 2048, "50,00\u00a0%"}, {2048, 2048, "100,00\u00a0%"}, {7, 1000, "0,700\u00a0%"},
                {0, 2048, "0,00\u00a0%"}, {1, 1000000000000, "0,00000000\u00a0%"}};
  for (const auto& f : faelle)
    EXPECT_EQ(zeile({"0", f.anzahl}, static_cast<double>(f.schuesse), de).anteil, f.text) << f.anzahl;
}

TEST(HaeufigModell, SharesDivideByTheShotsTheJobUsed) {
  // No shots divides by one; more than the job's limit divides by the limit, so shares still add up to 1.
  const std::pair<int64_t, double> faelle[] = {{0, 1}, {-5, 1}, {1, 1}, {2048, 2048}, {2000000, 1048576}};
  for (const auto& [schuesse, t] : faelle) EXPECT_EQ(teiler(laufMit({}, schuesse)), t) << schuesse;
  // Three counted answers over zero shots give 3 / 1, which shows that balken goes through teiler
  // and does not divide by the raw setting.
  EXPECT_DOUBLE_EQ(balken(laufMit({{"1", 3}}, 0)).at(0).anteil, 3.0);
}

TEST(HaeufigModell, SortingIsStableAndCountColumnsShareTheirKey) {
  // Stored as the calculator keeps them: count descending, ties by answer.
  const std::vector<Eintrag> gespeichert{{"010", 5}, {"000", 3}, {"011", 3}, {"001", 1}, {"100", 1}};
  struct Fall {
    std::vector<Schluessel> ordnung;
    std::vector<std::string> erwartet;
  };
  // In the case with two keys the second settles only the ties of the first: "100" and "001" both
  // have count 1, so descending answers put "100" ahead.
  const Fall faelle[] = {
      {kAnfang, {"010", "000", "011", "001", "100"}},
      {{{Spalte::antwort, false}}, {"000", "001", "010", "011", "100"}},
      {{{Spalte::antwort, true}}, {"100", "011", "010", "001", "000"}},
      // Rarest first; equal counts keep their stored order, ascending by answer.
      {{{Spalte::anzahl, false}}, {"001", "100", "000", "011", "010"}},
      {{{Spalte::anteil, false}}, {"001", "100", "000", "011", "010"}},
      {{{Spalte::anteil, true}}, {"010", "000", "011", "001", "100"}},
      {{{Spalte::anzahl, false}, {Spalte::antwort, true}}, {"100", "001", "011", "000", "010"}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(antworten(sortiert(gespeichert, f.ordnung)), f.erwartet);
  EXPECT_TRUE(sortiert({}, kAnfang).empty());
}

TEST(HaeufigModell, AHeaderClickReversesTheFirstKeyOrPutsItsColumnFirst) {
  std::vector<Schluessel> o = kAnfang;
  // The initial order is count descending, so the first click on that column turns it ascending
  // instead of adding a key.
  o = geklickt(o, Spalte::anzahl);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_FALSE(o[0].absteigend);
  o = geklickt(o, Spalte::antwort);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].spalte, Spalte::antwort);
  EXPECT_FALSE(o[0].absteigend);
  EXPECT_EQ(o[1].spalte, Spalte::anzahl);
  o = geklickt(o, Spalte::antwort);
  EXPECT_TRUE(o[0].absteigend);
  // The count is now the second key, so this click moves it to the front and starts it ascending;
  // the answer key keeps its descending direction behind it.
  o = geklickt(o, Spalte::anzahl);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].spalte, Spalte::anzahl);
  EXPECT_FALSE(o[0].absteigend);
  EXPECT_EQ(o[1].spalte, Spalte::antwort);
  EXPECT_TRUE(o[1].absteigend);
}

}  // namespace
}  // namespace profi::ansicht::haeufig
