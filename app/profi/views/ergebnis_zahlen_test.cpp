/*
 * Pins down the number texts: where durations change their unit, that the printf-style forms
 * ignore the process locale, and how percentages follow the language. German expectations need
 * de_DE.UTF-8 on the machine; one test skips without it, another fails with a message. The English
 * forms in the table use hand-made number conventions instead.
 */
#include "profi/views/ergebnis_zahlen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace profi::ansicht {
namespace {

const Zahlform kEnglisch{".", ",", "\3"};

// The cases lie on both sides of the one-second limit. 0.9999999 stays in milliseconds although it
// rounds to 1000.00, because the unit is picked from the unrounded value.
TEST(ErgebnisZahlen, DurationsInSecondsFromOneSecondOn) {
  const std::pair<double, const char*> faelle[] = {
      {1.0, "1.00 s"},       {0.999, "999.00 ms"}, {125.456, "125.46 s"}, {0.0123, "12.30 ms"},
      {0.8, "800.00 ms"},    {2.5, "2.50 s"},      {0.0, "0.00 ms"},      {NAN, "nan ms"},
      {0.9999999, "1000.00 ms"},
  };
  for (const auto& [sekunden, text] : faelle) EXPECT_EQ(zeit(sekunden), text) << sekunden;
}

TEST(ErgebnisZahlen, PrintfFormsKeepTheDecimalPointUnderAGermanProcessLocale) {
  const char* vorher = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since the string returned by setlocale may be overwritten by the next call.
  const std::string alt = vorher ? vorher : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(zeit(0.0123), "12.30 ms");
  EXPECT_EQ(mitVorzeichen(1, 6), "+1.000000");
  EXPECT_EQ(mitVorzeichen(-0.5, 6), "-0.500000");
  EXPECT_EQ(mitVorzeichen(0, 6), "+0.000000");
  EXPECT_EQ(mitVorzeichen(0.5, 10), "+0.5000000000");
  EXPECT_EQ(mitVorzeichen(std::sqrt(0.5), 10), "+0.7071067812");
  EXPECT_EQ(festKomma(0.5, 10), "0.5000000000");
  // The fifth digit is a 4, so this rounds down; rounding in two steps through 0.12345 could give
  // 0.1235.
  EXPECT_EQ(festKomma(0.12344999, 4), "0.1234");
  EXPECT_EQ(exponent(0, 2), "0.00e+00");
  EXPECT_EQ(exponent(3.4e-16, 2), "3.40e-16");
  EXPECT_EQ(exponent(1.5e123, 2), "1.50e+123");
  // The locale belongs to the whole process, so later tests would inherit the German one. The
  // checks above are EXPECTs, which let the test reach this line even after a failure.
  std::setlocale(LC_ALL, alt.c_str());
}

TEST(ErgebnisZahlen, PercentagesAsTheLocaleWritesThem) {
  const Prozentform de = Prozentform::aus("de_DE.UTF-8");
  ASSERT_EQ(de.zahl.komma, ",") << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  // Only the language of the name counts here, for the sign's place; separators come from
  // kEnglisch.
  const Prozentform en = Prozentform::fuer("en_US.UTF-8", kEnglisch);
  struct Fall {
    double anteil;
    int stellen;
    const char* deutsch;
    const char* englisch;
  };
  // 12.345 covers grouping (1234.50 percent), -0.00001 the dropped minus of a rounded zero, and
  // 0.2 with no digits the missing separator.
  const Fall faelle[] = {
      {1024.0 / 2048, 2, "50,00\u00a0%", "50.00%"},
      {1.0, 2, "100,00\u00a0%", "100.00%"},
      {0.0, 2, "0,00\u00a0%", "0.00%"},
      {1.0 / 3, 2, "33,33\u00a0%", "33.33%"},
      {0.2, 0, "20\u00a0%", "20%"},
      {0.005, 1, "0,5\u00a0%", "0.5%"},
      {12.345, 2, "1.234,50\u00a0%", "1,234.50%"},
      {-0.00001, 2, "0,00\u00a0%", "0.00%"},
      {NAN, 2, "?", "?"},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(de.text(f.anteil, f.stellen), f.deutsch) << f.anteil;
    EXPECT_EQ(en.text(f.anteil, f.stellen), f.englisch) << f.anteil;
  }
  // The sign's place comes from the language, whatever the country.
  EXPECT_EQ(Prozentform::fuer("de_AT.UTF-8", kEnglisch).text(0.5, 0), "50\u00a0%");
  EXPECT_EQ(Prozentform::fuer("fr_FR", kEnglisch).text(0.5, 0), "50\u202f%");
  EXPECT_EQ(Prozentform::fuer("C", kEnglisch).text(0.5, 0), "50%");
  // "dea" begins with "de" but is another code, so a mere prefix match would fail here.
  EXPECT_EQ(Prozentform::fuer("dea", kEnglisch).text(0.5, 0), "50%");
}

// A fresh machine's locale names no language: its percentages are German ("51,17 %", not "51.17%").
TEST(ErgebnisZahlen, PercentagesOfALocaleWithoutALanguageAreGerman) {
  // Both parts must fall back to German: the comma and grouping from Zahlform, and the gap before
  // the sign from the language.
  for (const char* ort : {"C", "C.UTF-8", "POSIX"}) {
    EXPECT_EQ(Prozentform::aus(ort).text(0.51171875, 2), "51,17\u00a0%") << ort;
    EXPECT_EQ(Prozentform::aus(ort).text(12.345, 2), "1.234,50\u00a0%") << ort;
  }
  EXPECT_EQ(Prozentform::aus("en_US.UTF-8").text(0.51171875, 2), "51.17%");
}

}  // namespace
}  // namespace profi::ansicht
