/*
 * Turns a locale's items into finished texts in two steps. First fuer() starts from the German
 * defaults and overwrites the number fields and the date fields separately, each group only if its
 * locale could be opened; nutzer() and aus() differ just in the names they hand to it. After that
 * the date methods work from the copied strings and the local time, so later changes to the locale
 * variables do not touch an existing object. The numeric date format serves twice: zifferDatum()
 * expands it, while the two worded dates take only the order and the day's dot from it.
 */
#include "plattform/schreibweise.h"

#include <glib.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace plattform {
namespace {

// The locale a category follows, as setlocale picks it from the environment.
std::string ortFuer(const char* kategorie) {
  // An empty variable counts as unset: LC_ALL="" with LANG=de_DE.UTF-8 gives de_DE.UTF-8.
  for (const char* name : {"LC_ALL", kategorie, "LANG"}) {
    const char* wert = std::getenv(name);
    if (wert != nullptr && *wert != '\0') return wert;
  }
  return "C";
}

// "C", "C.UTF-8", "POSIX" and an empty name stand for no language at all.
bool nenntSprache(std::string_view ort) {
  // Cuts the character set and the modifier: "C.UTF-8" leaves "C", "de_DE.UTF-8@euro" leaves
  // "de_DE". With neither, npos keeps the whole name.
  const std::string_view kern = ort.substr(0, ort.find_first_of(".@"));
  return !kern.empty() && kern != "C" && kern != "POSIX";
}

// Also cuts at the country, so "de_DE.UTF-8" gives "de" and "sr@latin" gives "sr".
std::string sprache(std::string_view ort) { return std::string(ort.substr(0, ort.find_first_of("_.@"))); }

// A locale for the categories of `maske`, freed with the object; none when the name names no language or
// is not installed.
struct Ort {
  locale_t ort = static_cast<locale_t>(0);
  std::string zeichensatz;

  Ort(const std::string& name, int maske) {
    if (!nenntSprache(name)) return;
    // LC_CTYPE is always asked for as well, because CODESET belongs to it. Without it the new
    // locale would report the C locale's character set, and text() would convert from the wrong
    // one.
    ort = newlocale(maske | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (ort != static_cast<locale_t>(0)) zeichensatz = nl_langinfo_l(CODESET, ort);
  }
  ~Ort() {
    if (ort != static_cast<locale_t>(0)) freelocale(ort);
  }
  // A copy would hold the same locale_t and free it a second time.
  Ort(const Ort&) = delete;
  Ort& operator=(const Ort&) = delete;

  explicit operator bool() const { return ort != static_cast<locale_t>(0); }

  // One item of the locale, as UTF-8 whatever the locale's character set.
  std::string text(nl_item item) const {
    const char* roh = nl_langinfo_l(item, ort);
    if (roh == nullptr) return {};
    if (zeichensatz == "UTF-8") return roh;
    // Returns null when the bytes do not fit the character set; the item is then empty, and g_free
    // accepts the null.
    gchar* utf8 = g_convert(roh, -1, "UTF-8", zeichensatz.c_str(), nullptr, nullptr, nullptr);
    std::string aus = utf8 != nullptr ? utf8 : "";
    g_free(utf8);
    return aus;
  }
};

constexpr std::array<const char*, 12> kMonate = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
constexpr std::array<const char*, 12> kKurzeMonate = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

std::string zweistellig(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The first of day ('d'), month ('m') and year ('y') in a numeric date format, and whether the day carries a
// dot ("%d.%m.%Y").
char erstes(std::string_view f) {
  // Written as i + 1 < size, not i < size - 1, which would wrap around for an empty format.
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] != '%') continue;
    switch (f[i + 1]) {
      case 'd': case 'e': return 'd';
      case 'm': case 'b': case 'B': case 'h': case 'D': return 'm';
      case 'y': case 'Y': case 'F': return 'y';
      // Steps over the character after an unlisted '%', so that in "%%d" the second '%' does not
      // start a conversion of its own.
      default: ++i;
    }
  }
  return 'd';
}

// True for "%d.%m.%Y", false for "%d/%m/%Y": the dot has to follow the day directly.
bool tagMitPunkt(std::string_view f) {
  return f.find("%d.") != std::string_view::npos || f.find("%e.") != std::string_view::npos;
}

}  // namespace

Schreibweise Schreibweise::deutsch() {
  Schreibweise s;
  for (size_t i = 0; i < 12; ++i) {
    s.monate_[i] = kMonate[i];
    s.kurzeMonate_[i] = kKurzeMonate[i];
  }
  return s;
}

Schreibweise Schreibweise::fuer(const std::string& zahlenOrt, const std::string& zeitOrt) {
  Schreibweise s = deutsch();
  // The two names are independent: "POSIX" for numbers with "en_US.UTF-8" for dates keeps the
  // German comma beside English months. text() returns copies, so nothing points into the locale
  // once the block ends and frees it.
  if (const Ort o(zahlenOrt, LC_NUMERIC_MASK); o) {
    s.komma_ = o.text(RADIXCHAR);
    // A number cannot do without a decimal separator, so an empty one becomes a dot; an empty
    // group separator or grouping is kept as it is.
    if (s.komma_.empty()) s.komma_.assign(1, '.');
    s.trenner_ = o.text(THOUSEP);
    s.gruppen_ = o.text(GROUPING);
    s.zahlSprache_ = sprache(zahlenOrt);
  }
  if (const Ort o(zeitOrt, LC_TIME_MASK); o) {
    for (int i = 0; i < 12; ++i) {
      // Counts on MON_1 to MON_12, and ABMON_1 likewise, being consecutive, with January at 0 as
      // in tm_mon.
      s.monate_[static_cast<size_t>(i)] = o.text(static_cast<nl_item>(MON_1 + i));
      s.kurzeMonate_[static_cast<size_t>(i)] = o.text(static_cast<nl_item>(ABMON_1 + i));
    }
    s.datumsformat_ = o.text(D_FMT);
    s.zeitformat_ = o.text(T_FMT);
    s.vormittags_ = o.text(AM_STR);
    s.nachmittags_ = o.text(PM_STR);
  }
  return s;
}

