/*
 * Writes integers and doubles as text for people, with the decimal mark, separator and digit
 * groups of a locale. Both formatters first make plain digits, take a leading minus off, pass the
 * integer digits through the one grouping helper and put the sign back in front, so the helper
 * never sees a sign. The user's form is built on first use and then shared; a form for a named
 * locale is built anew on each call.
 */
#include "profi/zahlform.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "numtext/numtext.h"
#include "plattform/schreibweise.h"

namespace {

// Inserts the group separator into a run of digits, groups counted from the right.
std::string gruppiere(std::string_view ziffern, const Zahlform& f) {
  if (f.gruppen.empty() || f.trenner.empty()) return std::string(ziffern);
  std::vector<std::string_view> stuecke;  // from the right
  size_t g = 0;
  int breite = 0;
  while (true) {
    // Once the listed sizes run out, `breite` keeps the last one, which so repeats: with the
    // single size 3, 1234567 yields 567, then 234, and leaves 1.
    if (g < f.gruppen.size()) breite = static_cast<unsigned char>(f.gruppen[g++]);
    // A width that would use up the remaining digits ends the loop, so no separator can stand in
    // front: 999 with width 3 stays whole. CHAR_MAX is localeconv's mark for no further grouping.
    if (breite <= 0 || breite == CHAR_MAX || static_cast<size_t>(breite) >= ziffern.size()) break;
    stuecke.push_back(ziffern.substr(ziffern.size() - breite));
    ziffern.remove_suffix(breite);
  }
  // What is left is the leading group; the pieces were cut from the right and are therefore
  // appended in reverse.
  std::string aus(ziffern);
  for (auto it = stuecke.rbegin(); it != stuecke.rend(); ++it) {
    aus += f.trenner;
    aus += *it;
  }
  return aus;
}

Zahlform vonSchreibweise(const plattform::Schreibweise& s) { return Zahlform{s.komma(), s.trenner(), s.gruppen()}; }

}  // namespace

const Zahlform& Zahlform::nutzer() {
  static const Zahlform f = vonSchreibweise(plattform::Schreibweise::nutzer());
  return f;
}

Zahlform Zahlform::aus(const char* locale_name) { return vonSchreibweise(plattform::Schreibweise::aus(locale_name)); }

std::string ganzeZahlText(long long wert) {
  // The longest value, LLONG_MIN, takes 20 characters, so the conversion always fits. to_chars
  // writes no terminating zero, hence the string is made from the two pointers.
  char buf[24];
  const auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, wert);
  return std::string(buf, ende);
}

std::string Zahlform::ganz(long long wert) const {
  const std::string text = ganzeZahlText(wert);
  // The sign is cut from the text instead of negating the number, which would overflow for
  // LLONG_MIN.
  const bool minus = text[0] == '-';
  std::string aus(minus ? "-" : "");
  aus += gruppiere(std::string_view(text).substr(minus ? 1 : 0), *this);
  return aus;
}

std::string Zahlform::dezimal(double wert, int stellen) const {
  if (!std::isfinite(wert)) return "?";
  const std::string fest = ph::fixed(wert, stellen);
  std::string_view text(fest);
  bool minus = false;
  if (!text.empty() && text[0] == '-') {
    minus = true;
    text.remove_prefix(1);
  }
  std::string_view ganzteil = text, bruch;
  // With one digit, 5729.58 arrives as 5729.6 and is split into 5729 and 6; 90.0 loses its zero,
  // leaves `bruch` empty and so gets no decimal mark below.
  if (const size_t punkt = text.find('.'); punkt != std::string_view::npos) {
    ganzteil = text.substr(0, punkt);
    bruch = text.substr(punkt + 1);
    while (!bruch.empty() && bruch.back() == '0') bruch.remove_suffix(1);
  }
  // A value that rounds to zero is written without a sign.
  if (minus && ganzteil.find_first_not_of('0') == std::string_view::npos && bruch.empty()) minus = false;
  std::string aus = minus ? "-" : "";
  aus += gruppiere(ganzteil, *this);
  if (!bruch.empty()) {
    aus += komma;
    aus += bruch;
  }
  return aus;
}
