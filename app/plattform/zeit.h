// Dates as ISO 8601 text in UTC: "2026-12-12T13:29:05Z" (whole seconds, the form of stored records) and
// "2026-12-12T13:29:05.123Z" (milliseconds). Writing cuts the finer part off; reading takes exactly the
// whole-second form, years 0000 to 9999. Times are kept in microseconds, which spans every such year (the
// clock's nanoseconds end in 2262).
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plattform {

using Zeitpunkt = std::chrono::sys_time<std::chrono::microseconds>;

Zeitpunkt jetzt();

std::string isoSekunden(Zeitpunkt zeit);
std::string isoMillisekunden(Zeitpunkt zeit);

// The same for any other resolution of the system clock (system_clock::now() among them).
template <typename Dauer>
std::string isoSekunden(std::chrono::sys_time<Dauer> zeit) {
  return isoSekunden(std::chrono::floor<Zeitpunkt::duration>(zeit));
}
template <typename Dauer>
std::string isoMillisekunden(std::chrono::sys_time<Dauer> zeit) {
  return isoMillisekunden(std::chrono::floor<Zeitpunkt::duration>(zeit));
}
std::optional<Zeitpunkt> leseIsoSekunden(std::string_view text);

// The local calendar time of a moment, from its whole seconds (any year the type holds).
std::tm lokal(Zeitpunkt zeit);

}  // namespace plattform
