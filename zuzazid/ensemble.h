// Ensemble samples (detuning, drive factor, weight) and the per-sample pulse propagators on the
// 81 ground elements. Pure functions; puls_propagatoren runs its samples on plain threads.
#pragma once

#include <tuple>
#include <vector>

#include "zuzazid/mat.h"
#include "zuzazid/werte.h"

namespace zuzazid {

struct Probe {
  double verstimmung = 0;  // MHz, added to ms +1 and subtracted from ms -1 levels
  double faktor = 1;       // factor on the microwave Rabi frequency
  double gewicht = 1;      // weights of all samples sum to 1
};

// One pulse, in the order of the PULS command and of the cache key.
struct Puls {
  double dauer = 0;  // µs
  double f_mw = 0;
  double rabi_mw = 0;
  double phase_mw = 0;
  double f_rf = 0;
  double rabi_rf = 0;
  double phase_rf = 0;

  auto schluessel() const { return std::tie(dauer, f_mw, rabi_mw, phase_mw, f_rf, rabi_rf, phase_rf); }
  bool operator<(const Puls& o) const { return schluessel() < o.schluessel(); }
};

// Detunings at the Lorentz quantiles (outer) times the 7 Gauss-Hermite drive factors (inner).
std::vector<Probe> proben(const Aufbau& aufbau);

// One 81 x 81 propagator expm(dauer * L_k) per sample, in sample order; independent of `threads`.
std::vector<Mat> puls_propagatoren(const Aufbau& aufbau, const std::vector<Probe>& proben_liste,
                                   const std::vector<double>& korrektur, const Puls& puls, int threads);

}  // namespace zuzazid
