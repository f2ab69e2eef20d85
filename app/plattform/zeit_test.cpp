/*
 * Checks the text forms against fixed moments, a list of malformed inputs and the current time.
 * The fixed moments pin exact output, while the round trip shows that writer and reader agree.
 */
#include "plattform/zeit.h"

#include <gtest/gtest.h>

namespace plattform {
namespace {

using namespace std::chrono;

TEST(Zeit, WritesUtcWithWholeSecondsOrMilliseconds) {
  const Zeitpunkt t = sys_days(year(2026) / 12 / 12) + hours(13) + minutes(29) + seconds(5) + milliseconds(987) +
                      microseconds(654);
  EXPECT_EQ(isoSekunden(t), "2026-12-12T13:29:05Z");
  EXPECT_EQ(isoMillisekunden(t), "2026-12-12T13:29:05.987Z");
  EXPECT_EQ(isoSekunden(Zeitpunkt{}), "1970-01-01T00:00:00Z");
  // Any resolution of the system clock.
  EXPECT_EQ(isoSekunden(sys_days(year(2026) / 12 / 12) + hours(13)), "2026-12-12T13:00:00Z");
  // A nanosecond time takes the template overload, which floors it to microseconds before the
  // ordinary writer runs.
  EXPECT_EQ(isoMillisekunden(sys_time<nanoseconds>(t.time_since_epoch())), "2026-12-12T13:29:05.987Z");
  EXPECT_EQ(isoSekunden(system_clock::now()).size(), 20u);
  // Before 1970 the fraction is cut towards the past too.
  EXPECT_EQ(isoMillisekunden(Zeitpunkt{} - milliseconds(1)), "1969-12-31T23:59:59.999Z");
}

// Each refused text breaks one rule: length, a separator, a digit or a range. "+026" has the right
// length but fails because a sign is no digit; 29 February fails in 2023, which is no leap year.
TEST(Zeit, ReadsExactlyTheWholeSecondForm) {
  const auto t = leseIsoSekunden("2024-02-29T23:59:59Z");
  ASSERT_TRUE(t);
  EXPECT_EQ(isoSekunden(*t), "2024-02-29T23:59:59Z");
  for (const char* falsch : {"", "2026-12-12T13:29:05", "2026-12-12T13:29:05.123Z", "2026-12-12 13:29:05Z",
                             "2026-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2026-12-12T24:00:00Z",
                             "2026-12-12T13:60:00Z", "2026-12-12T13:29:60Z", "2026-12-12T13:29:05+00:00",
                             "+026-12-12T13:29:05Z", "2026-12-12t13:29:05Z"})
    EXPECT_FALSE(leseIsoSekunden(falsch)) << falsch;
}

// The clock may carry microseconds, so the time read back equals the floored moment, not `t`
// itself.
TEST(Zeit, RoundTripLosesOnlyTheFraction) {
  const Zeitpunkt t = jetzt();
  const auto gelesen = leseIsoSekunden(isoSekunden(t));
  ASSERT_TRUE(gelesen);
  EXPECT_EQ(*gelesen, floor<seconds>(t));
  // The whole range of four-digit years.
  for (const char* text : {"0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "2262-04-12T00:00:00Z"})
    EXPECT_EQ(isoSekunden(*leseIsoSekunden(text)), text);
}

}  // namespace
}  // namespace plattform
