/*
 * Turns a moment into local hours and minutes. The locale's time format only decides between the
 * 24-hour and 12-hour clock, and its AM/PM text is copied before the locale is freed.
 */
#include "plattform/kurze_zeit.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <ctime>
#include <string_view>

namespace plattform {

std::string kurzeZeit(Zeitpunkt zeit, const char* ort) {
  const std::tm tm = lokal(zeit);
  bool zwoelf = false;
  std::string am;
  if (locale_t o = newlocale(LC_TIME_MASK, ort, static_cast<locale_t>(0)); o != static_cast<locale_t>(0)) {
    const std::string_view format = nl_langinfo_l(T_FMT, o);
    zwoelf = format.find("%r") != std::string_view::npos || format.find("%I") != std::string_view::npos ||
             format.find("%l") != std::string_view::npos;
    am = nl_langinfo_l(tm.tm_hour < 12 ? AM_STR : PM_STR, o);
    freelocale(o);
  }
  char buf[24];
  // A 12-hour format without AM/PM text is written with 24 hours, as "2:05" alone would be
  // ambiguous.
  if (zwoelf && !am.empty()) {
    const int stunde = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    std::snprintf(buf, sizeof buf, "%d:%02d", stunde, tm.tm_min);
    return std::string(buf) + " " + am;
  }
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

}  // namespace plattform
