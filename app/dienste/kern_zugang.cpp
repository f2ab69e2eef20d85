/*
 * Fills the table in two ways: once from Kern's own functions, once from a given gateway.
 */
#include "dienste/kern_zugang.h"

const KernZugang& KernZugang::echt() {
  static const KernZugang zugang{
      [](std::string_view programm) { return Kern::rechnen(programm); },
      [] { Kern::abbrechen(); },
      [] { return Kern::faehigkeiten(); },
      [] { return Kern::version(); },
      [] { return Kern::threads(); },
  };
  return zugang;
}

KernZugang KernZugang::ueber(Kern::Tor& tor) {
  // The lambdas hold a reference, so copies of the table all reach the same gateway.
  return KernZugang{
      [&tor](std::string_view programm) { return tor.rechnen(programm); },
      [&tor] { tor.abbrechen(); },
      [&tor] { return tor.faehigkeiten(); },
      [&tor] { return tor.version(); },
      [&tor] { return tor.threads(); },
  };
}
