/*
 * Overwrites selected settings of a fresh Werte; the angle comes from the caller in radians and is
 * stored unconverted, while r.fehlwinkel_grad is not read.
 */
#include "zuzazid/steinaufbau/labor_aufbau.h"

namespace zuzazid {

Aufbau labor_aufbau(const Rechenwerte& r, double winkel_rad) {
  Aufbau a;
  a.werte = Werte{};
  a.werte.feld_G = r.feld_G;
  a.werte.winkel = winkel_rad;
  a.werte.azimut = 0;
  a.werte.pumpe = r.anregungsrate_je_us;
  a.werte.verluste_labor = true;
  a.werte.verluste_dunkel = true;
  a.werte.ideal = false;
  a.werte.exakt = false;
  a.t2stern = 0;
  a.feldstreuung = 0;
  a.anzahl_proben = 41;
  return a;
}

}  // namespace zuzazid
