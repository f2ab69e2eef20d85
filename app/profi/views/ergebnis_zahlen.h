// Number texts of the results pane. The printf-style forms always write a decimal point, whatever the
// process locale; percentages follow the user's locale (separator, grouping and where the sign goes).
// Pure functions; any thread.
#pragma once

#include <string>

#include "profi/zahlform.h"

namespace profi::ansicht {

// A duration in seconds for people: "%.2f s" from one second on, else "%.2f ms" of the milliseconds (also
// for a value that is not a number).
std::string zeit(double sekunden);

// "%.<stellen>f", "%+.<stellen>f" and "%.<stellen>e" with a decimal point in every locale.
std::string festKomma(double wert, int stellen);
std::string mitVorzeichen(double wert, int stellen);
std::string exponent(double wert, int stellen);

// How the user's locale writes a percentage: its number conventions and the text before and after the
// digits ("50,00 %" with a no-break space in German, "50.00%" in English).
struct Prozentform {
  Zahlform zahl;
  std::string vorne;
  std::string hinten = "%";

  // The form of the user's locale (LC_ALL, LC_NUMERIC, LANG; German where it names no language), read once.
  static const Prozentform& nutzer();
  // The form of the named locale ("de_DE.UTF-8"); its number conventions those of Zahlform::aus.
  static Prozentform aus(const char* locale_name);
  // Only the sign's place for a language ("de", or a locale name such as "de_DE.UTF-8"), the number
  // conventions given.
  static Prozentform fuer(const std::string& locale_name, Zahlform zahl);

  // A share (0.5 is fifty percent) with exactly `stellen` fraction digits and the locale's grouping;
  // "?" when it is not finite.
  std::string text(double anteil, int stellen) const;
};

}  // namespace profi::ansicht