Schreibweise Schreibweise::nutzer() { return fuer(ortFuer("LC_NUMERIC"), ortFuer("LC_TIME")); }

Schreibweise Schreibweise::aus(const std::string& ort) { return fuer(ort, ort); }

std::string Schreibweise::langesDatum(Zeitpunkt zeit) const {
  const std::tm tm = lokal(zeit);
  const std::string& monat = monate_[static_cast<size_t>(tm.tm_mon)];
  const std::string tag = std::to_string(tm.tm_mday), jahr = std::to_string(tm.tm_year + 1900);
  // "%Y-%m-%d" gives "2026 December 14" and "%d/%m/%Y" gives "14 December 2026", without a dot. A
  // format that names no day, month or year counts as day first.
  switch (erstes(datumsformat_)) {
    case 'm': return monat + " " + tag + ", " + jahr;
    case 'y': return jahr + " " + monat + " " + tag;
    default: return tag + (tagMitPunkt(datumsformat_) ? ". " : " ") + monat + " " + jahr;
  }
}

std::string Schreibweise::abgekuerztesDatum(Zeitpunkt zeit) const {
  const std::tm tm = lokal(zeit);
  const size_t m = static_cast<size_t>(tm.tm_mon);
  std::string monat = kurzeMonate_[m];
  // One test decides both dots, the day's and the month's, so "%d/%m/%Y" gives "14 Dec 2026" with
  // neither.
  const bool punkt = tagMitPunkt(datumsformat_);
  // An abbreviated month of a day-dot locale carries its own dot ("Dez."), unless the name is whole ("Mai").
  if (punkt && !monat.empty() && monat.back() != '.' && monat != monate_[m]) monat += '.';
  const std::string tag = std::to_string(tm.tm_mday), jahr = std::to_string(tm.tm_year + 1900);
  switch (erstes(datumsformat_)) {
    case 'm': return monat + " " + tag + ", " + jahr;
    case 'y': return jahr + " " + monat + " " + tag;
    default: return tag + (punkt ? ". " : " ") + monat + " " + jahr;
  }
}

std::string Schreibweise::zifferDatum(Zeitpunkt zeit) const {
  const std::tm tm = lokal(zeit);
  const int jahr = tm.tm_year + 1900;
  std::string aus;
  const std::string_view f = datumsformat_;
  for (size_t i = 0; i < f.size(); ++i) {
    // Separators pass through unchanged, and so does a '%' at the very end, which has no character
    // after it to read.
    if (f[i] != '%' || i + 1 == f.size()) {
      aus += f[i];
      continue;
    }
    char c = f[++i];
    // glibc's flags and widths ("%-d", "%Ey") change nothing here.
    while ((c == '-' || c == '_' || c == '0' || c == 'E' || c == 'O') && i + 1 < f.size()) c = f[++i];
    switch (c) {
      case 'd': aus += zweistellig(tm.tm_mday); break;
      case 'e':
        // Pads to two places with a space as strftime does: the 5th becomes " 5".
        if (tm.tm_mday < 10) aus += ' ';
        aus += std::to_string(tm.tm_mday);
        break;
      case 'm': aus += zweistellig(tm.tm_mon + 1); break;
      case 'y': aus += zweistellig(jahr % 100); break;
      case 'Y': aus += std::to_string(jahr); break;
      case 'C': aus += zweistellig(jahr / 100); break;
      case 'b': case 'h': aus += kurzeMonate_[static_cast<size_t>(tm.tm_mon)]; break;
      case 'B': aus += monate_[static_cast<size_t>(tm.tm_mon)]; break;
      case 'D': aus += zweistellig(tm.tm_mon + 1) + "/" + zweistellig(tm.tm_mday) + "/" + zweistellig(jahr % 100); break;
      case 'F': aus += std::to_string(jahr) + "-" + zweistellig(tm.tm_mon + 1) + "-" + zweistellig(tm.tm_mday); break;
      case '%': aus += '%'; break;
      default: break;  // a weekday or anything else a numeric date does not need
    }
  }
  return aus;
}

// Takes only the choice between 12 and 24 hours from the locale's time format; seconds are left
// out in both forms.
std::string Schreibweise::kurzeZeit(Zeitpunkt zeit) const {
  const std::tm tm = lokal(zeit);
  const std::string_view f = zeitformat_;
  const bool zwoelf = f.find("%r") != std::string_view::npos || f.find("%I") != std::string_view::npos ||
                      f.find("%l") != std::string_view::npos;
  const std::string& marke = tm.tm_hour < 12 ? vormittags_ : nachmittags_;
  // Without a mark 2:05 could be night or afternoon, so a locale that has none gets the 24-hour
  // form.
  if (zwoelf && !marke.empty()) {
    // Hours 0 and 12 both leave 0 and are shown as 12; 14 becomes 2.
    const int stunde = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    return std::to_string(stunde) + ":" + zweistellig(tm.tm_min) + " " + marke;
  }
  return zweistellig(tm.tm_hour) + ":" + zweistellig(tm.tm_min);
}

}  // namespace plattform
