/*
 * Checks grouping, decimal marks and rounding against a German and an English locale, then the
 * fallback to German for names without a language. The first test needs both locales on the
 * machine and stops early if the English one is missing.
 */
#include "profi/zahlform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Zahlform, GroupsAndSeparatorsFollowTheLocale) {
  const Zahlform de = Zahlform::aus("de_DE.UTF-8");
  const Zahlform en = Zahlform::aus("en_US.UTF-8");
  // A missing locale falls back to German, so a comma here shows that the English one could not be
  // loaded; the tables would then fail row by row.
  ASSERT_EQ(en.komma, ".") << "en_US.UTF-8 is not installed";
  ASSERT_EQ(de.komma, ",") << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  struct Fall {
    long long wert;
    const char* deutsch;
    const char* englisch;
  };
  // 999 just fills one group and gets no separator, 2048 is the first row that needs one. The
  // smallest value is written as a subtraction because its digits without the sign do not fit a
  // long long.
  const Fall ganze[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {2048, "2.048", "2,048"},
      {-2048, "-2.048", "-2,048"},
      {1234567, "1.234.567", "1,234,567"},
      {-9223372036854775807LL - 1, "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
  };
  for (const Fall& f : ganze) {
    EXPECT_EQ(de.ganz(f.wert), f.deutsch);
    EXPECT_EQ(en.ganz(f.wert), f.englisch);
  }
  struct Dezimal {
    double wert;
    const char* deutsch;
    const char* englisch;
  };
  // 0.25 is exact in binary, so it is a true tie and goes to the even 2. -0.04 rounds to zero and
  // loses its sign.
  const Dezimal dezimale[] = {
      {17.188, "17,2", "17.2"}, {90.0, "90", "90"},      {0.25, "0,2", "0.2"},  // halves to even
      {-0.04, "0", "0"},        {-7.07, "-7,1", "-7.1"}, {5729.58, "5.729,6", "5,729.6"},
      {NAN, "?", "?"},          {-INFINITY, "?", "?"},
  };
  for (const Dezimal& d : dezimale) {
    EXPECT_EQ(de.dezimal(d.wert, 1), d.deutsch) << d.wert;
    EXPECT_EQ(en.dezimal(d.wert, 1), d.englisch) << d.wert;
  }
  // 1e300 has 301 integer digits; a leading 1 and 100 groups of three need 100 separators of one
  // byte each, and the zero fraction is dropped.
  EXPECT_EQ(de.dezimal(1e300, 1).size(), 301u + 100u);  // every digit, grouped, never exponent form
}

// A locale that names no language (a fresh machine's C.UTF-8) or is not installed writes German numbers.
TEST(Zahlform, LocalesWithoutALanguageWriteGerman) {
  for (const char* ort : {"C", "C.UTF-8", "POSIX", "xx_YY.nirgends"}) {
    const Zahlform f = Zahlform::aus(ort);
    EXPECT_EQ(f.ganz(2048), "2.048") << ort;
    EXPECT_EQ(f.dezimal(1234.5, 1), "1.234,5") << ort;
  }
}

}  // namespace
