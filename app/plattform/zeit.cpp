/*
 * Converts microsecond times to UTC text and back by calendar arithmetic; only the last function
 * depends on the local time zone. Both writers floor the time to a whole second and share one
 * formatter for the part up to the seconds. The reader checks the fixed shape first, then digits,
 * then ranges, and returns nothing at the first failure.
 */
#include "plattform/zeit.h"

#include <cstdio>

namespace plattform {
namespace {

using namespace std::chrono;

// "YYYY-MM-DDTHH:MM:SS" of the whole second that holds the time.
std::string bisSekunde(sys_seconds sekunden) {
  // Floor, not truncation, keeps the time of day non-negative before 1970: second -1 falls on day
  // -1 with 86399 left, 23:59:59.
  const sys_days tag = floor<days>(sekunden);
  const year_month_day datum(tag);
  const hh_mm_ss<seconds> uhr(sekunden - tag);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(datum.year()),
                static_cast<unsigned>(datum.month()), static_cast<unsigned>(datum.day()),
                static_cast<int>(uhr.hours().count()), static_cast<int>(uhr.minutes().count()),
                static_cast<int>(uhr.seconds().count()));
  return text;
}

// Does no bounds check, so the caller must have checked the length first. On false, `wert` may
// hold the digits read so far.
bool ziffern(std::string_view text, size_t von, size_t anzahl, int& wert) {
  wert = 0;
  for (size_t i = von; i < von + anzahl; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    wert = wert * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

Zeitpunkt jetzt() { return time_point_cast<microseconds>(system_clock::now()); }

std::string isoSekunden(Zeitpunkt zeit) { return bisSekunde(floor<seconds>(zeit)) + "Z"; }

std::string isoMillisekunden(Zeitpunkt zeit) {
  const auto ms = floor<milliseconds>(zeit);
  const auto sekunden = floor<seconds>(ms);
  char bruch[8];
  std::snprintf(bruch, sizeof bruch, ".%03d", static_cast<int>((ms - sekunden).count()));
  return bisSekunde(sekunden) + bruch + "Z";
}

std::optional<Zeitpunkt> leseIsoSekunden(std::string_view text) {
  // 0123456789012345678901234567890
  // 2026-12-12T13:29:05Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  int j, mo, t, h, mi, s;
  if (!ziffern(text, 0, 4, j) || !ziffern(text, 5, 2, mo) || !ziffern(text, 8, 2, t) ||
      !ziffern(text, 11, 2, h) || !ziffern(text, 14, 2, mi) || !ziffern(text, 17, 2, s))
    return std::nullopt;
  const year_month_day datum{year(j), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(t))};
  // Refuses 24:00:00 and a leap second (:60) too, so every accepted text is written back
  // unchanged.
  if (!datum.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return time_point_cast<Zeitpunkt::duration>(sys_days(datum) + hours(h) + minutes(mi) + seconds(s));
}

std::tm lokal(Zeitpunkt zeit) {
  // Whole seconds straight from the microseconds: a detour through the system clock's nanoseconds overflows
  // before 1678 and after 2262.
  const std::time_t t = static_cast<std::time_t>(floor<seconds>(zeit).time_since_epoch().count());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace plattform
