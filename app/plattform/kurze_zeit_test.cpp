/*
 * Checks the short time against a table of moments and locales, then with the locale taken from
 * the environment. The time zone is set to UTC first, so that the expected hours match the ISO
 * moments on any machine.
 */
#include "plattform/kurze_zeit.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace plattform {
namespace {

// The clock of the locale decides the form; the user's locale comes from the environment at each call.
TEST(KurzeZeit, TwentyFourOrTwelveHoursByTheLocale) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Fall {
    const char* iso;
    const char* ort;
    const char* text;
  };
  // Seconds are cut, not rounded: 14:05:59 stays 14:05. Midnight and noon are both hour 12 on the
  // 12-hour clock.
  const Fall faelle[] = {
      {"2026-12-12T14:05:59Z", "C", "14:05"},
      {"2026-12-12T14:05:59Z", "de_DE.UTF-8", "14:05"},
      {"2026-12-12T14:05:59Z", "en_US.UTF-8", "2:05 PM"},
      {"2026-12-12T00:07:00Z", "en_US.UTF-8", "12:07 AM"},
      {"2026-12-12T12:00:00Z", "en_US.UTF-8", "12:00 PM"},
      {"2026-12-12T09:15:00Z", "de_DE.UTF-8", "09:15"},
      {"2026-12-12T23:59:59Z", "xx_NICHT.DA", "23:59"},  // no such locale: as the C locale
      {"0000-01-01T00:00:00Z", "C", "00:00"},
      {"9999-12-31T23:59:59Z", "C", "23:59"},
  };
  const locale_t en = newlocale(LC_TIME_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  const bool englisch = en != static_cast<locale_t>(0);
  if (englisch) freelocale(en);
  for (const Fall& f : faelle) {
    // Only the English cases need their locale installed; a missing German one gives the same
    // 24-hour text.
    if (!englisch && std::string_view(f.ort).starts_with("en")) continue;
    const Zeitpunkt t = *leseIsoSekunden(f.iso);
    EXPECT_EQ(kurzeZeit(t, f.ort), f.text) << f.iso << " " << f.ort;
  }
  // LC_ALL outranks LC_TIME and LANG, so setting it alone decides the result.
  const Zeitpunkt t = *leseIsoSekunden("2026-12-12T14:05:59Z");
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(kurzeZeit(t), "14:05");
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(kurzeZeit(t), "14:05");
  if (englisch) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(kurzeZeit(t), "2:05 PM");
  }
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace plattform
