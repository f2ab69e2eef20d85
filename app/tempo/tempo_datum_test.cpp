#include "tempo/tempo_datum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

plattform::Zeitpunkt um(const char* iso) {
  const auto zeit = plattform::leseIsoSekunden(iso);
  EXPECT_TRUE(zeit.has_value()) << iso;
  return zeit.value_or(plattform::Zeitpunkt{});
}

// A stored report may carry any year the reader accepts; the dates far from today are the ones a cast through
// the system clock's nanoseconds got wrong.
TEST(TempoDatum, EveryYearTheReaderAcceptsInUtc) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Fall {
    const char* iso;
    const char* lang;
    const char* abgekuerzt;
    const char* zeit;
  };
  const Fall faelle[] = {
      {"2026-12-13T14:05:00Z", "December 13, 2026", "Dec 13, 2026", "14:05"},
      {"1969-12-31T23:59:59Z", "December 31, 1969", "Dec 31, 1969", "23:59"},
      {"1290-03-01T09:15:00Z", "March 1, 1290", "Mar 1, 1290", "09:15"},
      {"0000-01-01T00:00:00Z", "January 1, 0", "Jan 1, 0", "00:00"},
      {"9999-12-31T23:59:59Z", "December 31, 9999", "Dec 31, 9999", "23:59"},
  };
  for (const Fall& f : faelle) {
    const plattform::Zeitpunkt zeit = um(f.iso);
    EXPECT_EQ(tempo_datum::lang(zeit, "C"), f.lang) << f.iso;
    EXPECT_EQ(tempo_datum::abgekuerzt(zeit, "C"), f.abgekuerzt) << f.iso;
    EXPECT_EQ(tempo_datum::kurzeZeit(zeit, "C"), f.zeit) << f.iso;
  }
}

}  // namespace
