// Test helper: the field of a uniformly magnetised cylinder by brute force, as an oracle that shares nothing with
// the program's closed form. The magnetisation's surface current on the mantle is cut into rings (Gauss–Legendre
// over the height, on panels that shrink towards both faces) and each ring is summed point by point around its
// circumference (Biot–Savart). Accurate to about 1e-9 for points in front of a face, even 0.05 mm from it, and
// for points a few mm beside the mantle; slow.
#pragma once

#include <cmath>
#include <numbers>

namespace zuzazid::test {

struct FeldNumerisch {
  double axial = 0;   // G, along the magnetisation
  double radial = 0;  // G, away from the axis
};

// Remanence br in T, lengths in mm; the point at axial coordinate z from the magnet's middle, rho from the axis.
inline FeldNumerisch zylinder_biot_savart(double br, double radius, double hoehe, double z, double rho) {
  static constexpr double kKnoten[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                        -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                        0.7966664774136267,  0.9602898564975363};
  static constexpr double kGewichte[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                          0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                          0.2223810344533745, 0.1012285362903763};
  constexpr int kUmfang = 360;  // points around half a ring; the other half mirrors it
  // Panel edges measured from the lower face: 0, 0.01, 0.02, 0.04 … up to the middle, mirrored above it.
  double kanten[128];
  int n = 0;
  kanten[n++] = 0;
  for (double schritt = 0.01; kanten[n - 1] + schritt < hoehe / 2 && n < 60; schritt *= 2) {
    kanten[n] = kanten[n - 1] + schritt;
    ++n;
  }
  const int unten = n;
  kanten[n++] = hoehe / 2;
  for (int i = unten - 1; i >= 0; --i) kanten[n++] = hoehe - kanten[i];

  struct Kreis {
    double c[kUmfang], s[kUmfang];
    Kreis() {
      for (int k = 0; k < kUmfang; ++k) {
        c[k] = std::cos((k + 0.5) * std::numbers::pi / kUmfang);
        s[k] = std::sin((k + 0.5) * std::numbers::pi / kUmfang);
      }
    }
  };
  static const Kreis kreis;
  double bx = 0, bz = 0;
  const double dphi = std::numbers::pi / kUmfang;
  for (int p = 0; p + 1 < n; ++p) {
    const double mitte = (kanten[p] + kanten[p + 1]) / 2, halb = (kanten[p + 1] - kanten[p]) / 2;
    for (int q = 0; q < 8; ++q) {
      const double zr = -hoehe / 2 + mitte + halb * kKnoten[q];
      const double w = halb * kGewichte[q];
      const double rz = z - zr;
      double sx = 0, sz = 0;
      for (int k = 0; k < kUmfang; ++k) {
        const double c = kreis.c[k], s = kreis.s[k];
        const double rx = rho - radius * c, ry = -radius * s;
        const double r2 = rx * rx + ry * ry + rz * rz;
        const double r3 = r2 * std::sqrt(r2);
        // dl × r with dl = radius (−sin φ, cos φ, 0) dφ.
        sx += radius * c * rz / r3;
        sz += (-radius * s * ry - radius * c * rx) / r3;
      }
      bx += w * sx * 2 * dphi;
      bz += w * sz * 2 * dphi;
    }
  }
  // μ0 K / 4π with μ0 K = Br, in G.
  const double faktor = br * 10000 / (4 * std::numbers::pi);
  return {faktor * bz, faktor * bx};
}

// What steinaufbau answers for one or two such magnets (the second faces the stone from the other side) and a
// light path through the stone, computed from the brute-force field: the mean field along the axis over the 41
// points of the path, the spread of that field, the largest tilt and the misalignment φ0 added in quadrature to
// the mean square tilt. Offsets and the path's angle to the axis as in a setup (mm, degrees).
struct Lichtweg {
  double feld = 0, spanne = 0, winkel_max = 0, fehlwinkel = 0;
};

inline Lichtweg lichtweg_biot_savart(double br, double durchmesser, double hoehe, double abstand, bool paar,
                                     double dicke, double quer, double laengs, double fehlwinkel,
                                     double strahl_grad = 54.7356) {
  const double beta = strahl_grad * std::numbers::pi / 180, mitte = abstand + hoehe / 2;
  Lichtweg e;
  double kleinstes = 1e300, groesstes = -1e300, quadrate = 0;
  FeldNumerisch f;
  for (int k = 0; k <= 40; ++k) {
    const double s = (k / 40.0 - 0.5) * dicke;
    const double z = s * std::cos(beta) + laengs, r = std::fabs(s * std::sin(beta) + quer);
    if (k == 0 || dicke != 0) {  // a stone of thickness 0 has one point 41 times
      f = zylinder_biot_savart(br, durchmesser / 2, hoehe, z + mitte, r);
      if (paar) {
        const FeldNumerisch zweiter = zylinder_biot_savart(br, durchmesser / 2, hoehe, z - mitte, r);
        f.axial += zweiter.axial;
        f.radial += zweiter.radial;
      }
    }
    const double winkel = std::atan2(std::fabs(f.radial), f.axial) * 180 / std::numbers::pi;
    e.feld += f.axial / 41;
    kleinstes = f.axial < kleinstes ? f.axial : kleinstes;
    groesstes = f.axial > groesstes ? f.axial : groesstes;
    e.winkel_max = winkel > e.winkel_max ? winkel : e.winkel_max;
    quadrate += winkel * winkel;
  }
  e.spanne = groesstes - kleinstes;
  e.fehlwinkel = std::sqrt(fehlwinkel * fehlwinkel + quadrate / 41);
  return e;
}

// Within 5 % of the brute-force figure, or within `boden` where that is so near zero that 5 % means nothing.
inline bool nahe_genug(double antwort, double genau, double boden) {
  const double erlaubt = 0.05 * std::fabs(genau);
  return std::fabs(antwort - genau) <= (erlaubt > boden ? erlaubt : boden);
}

}  // namespace zuzazid::test
