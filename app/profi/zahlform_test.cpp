#include "profi/zahlform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Zahlform, GroupsAndSeparatorsFollowTheLocale) {
  const Zahlform de = Zahlform::aus("de_DE.UTF-8");
  const Zahlform c = Zahlform::aus("C.UTF-8");
  ASSERT_EQ(de.komma, ",") << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  struct Fall {
    long long wert;
    const char* deutsch;
    const char* neutral;
  };
  const Fall ganze[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {2048, "2.048", "2048"},
      {-2048, "-2.048", "-2048"},
      {1234567, "1.234.567", "1234567"},
      {-9223372036854775807LL - 1, "-9.223.372.036.854.775.808", "-9223372036854775808"},
  };
  for (const Fall& f : ganze) {
    EXPECT_EQ(de.ganz(f.wert), f.deutsch);
    EXPECT_EQ(c.ganz(f.wert), f.neutral);
  }
  struct Dezimal {
    double wert;
    const char* deutsch;
    const char* neutral;
  };
  const Dezimal dezimale[] = {
      {17.188, "17,2", "17.2"}, {90.0, "90", "90"},      {0.25, "0,2", "0.2"},  // halves to even
      {-0.04, "0", "0"},        {-7.07, "-7,1", "-7.1"}, {5729.58, "5.729,6", "5729.6"},
      {NAN, "?", "?"},          {-INFINITY, "?", "?"},
  };
  for (const Dezimal& d : dezimale) {
    EXPECT_EQ(de.dezimal(d.wert, 1), d.deutsch) << d.wert;
    EXPECT_EQ(c.dezimal(d.wert, 1), d.neutral) << d.wert;
  }
  EXPECT_EQ(de.dezimal(1e300, 1).size(), 301u + 100u);  // every digit, grouped, never exponent form
}

TEST(Zahlform, UnknownLocaleWritesLikeC) {
  const Zahlform f = Zahlform::aus("xx_YY.nirgends");
  EXPECT_EQ(f.ganz(2048), "2048");
  EXPECT_EQ(f.dezimal(0.5, 1), "0.5");
}

}  // namespace
