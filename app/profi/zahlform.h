// How the user writes numbers: decimal separator, group separator and digit grouping, as
// plattform::Schreibweise finds them (the user's LC_NUMERIC locale, German where it names no language).
// `nutzer()` reads the environment once (thread-safe) and never changes; texts for people use it, machine
// text never does (that is `ProgrammLeser::zahl`).
#pragma once

#include <string>

struct Zahlform {
  std::string komma = ".";  // decimal separator
  std::string trenner;      // group separator (may be several bytes, e.g. a narrow no-break space)
  std::string gruppen;      // digit groups from the right, as in localeconv(); empty: no grouping

  // The conventions of the user's locale (LC_ALL, LC_NUMERIC, LANG).
  static const Zahlform& nutzer();
  // The conventions of the named locale; German when it names no language or is not installed.
  static Zahlform aus(const char* locale_name);

  // A whole number with grouping, e.g. 2048 → "2.048" in German.
  std::string ganz(long long wert) const;
  // A decimal number with at most `stellen` fraction digits (trailing zeros dropped, halves to even on
  // the exact binary value) and grouping; "?" when the value is not finite.
  std::string dezimal(double wert, int stellen) const;
};

// A whole number as plain digits, without grouping: for machine text and numbers inside sentences.
std::string ganzeZahlText(long long wert);
