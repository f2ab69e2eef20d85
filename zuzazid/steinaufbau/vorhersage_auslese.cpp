#include "zuzazid/steinaufbau/vorhersage_auslese.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "zuzazid/groessen.h"
#include "zuzazid/liouville.h"
#include "zuzazid/mat.h"
#include "zuzazid/steinaufbau/labor_aufbau.h"

namespace zuzazid {

namespace {

constexpr int kPunkte = 601;
// Polar angle of the three other crystal orientations against the field (109.47 degrees).
constexpr double kAndereAusrichtung = 1.9106332362490186;

// Photons emitted by one centre between 0 and i·dt, for i < kPunkte (trapezoid rule on the rate).
std::vector<double> photonen(Vektor rho, const Mat& schritt, const Vektor& strahl, double dt) {
  std::vector<double> kurve(kPunkte, 0.0);
  double rate_vorher = 0;
  for (int i = 0; i < kPunkte; ++i) {
    const double rate = punkt(strahl, rho).real();
    if (i > 0) kurve[i] = kurve[i - 1] + (rate + rate_vorher) / 2 * dt;
    rate_vorher = rate;
    rho = mal(schritt, rho);
  }
  return kurve;
}

Vektor reiner_zustand(int index) {
  Vektor rho(kLabor, cplx(0, 0));
  rho[index] = 1;
  return rho;
}

// Laser time until the nuclear share of mI = +1 within ms = 0 is back within 0.05 of its steady
// value, starting from half of the polarisation lost; -1 when 20 ms are not enough.
double kernspin_zurueck(const Mat& la, double gleichgewicht) {
  const Mat fuenf = expm(mal(la, 5.0));
  Vektor rho(kLabor, cplx(0, 0));
  rho[30] = 0.5;
  rho[40] = 0.5;
  for (int j = 1; j <= 4000; ++j) {
    rho = mal(fuenf, rho);
    if (j % 4 != 0) continue;
    const double s = rho[30].real() / (rho[30].real() + rho[40].real() + rho[50].real());
    if (1 - s < 1 - gleichgewicht + 0.05) return 5.0 * j;
  }
  return -1;
}

}  // namespace

Auslese auslese(const Rechenwerte& r) {
  const double gamma = r.anregungsrate_je_us;
  if (!(gamma > 0)) throw std::runtime_error("Auslese: die Anregungsrate muss größer als 0 sein");
  const Aufbau a = labor_aufbau(r, r.fehlwinkel_grad * kPi / 180);
  const Aufbau b = labor_aufbau(r, kAndereAusrichtung);
  const double dt = std::min(12 / gamma, 60.0) / 600;
  const Vektor strahl = strahlung(a.werte);

  const Mat la = l_labor(a, true);
  const Mat lb = l_labor(b, true);
  const Mat schritt_a = expm(mal(la, dt));
  const std::vector<double> hell = photonen(reiner_zustand(30), schritt_a, strahl, dt);
  const std::vector<double> dunkel = photonen(reiner_zustand(60), schritt_a, strahl, dt);
  const Vektor rho_andere = mal(expm(mal(l_labor(b, false), 10.0)), stationaer(lb));
  const std::vector<double> andere = photonen(rho_andere, expm(mal(lb, dt)), strahl, dt);

  const double g = 1 / r.anteil_ausrichtung - 1;
  int h = 0;
  double bestes = -1;
  for (int i = 0; i < kPunkte; ++i) {
    const double u = hell[i] + g * andere[i];
    const double q = u > 0 ? (hell[i] - dunkel[i]) / std::sqrt(u) : 0;
    if (q > bestes) {
      bestes = q;
      h = i;
    }
  }
  // A window of length zero has no photons and no current: every ratio below would divide by zero.
  if (h == 0) throw std::runtime_error("Auslese: kein Auslesefenster zeigt einen Unterschied zwischen hell und dunkel");

  Auslese e;
  const double t = dt * h;
  const double v = hell[h] + g * andere[h];
  e.fenster_us = t;
  e.photonen_je_fehlstelle_hell = hell[h];
  e.kontrast_eine_ausrichtung = (hell[h] - dunkel[h]) / hell[h];
  e.kontrast_am_detektor = (hell[h] - dunkel[h]) / v;
  e.anteil_andere_ausrichtungen = g * andere[h] / v;
  const double n = r.quantenausbeute * (r.sammelanteil * (r.anteil_ausrichtung * r.fehlstellen_im_licht * v));
  e.photonen_am_detektor_je_schuss = n;
  e.schrotrauschen_relativ = 1 / std::sqrt(n);
  const double strom = n * 1.602e-19 / (t * 1e-6);
  e.strom_uA = strom * 1e6;

  const double gleichgewicht = kennzahlen(stationaer(la), a.werte).anteil_mI_plus1_in_ms0;
  e.kernspin_zurueck_us = kernspin_zurueck(la, gleichgewicht);

  e.elektronikrauschen_relativ = std::sqrt(1 / (2 * t * 1e-6)) * r.stromrauschen_A_je_wurzelHz / strom;
  e.rauschen_je_schusspaar =
      std::sqrt(2.0) * std::sqrt(e.elektronikrauschen_relativ * e.elektronikrauschen_relativ +
                                 e.schrotrauschen_relativ * e.schrotrauschen_relativ +
                                 r.laserrauschen * r.laserrauschen);
  const double aufloesung = e.rauschen_je_schusspaar / (e.kontrast_am_detektor * 0.01);
  e.schusspaare_fuer_1_prozent = aufloesung * aufloesung;
  return e;
}

}  // namespace zuzazid
