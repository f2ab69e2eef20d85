#include "tempo/tempo_datum.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <string_view>

#include "plattform/kurze_zeit.h"

namespace tempo_datum {
namespace {

// The locale for LC_TIME, or the C locale when it does not exist; freed by the destructor.
struct Ort {
  locale_t ort;
  explicit Ort(const char* name) : ort(newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0))) {
    if (ort == static_cast<locale_t>(0)) ort = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }
  ~Ort() {
    if (ort != static_cast<locale_t>(0)) freelocale(ort);
  }
  Ort(const Ort&) = delete;
  Ort& operator=(const Ort&) = delete;
};

std::string formatiert(const char* format, const std::tm& tm, locale_t ort) {
  char buf[128];
  const size_t n = strftime_l(buf, sizeof buf, format, &tm, ort);
  return std::string(buf, n);
}

// The order of the numeric date: day first ("%d.%m.%Y", "%d/%m/%y"), month first ("%m/%d/%y") or year
// first ("%Y-%m-%d"); whether days carry a dot ("13.").
struct Reihenfolge {
  char erstes = 'd';
  bool punkt = false;
};

Reihenfolge reihenfolge(locale_t ort) {
  const std::string_view f = nl_langinfo_l(D_FMT, ort);
  Reihenfolge r;
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] != '%') continue;
    const char c = f[i + 1];
    if (c == 'd' || c == 'e') { r.erstes = 'd'; break; }
    if (c == 'm' || c == 'b') { r.erstes = 'm'; break; }
    if (c == 'y' || c == 'Y') { r.erstes = 'y'; break; }
    if (c == 'D') { r.erstes = 'm'; break; }  // %m/%d/%y
    if (c == 'F') { r.erstes = 'y'; break; }
  }
  r.punkt = f.find("%d.") != std::string_view::npos || f.find("%e.") != std::string_view::npos;
  return r;
}

std::string datum(plattform::Zeitpunkt zeit, const char* name, bool kurz) {
  const Ort o(name);
  const std::tm tm = plattform::lokal(zeit);
  const Reihenfolge r = reihenfolge(o.ort);
  std::string monat = formatiert(kurz ? "%b" : "%B", tm, o.ort);
  // An abbreviated month of a day-dot locale carries its own dot ("Dez."), unless the name is whole.
  if (kurz && r.punkt && !monat.empty() && monat.back() != '.' && monat != formatiert("%B", tm, o.ort)) monat += '.';
  const std::string tag = std::to_string(tm.tm_mday);
  const std::string jahr = std::to_string(tm.tm_year + 1900);
  switch (r.erstes) {
    case 'm':
      return monat + " " + tag + ", " + jahr;
    case 'y':
      return jahr + " " + monat + " " + tag;
    default:
      return tag + (r.punkt ? ". " : " ") + monat + " " + jahr;
  }
}

}  // namespace

std::string lang(plattform::Zeitpunkt zeit, const char* ort) { return datum(zeit, ort, false); }
std::string abgekuerzt(plattform::Zeitpunkt zeit, const char* ort) { return datum(zeit, ort, true); }

std::string kurzeZeit(plattform::Zeitpunkt zeit, const char* ort) { return plattform::kurzeZeit(zeit, ort); }

std::string lang(plattform::Zeitpunkt zeit) { return lang(zeit, ""); }
std::string abgekuerzt(plattform::Zeitpunkt zeit) { return abgekuerzt(zeit, ""); }
std::string kurzeZeit(plattform::Zeitpunkt zeit) { return kurzeZeit(zeit, ""); }

}  // namespace tempo_datum
