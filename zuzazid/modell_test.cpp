/*
 * Checks the level model against figures worked out by hand: the setter for named values, the
 * structure of the Hamiltonians, the number of Lindblad jumps and the map of kept positions. No
 * test hands state to another, so their order does not matter. Levels are indexed directly, with
 * ms and mI indices 0, 1, 2 standing for projections +1, 0, -1, so a changed level order shows up
 * here.
 */
#include "zuzazid/modell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zuzazid {
namespace {

TEST(Setze, NamesAndUnits) {
  Aufbau a;
  // Angles come in as degrees and are stored in radians; the comparison is exact, so 90 must give
  // kPi / 2 to the last bit.
  setze(a, "winkel_grad", 90);
  EXPECT_EQ(a.werte.winkel, kPi / 2);
  setze(a, "azimut_grad", 180);
  EXPECT_EQ(a.werte.azimut, kPi);
  setze(a, "feld_G", 512);
  setze(a, "pumpe", 0.5);
  setze(a, "T2n_es", 7);
  setze(a, "A_perp_gs", -1);
  EXPECT_EQ(a.werte.feld_G, 512);
  EXPECT_EQ(a.werte.pumpe, 0.5);
  EXPECT_EQ(a.werte.T2n_es, 7);
  EXPECT_EQ(a.werte.A_perp_gs, -1);
  for (const char* falsch : {"d_gs", "winkel", "k_r", ""}) {
    try {
      setze(a, falsch, 1);
      FAIL() << falsch;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("unbekannter Wert: ") + falsch);
    }
  }
}

TEST(HTriplett, ZeroFieldStructure) {
  const Werte w;
  const Klein H = h_triplett(w.D_gs, w.A_par_gs, w.A_perp_gs, w, 0, 0, 0, false);
  const int proj[3] = {1, 0, -1};
  for (int ms = 0; ms < 3; ++ms)
    for (int mI = 0; mI < 3; ++mI) {
      const int s = proj[ms], i = proj[mI];
      // For index 2 (s = +1, i = -1) this is D_gs - A_par_gs + Q; for s = 0 just Q * i * i
      // remains.
      const double erwartet = (s != 0 ? w.D_gs + w.A_par_gs * s * i : 0.0) + w.Q * i * i;
      EXPECT_NEAR(H(3 * ms + mI, 3 * ms + mI).real(), erwartet, 1e-12);
    }
  // A_perp couples (ms, mI) with (ms + 1, mI - 1) in projections, i.e. index (ms - 1, mI + 1).
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b) {
      if (a == b) continue;
      const int msa = a / 3, mia = a % 3, msb = b / 3, mib = b % 3;
      // For example a = 3 (ms 1, mI 0) and b = 1 (ms 0, mI 1) are coupled: the projections (0, +1)
      // become (+1, 0) and their sum stays +1.
      const bool gekoppelt = (msb == msa - 1 && mib == mia + 1) || (msa == msb - 1 && mia == mib + 1);
      EXPECT_NEAR(std::abs(H(a, b)), gekoppelt ? std::fabs(w.A_perp_gs) : 0.0, 1e-12) << a << "," << b;
    }
}

TEST(HLabor, HermitianBlockDiagonalAtTiltedField) {
  Werte w;
  const Klein H = h_labor(w, 300, 0.4, 1.1);
  for (int i = 0; i < kLevel; ++i)
    for (int j = 0; j < kLevel; ++j) {
      EXPECT_NEAR(std::abs(H(i, j) - std::conj(H(j, i))), 0, 1e-12);
      if (block_karte()[i * kLevel + j] < 0) {
        EXPECT_EQ(H(i, j), cplx(0, 0));
      }
    }
}

TEST(HRotGrund, DrivesAndIdealSwitch) {
  const Werte w;
  // Counts coupled pairs in the upper triangle without a tolerance, so a term that is switched off
  // must be exactly zero.
  auto kopplungen = [](const Klein& H) {
    int n = 0;
    for (int i = 0; i < 9; ++i)
      for (int j = i + 1; j < 9; ++j)
        if (std::abs(H(i, j)) > 0) ++n;
    return n;
  };
  EXPECT_EQ(kopplungen(h_rot_grund(w, 100, 2000, 0, 0, 5, 0, 0, false)), 0);
  // Microwave alone: ms 0 <-> -1 and ms 0 <-> +1 for each of three mI; ideal keeps 0 <-> -1.
  EXPECT_EQ(kopplungen(h_rot_grund(w, 100, 2000, 3, 0.2, 5, 0, 0, false)), 6);
  const Klein ideal_mw = h_rot_grund(w, 100, 2000, 3, 0.2, 5, 0, 0, true);
  EXPECT_EQ(kopplungen(ideal_mw), 3);
  // Levels 4 and 7 are ms 0 and -1 at mI 0; the entry is half the Rabi frequency, 3 / 2 = 1.5, and
  // the phase does not change its magnitude.
  EXPECT_NEAR(std::abs(ideal_mw(3 + 1, 6 + 1)), 1.5, 1e-15);
  // Radio frequency alone with ideal: only mI +1 <-> 0 in each electron level.
  const Klein ideal_rf = h_rot_grund(w, 100, 2000, 0, 0, 5, 0.4, 0.3, true);
  EXPECT_EQ(kopplungen(ideal_rf), 3);
  EXPECT_NEAR(std::abs(ideal_rf(3, 4)), 0.2, 1e-15);
}

TEST(Spruenge, CountsPerExcitationModel) {
  Werte w;
  auto anzahl = [&](int anregung, double pump, bool verluste) {
    w.anregung = anregung;
    return spruenge(w, pump, verluste).size();
  };
  EXPECT_EQ(anzahl(0, 0, false), 9u);
  EXPECT_EQ(anzahl(2, 0, false), 27u);
  EXPECT_EQ(anzahl(1, 0, false), 7u);
  // Pumping at rate 0 adds no jump, so against the first count the pump accounts for 12 - 9 = 3.
  EXPECT_EQ(anzahl(0, 5, false), 12u);
  // Losses: per manifold 2 dephasing + 12 flips, plus the singlet dephasing.
  EXPECT_EQ(anzahl(0, 5, true), 12u + 29u);
  w.anregung = 0;
  w.eps = 0.1;
  EXPECT_EQ(spruenge(w, 5, false).size(), 12u + 12u);
  EXPECT_EQ(grund_spruenge(Werte{}).size(), 14u);
}

TEST(BlockKarte, PositionsOfPopulations) {
  const auto& k = block_karte();
  for (int L = 0; L < kLevel; ++L) EXPECT_EQ(k[L * kLevel + L], besetzung_pos(L));
  EXPECT_EQ(k[0 * kLevel + 9], -1);
  // Row 2, column 0 of the singlet block: 162 + 2 * 3 + 0 = 168.
  EXPECT_EQ(k[20 * kLevel + 18], 168);
}

}  // namespace
}  // namespace zuzazid
