/*
 * Provides the shared progress object, never deleted and so usable during static destruction.
 */
#include "profi/fortschritt.h"

Fortschritt& Fortschritt::shared() {
  static Fortschritt* const einzige = new Fortschritt();
  return *einzige;
}

void Fortschritt::setzeWert(double wert) {
  wert_ = wert;
  wertGeaendert_.emit();
}
