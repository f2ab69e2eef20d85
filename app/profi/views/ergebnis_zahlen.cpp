/*
 * Turns numbers into the pane's texts by two routes. Durations, signed values and exponents go
 * straight through the numtext functions and keep a decimal point. Percentages start from the same
 * fixed-point text, which Prozentform then takes apart and rebuilds with the locale's grouping,
 * separator and percent sign.
 */
#include "profi/views/ergebnis_zahlen.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "numtext/numtext.h"
#include "plattform/schreibweise.h"

namespace profi::ansicht {

namespace {

// Languages whose percentages stand apart from the number, and by which blank. Everything else writes
// the sign right after the digits, as English does.
struct Abgesetzt {
  std::string_view sprache;
  std::string_view luecke;
};
// Languages are compared as whole codes; one that is missing here keeps the default "%" without a
// gap.
constexpr Abgesetzt kAbgesetzt[] = {
    {"de", "\u00a0"}, {"fr", "\u202f"}, {"es", "\u00a0"}, {"sv", "\u00a0"}, {"nb", "\u00a0"},
    {"nn", "\u00a0"}, {"no", "\u00a0"}, {"da", "\u00a0"}, {"fi", "\u00a0"}, {"cs", "\u00a0"},
    {"sk", "\u00a0"}, {"ru", "\u00a0"}, {"uk", "\u00a0"}, {"pl", "\u00a0"}, {"lb", "\u00a0"},
};

}  // namespace

std::string zeit(double sekunden) {
  // The unit is chosen before rounding, so 0.9999999 gives "1000.00 ms". NaN fails the comparison
  // and also ends up in milliseconds.
  if (sekunden >= 1) return festKomma(sekunden, 2) + " s";
  return festKomma(sekunden * 1000, 2) + " ms";
}

std::string festKomma(double wert, int stellen) { return ph::fixed(wert, stellen); }

std::string mitVorzeichen(double wert, int stellen) {
  std::string text = festKomma(wert, stellen);
  if (text.empty() || (text[0] != '-' && text[0] != '?')) text.insert(text.begin(), '+');
  return text;
}

std::string exponent(double wert, int stellen) {
  return ph::scientific(wert, stellen);
}

const Prozentform& Prozentform::nutzer() {
  static const Prozentform f = fuer(plattform::Schreibweise::nutzer().zahlSprache(), Zahlform::nutzer());
  return f;
}

Prozentform Prozentform::aus(const char* locale_name) {
  return fuer(plattform::Schreibweise::aus(locale_name).zahlSprache(), Zahlform::aus(locale_name));
}

Prozentform Prozentform::fuer(const std::string& locale_name, Zahlform zahl) {
  Prozentform f;
  f.zahl = std::move(zahl);
  // Cuts the name down to its language: "de_AT.UTF-8" becomes "de". Without any separator the
  // whole name is used.
  const std::string_view sprache = std::string_view(locale_name).substr(0, locale_name.find_first_of("_.@"));
  for (const Abgesetzt& a : kAbgesetzt) {
    if (a.sprache == sprache) f.hinten = std::string(a.luecke) + "%";
  }
  return f;
}

std::string Prozentform::text(double anteil, int stellen) const {
  if (!std::isfinite(anteil)) return "?";
  std::string ziffern = festKomma(anteil * 100, stellen);
  bool minus = !ziffern.empty() && ziffern[0] == '-';
  if (minus) ziffern.erase(0, 1);
  const size_t punkt = ziffern.find('.');
  const std::string ganzteil = ziffern.substr(0, punkt);
  long long ganz = 0;
  std::from_chars(ganzteil.data(), ganzteil.data() + ganzteil.size(), ganz);
  // A negative share that rounds to zero loses its sign: -0.00001 with two digits is written as
  // 0.00, not -0.00.
  if (minus && ziffern.find_first_not_of("0.") == std::string::npos) minus = false;
  std::string aus = vorne;
  if (minus) aus += '-';
  aus += zahl.ganz(ganz);
  // With zero fraction digits there is no point in the text, so no separator is written either.
  if (punkt != std::string::npos) aus += zahl.komma + ziffern.substr(punkt + 1);
  return aus + hinten;
}

}  // namespace profi::ansicht
