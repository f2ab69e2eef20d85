// How texts for people write numbers and dates: by the conventions of the user's locale when it names a
// language and is installed on this machine, in German otherwise (C, C.UTF-8 and POSIX name no language, and
// the application speaks German). Every date and every number a window, report or hint shows in the user's
// form comes from here; machine text (JSON, program texts, library answers) never does (lib/numtext).
#pragma once

#include <array>
#include <string>

#include "plattform/zeit.h"

namespace plattform {

class Schreibweise {
 public:
  // The user's: numbers by LC_ALL, LC_NUMERIC, LANG, dates by LC_ALL, LC_TIME, LANG (the first one set),
  // read from the environment at each call. Any thread.
  static Schreibweise nutzer();
  // A named locale ("de_DE.UTF-8") for both; German when it names no language or is not installed.
  static Schreibweise aus(const std::string& ort);
  static Schreibweise deutsch();

  // Numbers: the decimal separator, the group separator and the digit groups from the right (as localeconv
  // gives them; empty: no grouping), and the language of the numbers' locale ("de", "en").
  const std::string& komma() const { return komma_; }
  const std::string& trenner() const { return trenner_; }
  const std::string& gruppen() const { return gruppen_; }
  const std::string& zahlSprache() const { return zahlSprache_; }

  // Dates of a moment in the local time zone. glibc knows no long or abbreviated date style: the month's name
  // comes from the locale, the order of day, month and year from its numeric date format.
  std::string langesDatum(Zeitpunkt zeit) const;        // "14. Dezember 2026", "December 14, 2026"
  std::string abgekuerztesDatum(Zeitpunkt zeit) const;  // "14. Dez. 2026", "Dec 14, 2026"
  std::string zifferDatum(Zeitpunkt zeit) const;        // the locale's numeric date: "14.12.2026", "12/14/2026"
  std::string kurzeZeit(Zeitpunkt zeit) const;          // "14:05", or "2:05 PM" where the locale's clock has 12 hours

 private:
  static Schreibweise fuer(const std::string& zahlenOrt, const std::string& zeitOrt);

  std::string komma_ = ",";
  std::string trenner_ = ".";
  std::string gruppen_ = "\3\3";
  std::string zahlSprache_ = "de";

  std::array<std::string, 12> monate_;
  std::array<std::string, 12> kurzeMonate_;
  std::string datumsformat_ = "%d.%m.%Y";
  std::string zeitformat_ = "%H:%M:%S";
  std::string vormittags_, nachmittags_;
};

}  // namespace plattform
