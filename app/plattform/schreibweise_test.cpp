#include "plattform/schreibweise.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>

namespace plattform {
namespace {

Zeitpunkt um(const char* iso) {
  const auto zeit = leseIsoSekunden(iso);
  EXPECT_TRUE(zeit.has_value()) << iso;
  return zeit.value_or(Zeitpunkt{});
}

bool installiert(const char* ort) {
  const locale_t o = newlocale(LC_ALL_MASK, ort, static_cast<locale_t>(0));
  if (o == static_cast<locale_t>(0)) return false;
  freelocale(o);
  return true;
}

struct SchreibweiseTest : ::testing::Test {
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) ::unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) ::unsetenv(name);
  }
};

// A fresh machine's locale names no language; the application then writes German, never the C locale's
// English ("December 14, 2026", "12/14/26"). A locale that is not installed cannot say how it writes either.
TEST_F(SchreibweiseTest, LocalesWithoutALanguageWriteGerman) {
  const Zeitpunkt t = um("2026-12-14T14:05:59Z");
  for (const char* ort : {"C", "C.UTF-8", "C.utf8", "POSIX", "", "xx_NICHT.DA"}) {
    const Schreibweise s = Schreibweise::aus(ort);
    EXPECT_EQ(s.langesDatum(t), "14. Dezember 2026") << ort;
    EXPECT_EQ(s.abgekuerztesDatum(t), "14. Dez. 2026") << ort;
    EXPECT_EQ(s.zifferDatum(t), "14.12.2026") << ort;
    EXPECT_EQ(s.kurzeZeit(t), "14:05") << ort;
    EXPECT_EQ(s.komma(), ",") << ort;
    EXPECT_EQ(s.trenner(), ".") << ort;
    EXPECT_EQ(s.zahlSprache(), "de") << ort;
  }
}

// The German written here is the installed German locale's, month by month and for every number convention.
TEST_F(SchreibweiseTest, TheBuiltInGermanIsTheGermanLocales) {
  if (!installiert("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  const Schreibweise de = Schreibweise::aus("de_DE.UTF-8"), eigen = Schreibweise::deutsch();
  EXPECT_EQ(de.komma(), eigen.komma());
  EXPECT_EQ(de.trenner(), eigen.trenner());
  EXPECT_EQ(de.gruppen(), eigen.gruppen());
  EXPECT_EQ(de.zahlSprache(), eigen.zahlSprache());
  for (int monat = 1; monat <= 12; ++monat) {
    char iso[32];
    std::snprintf(iso, sizeof iso, "2026-%02d-05T21:30:00Z", monat);
    const Zeitpunkt t = um(iso);
    EXPECT_EQ(de.langesDatum(t), eigen.langesDatum(t)) << iso;
    EXPECT_EQ(de.abgekuerztesDatum(t), eigen.abgekuerztesDatum(t)) << iso;
    EXPECT_EQ(de.zifferDatum(t), eigen.zifferDatum(t)) << iso;
    EXPECT_EQ(de.kurzeZeit(t), eigen.kurzeZeit(t)) << iso;
  }
  EXPECT_EQ(eigen.abgekuerztesDatum(um("2026-05-01T00:00:00Z")), "1. Mai 2026");
  EXPECT_EQ(eigen.abgekuerztesDatum(um("2026-03-01T00:00:00Z")), "1. Mär. 2026");
}

// A stored report may carry any year the reader accepts; the dates far from today are the ones a cast through
// the system clock's nanoseconds got wrong. English and German side by side.
TEST_F(SchreibweiseTest, EveryYearTheReaderAcceptsInBothLanguages) {
  struct Fall {
    const char* iso;
    const char* ort;
    const char* lang;
    const char* abgekuerzt;
    const char* ziffern;
    const char* zeit;
  };
  const Fall faelle[] = {
      {"2026-12-13T14:05:00Z", "en_US.UTF-8", "December 13, 2026", "Dec 13, 2026", "12/13/2026", "2:05 PM"},
      {"2026-12-13T00:07:00Z", "en_US.UTF-8", "December 13, 2026", "Dec 13, 2026", "12/13/2026", "12:07 AM"},
      {"2026-12-13T12:00:00Z", "en_US.UTF-8", "December 13, 2026", "Dec 13, 2026", "12/13/2026", "12:00 PM"},
      {"1969-12-31T23:59:59Z", "en_US.UTF-8", "December 31, 1969", "Dec 31, 1969", "12/31/1969", "11:59 PM"},
      {"1290-03-01T09:15:00Z", "de_DE.UTF-8", "1. März 1290", "1. Mär. 1290", "01.03.1290", "09:15"},
      {"0000-01-01T00:00:00Z", "C.UTF-8", "1. Januar 0", "1. Jan. 0", "01.01.0", "00:00"},
      {"9999-12-31T23:59:59Z", "C", "31. Dezember 9999", "31. Dez. 9999", "31.12.9999", "23:59"},
  };
  for (const Fall& f : faelle) {
    if (!installiert(f.ort)) continue;
    const Zeitpunkt t = um(f.iso);
    const Schreibweise s = Schreibweise::aus(f.ort);
    EXPECT_EQ(s.langesDatum(t), f.lang) << f.iso << " " << f.ort;
    EXPECT_EQ(s.abgekuerztesDatum(t), f.abgekuerzt) << f.iso << " " << f.ort;
    EXPECT_EQ(s.zifferDatum(t), f.ziffern) << f.iso << " " << f.ort;
    EXPECT_EQ(s.kurzeZeit(t), f.zeit) << f.iso << " " << f.ort;
  }
}

// The user's locale comes from the environment as setlocale reads it: LC_ALL before the category before LANG;
// numbers and dates each by their own category.
TEST_F(SchreibweiseTest, TheUsersFormFromTheEnvironment) {
  if (!installiert("en_US.UTF-8")) GTEST_SKIP() << "en_US.UTF-8 is not installed";
  const Zeitpunkt t = um("2026-12-14T14:05:59Z");
  EXPECT_EQ(Schreibweise::nutzer().langesDatum(t), "14. Dezember 2026");  // nothing set: the C locale
  ::setenv("LANG", "C.UTF-8", 1);
  EXPECT_EQ(Schreibweise::nutzer().abgekuerztesDatum(t), "14. Dez. 2026");
  EXPECT_EQ(Schreibweise::nutzer().komma(), ",");
  ::setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(Schreibweise::nutzer().abgekuerztesDatum(t), "Dec 14, 2026");
  EXPECT_EQ(Schreibweise::nutzer().komma(), ".");
  EXPECT_EQ(Schreibweise::nutzer().zahlSprache(), "en");
  ::setenv("LC_NUMERIC", "POSIX", 1);
  EXPECT_EQ(Schreibweise::nutzer().komma(), ",");
  EXPECT_EQ(Schreibweise::nutzer().kurzeZeit(t), "2:05 PM");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(Schreibweise::nutzer().kurzeZeit(t), "14:05");
  EXPECT_EQ(Schreibweise::nutzer().zifferDatum(t), "14.12.2026");
}

}  // namespace
}  // namespace plattform
