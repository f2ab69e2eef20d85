// The parameter set of one NV centre with its nitrogen-14 nucleus, and the ensemble settings.
// Plain values with the engine's defaults; `setze` writes only the Aufbau it is given and is thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace zuzazid {

// Units: MHz, µs, 1/µs, G, MHz/G, radians.
struct Werte {
  double D_gs = 2870;
  double D_es = 1420;
  double ge = 2.8025;
  double gn = 3.077e-4;
  double Q = -4.94588;
  double A_par_gs = -2.16519;
  double A_perp_gs = -2.635;
  double A_par_es = -40;
  double A_perp_es = -23;
  double T1e_gs = 1e4;
  double T2e_gs = 100;
  double T1n_gs = 1e7;
  double T2n_gs = 10;
  double T1e_es = 1e3;
  double T2e_es = 0.01;
  double T1n_es = 1e5;
  double T2n_es = 1e3;
  // Transition rates in the order of the RATEN command.
  double k_r = 67.4;     // optical decay of each excited level
  double eps = 0;        // share of spin-flipping optical transitions
  double k_isc0 = 9.9;   // intersystem crossing from excited ms 0
  double k_isc1 = 91.6;  // intersystem crossing from excited ms +-1
  double k_s0 = 4.83;    // singlet decay to ground ms 0
  double k_s1 = 1.055;   // singlet decay to each of ground ms +1 and -1
  int32_t anregung = 0;  // 0 "ms", 1 "kollektiv", 2 "produkt"
  double feld_G = 0;
  double winkel = 0;     // polar angle of the field against the NV axis
  double azimut = 0;     // azimuth of the field
  double pumpe = 5.0;    // optical pumping rate while the laser is on
  bool verluste_labor = true;   // relaxation jumps in the lab model
  bool verluste_dunkel = true;  // ground relaxation during pulses
  bool ideal = false;           // each drive addresses one transition only
  bool exakt = false;           // exact per-level energy corrections
};

// Parameters plus the ensemble used for pulses (set by MITTEL).
struct Aufbau {
  Werte werte;
  double t2stern = 0;        // dephasing time in µs; 0 = no detuning spread
  double feldstreuung = 0;   // relative spread of the microwave drive; 0 = none
  int32_t anzahl_proben = 41;
};

// Sets one named value: the 17 names D_gs ... T2n_es, "pumpe", "feld_G", "winkel_grad" and
// "azimut_grad" (degrees, stored in radians). Fails with "unbekannter Wert: " + name.
void setze(Aufbau& aufbau, const std::string& name, double wert);

}  // namespace zuzazid
