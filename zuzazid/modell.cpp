/*
 * Turns the parameter set into the two ingredients of a Lindblad equation: Hamiltonians as small
 * dense matrices, and jump operators as rates with their nonzero entries. Everything is a
 * Kronecker product with the electronic level first and the nuclear one second, each spin ordered
 * +1, 0, -1. The lab space thus has ground levels 0 to 8, excited levels 9 to 17 and singlet
 * levels 18 to 20; the pulse model uses the ground levels alone. Hamiltonians never connect the
 * three groups, only jumps do, and the element map relies on that.
 */
#include "zuzazid/modell.h"

#include <cmath>

namespace zuzazid {

namespace {

// |i><j| in a space of n levels.
Klein ket_bra(int n, int i, int j) {
  Klein K(n);
  K(i, j) = 1.0;
  return K;
}

// Nuclear channels of the optical jumps: the three mI projectors for "produkt", else the identity.
std::vector<Klein> kanaele(int32_t anregung) {
  // The projectors sum to the identity, so population rates are the same either way. As separate
  // jumps, however, they destroy coherences between nuclear states, which the identity carries
  // along.
  if (anregung == 2) return {ket_bra(3, 0, 0), ket_bra(3, 1, 1), ket_bra(3, 2, 2)};
  return {einheit(3)};
}

// Electronic levels of the jump model: g+1, g0, g-1, e+1, e0, e-1, singlet.
constexpr int kG = 0;
// Times three these give the first level of each group: 3 * 3 = 9 for the excited and 6 * 3 = 18
// for the singlet levels.
constexpr int kE = 3;
constexpr int kS = 6;

}  // namespace

void sprung_dazu(std::vector<Sprung>& liste, double rate, const Klein& K) {
  // Also drops NaN and the zero rate of an infinite relaxation time, so callers can pass 1 / T
  // unchecked.
  if (!(rate > 0)) return;
  Sprung s;
  s.rate = rate;
  for (int i = 0; i < K.n; ++i)
    for (int j = 0; j < K.n; ++j) {
      const cplx w = K(i, j);
      if (w.real() != 0.0 || w.imag() != 0.0) s.eintraege.push_back({i, j, w});
    }
  liste.push_back(std::move(s));
}

// With saekular set, the transverse field and hyperfine terms are left out and the matrix is
// diagonal; phi then has no effect, while theta still scales the field by its cosine.
Klein h_triplett(double D, double A_par, double A_perp, const Werte& w, double B, double theta, double phi,
                 bool saekular) {
  const Klein I = einheit(3), Sx = spin_x(), Sy = spin_y(), Sz = spin_z();
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  Klein H = cplx(D) * kron(Sz * Sz, I);
  H += cplx(w.ge * B * ct) * kron(Sz, I);
  H += cplx(w.Q) * kron(I, Sz * Sz);
  H += cplx(-w.gn * B * ct) * kron(I, Sz);
  H += cplx(A_par) * kron(Sz, Sz);
  if (!saekular) {
    H += cplx(w.ge * B * st * cp) * kron(Sx, I);
    H += cplx(w.ge * B * st * sp) * kron(Sy, I);
    H += cplx(-w.gn * B * st * cp) * kron(I, Sx);
    H += cplx(-w.gn * B * st * sp) * kron(I, Sy);
    H += cplx(A_perp) * (kron(Sx, Sx) + kron(Sy, Sy));
  }
  return H;
}

Klein h_labor(const Werte& w, double B, double theta, double phi) {
  Klein H(kLevel);
  const Klein g = h_triplett(w.D_gs, w.A_par_gs, w.A_perp_gs, w, B, theta, phi, false);
  const Klein e = h_triplett(w.D_es, w.A_par_es, w.A_perp_es, w, B, theta, phi, false);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      H(i, j) = g(i, j);
      H(9 + i, 9 + j) = e(i, j);
    }
  const Klein Ix = spin_x(), Iy = spin_y(), Iz = spin_z();
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  // The singlet carries no electron spin, so just the quadrupole and nuclear Zeeman terms remain.
  const Klein s = cplx(w.Q) * (Iz * Iz) -
                  cplx(w.gn * B) * (cplx(st * cp) * Ix + cplx(st * sp) * Iy + cplx(ct) * Iz);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) H(18 + i, 18 + j) = s(i, j);
  return H;
}

Klein h_rot_grund(const Werte& w, double B, double f_mw, double rabi_mw, double phase_mw, double f_rf,
                  double rabi_rf, double phase_rf, bool ideal) {
  const Klein I = einheit(3), Sz = spin_z();
  // In the rotating frame the drive frequency comes off the ms = +1 and -1 levels alike. For mI =
  // 0 the 0/-1 pair is degenerate, and so resonant, at f_mw = D_gs - ge * B.
  Klein H = cplx(w.D_gs - f_mw) * kron(Sz * Sz, I);
  H += cplx(w.ge * B) * kron(Sz, I);
  H += cplx(w.Q + f_rf) * kron(I, Sz * Sz);
  H += cplx(-w.gn * B) * kron(I, Sz);
  H += cplx(w.A_par_gs) * kron(Sz, Sz);
  if (rabi_mw != 0) {
    const cplx ph(std::cos(phase_mw), -std::sin(phase_mw));
    Klein X(3);
    // Row 2, column 1 couples ms = 0 to -1; the entry at (0, 1) adds 0 to +1 unless ideal is set.
    // Adding the adjoint keeps H Hermitian, and a rabi_mw of 3 gives couplings of magnitude 1.5.
    X(2, 1) = ph;
    if (!ideal) X(0, 1) = ph;
    H += cplx(rabi_mw / 2) * kron(X + adjungiert(X), I);
  }
  if (rabi_rf != 0) {
    const cplx ph(std::cos(phase_rf), -std::sin(phase_rf));
    Klein Y(3);
    Y(1, 0) = ph;
    if (!ideal) Y(1, 2) = ph;
    H += cplx(rabi_rf / 2) * kron(I, Y + adjungiert(Y));
  }
  return H;
}

