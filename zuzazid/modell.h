// The level model of the centre: Hamiltonians in MHz, Lindblad jumps and the map of kept
// density-matrix blocks. Pure functions of their arguments; safe from any thread.
#pragma once

#include <vector>

#include "zuzazid/klein.h"
#include "zuzazid/werte.h"

namespace zuzazid {

// Level counts and positions of the lab state (171 kept elements: ground 9x9 at 0-80, excited 9x9
// at 81-161, singlet 3x3 at 162-170, each row-major; level 3*ms + mI, 9 + 3*ms + mI, 18 + mI).
constexpr int kLevel = 21;
constexpr int kLabor = 171;
constexpr int kGrund = 81;
// Position of the population of level L (0..20) in a lab state.
constexpr int besetzung_pos(int L) { return L <= 8 ? 10 * L : (L <= 17 ? 10 * L - 9 : 4 * L + 90); }

// One Lindblad jump: rate in 1/µs and the non-zero entries of its operator, row-major.
struct Sprung {
  struct Eintrag {
    int32_t zeile;
    int32_t spalte;
    cplx wert;
  };
  double rate = 0;
  std::vector<Eintrag> eintraege;
};

// Appends a jump with the non-zero entries of K, only when rate > 0.
void sprung_dazu(std::vector<Sprung>& liste, double rate, const Klein& K);

// 9x9 triplet Hamiltonian with the nucleus; field B at polar angle theta and azimuth phi.
// With `saekular` the transverse terms are left out and the matrix is diagonal.
Klein h_triplett(double D, double A_par, double A_perp, const Werte& werte, double B, double theta,
                 double phi, bool saekular);
// 21x21 block-diagonal lab Hamiltonian (ground, excited, singlet).
Klein h_labor(const Werte& werte, double B, double theta, double phi);
// 9x9 ground Hamiltonian in the frame rotating with the microwave and radio-frequency drives.
Klein h_rot_grund(const Werte& werte, double B, double f_mw, double rabi_mw, double phase_mw,
                  double f_rf, double rabi_rf, double phase_rf, bool ideal);

// Jumps of the lab model on 21 levels: pumping at `pump`, emission, intersystem crossing, singlet
// decay, and with `verluste` the T1/T2 relaxation.
std::vector<Sprung> spruenge(const Werte& werte, double pump, bool verluste);
// Relaxation jumps of the ground manifold alone (9 levels).
std::vector<Sprung> grund_spruenge(const Werte& werte);

// 21x21 map from a density-matrix element to its kept position, -1 between blocks.
const std::vector<int>& block_karte();

}  // namespace zuzazid
