// Derived quantities of the centre: emission functional, the five state figures, exact ground
// energies, level corrections, line positions, radio-frequency gain, cross-relaxation fields.
// Pure functions; safe from any thread.
#pragma once

#include <array>
#include <vector>

#include "zuzazid/mat.h"
#include "zuzazid/werte.h"

namespace zuzazid {

struct Kennzahlen {
  double kernspin_in_ms0 = 0;
  double anteil_mI_plus1_in_ms0 = 0;
  double kernspin_gesamt = 0;
  double elektron_in_ms0 = 0;
  double leuchten = 0;
};

struct Eigen9 {
  std::array<double, 9> eigenwerte{};  // MHz, in the eigensolver's order
  std::array<double, 81> vektoren{};   // row-major; [i][k] = component i of eigenvector k
  std::array<int, 9> dominant{};       // per basis state, the eigenvector largest on it
};

struct Quer {
  std::vector<double> P1;
  std::vector<double> NV109;
};

struct Linien {
  std::array<double, 3> linien{};
  std::array<double, 3> elektronlinie{};
  std::array<double, 3> kernlinie{};
};

// Emission functional: k_r (1 + 2 eps) on the 9 excited populations, zero elsewhere (171 values).
Vektor strahlung(const Werte& werte);
// The five figures of a 171-element lab state (ratios are not guarded: an empty ms 0 gives NaN).
Kennzahlen kennzahlen(const Vektor& x, const Werte& werte);
// Exact ground eigen-system for a field B along the axis. Fails with "Matrix ist nicht reell".
Eigen9 eigen_grund(const Werte& werte, double B);
// Secular diagonal energies of the ground levels for a field B along the axis (MHz).
std::array<double, 9> saekular_diag(const Werte& werte, double B);
// Per-level corrections (MHz): exact minus secular energy with `exakt`, else zeros.
std::vector<double> korrektur(const Aufbau& aufbau);
// Line positions at werte.feld_G.
Linien linien(const Aufbau& aufbau);
// Enhancement of the RF drive of mI +1 <-> 0 within electron level m (0, 1, 2 = ms +1, 0, -1).
double rf_verstaerkung(const Werte& werte, double B, int m);
// Fields (G) between 1 and `oben` where a transition meets a P1 or a 109.47-degree tilted NV line.
// Refuses a step that is not positive and more than kQuerSchritteMax field steps.
constexpr double kQuerSchritteMax = 1e7;
Quer querrelaxation(const Werte& werte, double oben, double schritt);

}  // namespace zuzazid