std::vector<Sprung> spruenge(const Werte& w, double pump, bool verluste) {
  std::vector<Sprung> liste;
  const std::vector<Klein> N = kanaele(w.anregung);
  auto dazu = [&](double rate, const Klein& elektronisch) {
    for (const Klein& n : N) sprung_dazu(liste, rate, kron(elektronisch, n));
  };
  if (w.anregung == 1) {
    // One operator moves all three spin states together and so carries electronic coherences
    // across. The other branch uses one jump per state, with equal population rates but no
    // transfer of coherence.
    Klein auf(7), ab(7);
    for (int m = 0; m < 3; ++m) {
      auf(kE + m, kG + m) = 1.0;
      ab(kG + m, kE + m) = 1.0;
    }
    dazu(pump, auf);
    dazu(w.k_r, ab);
  } else {
    for (int m = 0; m < 3; ++m) {
      dazu(pump, ket_bra(7, kE + m, kG + m));
      dazu(w.k_r, ket_bra(7, kG + m, kE + m));
    }
  }
  for (int h = 0; h < 3; ++h) {
    for (int i = 0; i < 3; ++i) {
      if (i == h) continue;
      // Spin-changing transitions: each level h feeds the two others, so with eps = 0.05 the total
      // pump rate out of it rises by 10 percent. With eps = 0 no jumps are added.
      dazu(pump * w.eps, ket_bra(7, kE + i, kG + h));
      dazu(w.k_r * w.eps, ket_bra(7, kG + i, kE + h));
    }
    // Index 1 is ms = 0, which has its own rates into and out of the singlet.
    dazu(h == 1 ? w.k_isc0 : w.k_isc1, ket_bra(7, kS, kE + h));
    dazu(h == 1 ? w.k_s0 : w.k_s1, ket_bra(7, kG + h, kS));
  }
  if (verluste) {
    const Klein I = einheit(3), Iz = spin_z();
    struct Mannigfaltigkeit {
      int basis;
      double T1e, T2e, T1n, T2n;
    };
    const Mannigfaltigkeit mf[2] = {{kG, w.T1e_gs, w.T2e_gs, w.T1n_gs, w.T2n_gs},
                                    {kE, w.T1e_es, w.T2e_es, w.T1n_es, w.T2n_es}};
    for (const auto& m : mf) {
      Klein sz(7), P(7);
      sz(m.basis, m.basis) = 1.0;
      sz(m.basis + 2, m.basis + 2) = -1.0;
      // P confines the nuclear jumps to one manifold, so ground and excited levels can have
      // different times.
      for (int k = 0; k < 3; ++k) P(m.basis + k, m.basis + k) = 1.0;
      // Dephasing damps a coherence at rate / 2 times the squared difference of the spin values: 1
      // / T2e between 0 and +1 or -1, and 4 / T2e between +1 and -1. These calls bypass dazu,
      // which could split them into nuclear projectors.
      sprung_dazu(liste, 2 / m.T2e, kron(sz, I));
      sprung_dazu(liste, 2 / m.T2n, kron(P, Iz));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          if (i == j) continue;
          // With three levels exchanging at 1 / (3 T1), each population approaches 1/3 at rate 3 /
          // (3 T1) = 1 / T1.
          sprung_dazu(liste, 1 / (3 * m.T1e), kron(ket_bra(7, m.basis + i, m.basis + j), I));
          sprung_dazu(liste, 1 / (3 * m.T1n), kron(P, ket_bra(3, i, j)));
        }
    }
    sprung_dazu(liste, 2 / w.T2n_gs, kron(ket_bra(7, kS, kS), Iz));
  }
  return liste;
}

// The same ground-state loss rates as in the lab model, on 9 levels; keep both in step.
std::vector<Sprung> grund_spruenge(const Werte& w) {
  std::vector<Sprung> liste;
  const Klein I = einheit(3), Sz = spin_z();
  sprung_dazu(liste, 2 / w.T2e_gs, kron(Sz, I));
  sprung_dazu(liste, 2 / w.T2n_gs, kron(I, Sz));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      sprung_dazu(liste, 1 / (3 * w.T1e_gs), kron(ket_bra(3, i, j), I));
      sprung_dazu(liste, 1 / (3 * w.T1n_gs), kron(I, ket_bra(3, i, j)));
    }
  return liste;
}

const std::vector<int>& block_karte() {
  static const std::vector<int> karte = [] {
    std::vector<int> k(kLevel * kLevel, -1);
    for (int i = 0; i < kLevel; ++i)
      for (int j = 0; j < kLevel; ++j) {
        // Positions run without gaps: 81 ground, 81 excited and 9 singlet elements, 171 in total.
        // Element (10, 12) lands at 81 + 9 * 1 + 3 = 93. Coherences between the groups keep -1 and
        // are not tracked.
        int& z = k[i * kLevel + j];
        if (i < 9 && j < 9) z = 9 * i + j;
        else if (i >= 9 && i < 18 && j >= 9 && j < 18) z = 81 + 9 * (i - 9) + (j - 9);
        else if (i >= 18 && j >= 18) z = 162 + 3 * (i - 18) + (j - 18);
      }
    return k;
  }();
  return karte;
}

}  // namespace zuzazid
