// The Lindblad superoperator on the kept elements of a density matrix, and the lab model's
// Liouvillian and steady state. Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <vector>

#include "zuzazid/mat.h"
#include "zuzazid/modell.h"
#include "zuzazid/werte.h"

namespace zuzazid {

// Superoperator of d(rho)/dt = -i 2pi [H, rho] + sum rate (J rho J^+ - {J^+ J, rho}/2) on the m kept
// elements of an n-level density matrix; karte (n*n) gives each element's position or -1.
// Fails with "Kopplung aus dem Blockraum heraus" when a kept element is fed from a dropped one.
Mat liouville(const Klein* H, const std::vector<Sprung>& sprung_liste, int n, const std::vector<int>& karte, int m);

// expm(L) for a superoperator on all n*n elements of an n-level density matrix (element (a, b) at n a + b)
// that maps Hermitian matrices to Hermitian ones, as every Lindblad generator does. It is computed on the
// real coordinates of Hermitian matrices (Re and Im of the upper triangle), a quarter of the work of expm;
// the result acts on any element vector as expm(L) does. Another generator takes expm itself. Fails as expm.
Mat expm_hermitesch(const Mat& L, int n);

// 171 x 171 Liouvillian of one centre, laser on (pumping at werte.pumpe) or off.
Mat l_labor(const Aufbau& aufbau, bool laser);

// Steady state (171 values, populations summing to 1) of a lab Liouvillian.
// Fails with "Gleichungssystem ist singulaer".
Vektor stationaer(const Mat& L);

// Identity map of the 9 ground levels: element (a, b) at 9a + b.
const std::vector<int>& grund_karte();

}  // namespace zuzazid
