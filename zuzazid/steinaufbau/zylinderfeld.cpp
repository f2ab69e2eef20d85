#include "zuzazid/steinaufbau/zylinderfeld.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace zuzazid {

namespace {

// Bulirsch's general complete elliptic integral
//   cel(kc, p, a, b) = ∫₀^{π/2} (a cos²φ + b sin²φ) / ((cos²φ + p sin²φ) √(cos²φ + kc² sin²φ)) dφ,
// by his iteration, which converges quadratically; p ≤ 0 is reduced to p > 0 first.
double cel(double kc, double p, double a, double b) {
  if (kc == 0) return std::numeric_limits<double>::infinity();
  kc = std::fabs(kc);
  double e = kc, m = 1.0;
  if (p > 0) {
    p = std::sqrt(p);
    b /= p;
  } else {
    double f = kc * kc;
    double q = 1.0 - f;
    const double g = 1.0 - p;
    f -= p;
    q *= b - a * p;
    p = std::sqrt(f / g);
    a = (a - b) / g;
    b = -q / (g * g * p) + a * p;
  }
  // Quadratic convergence: a relative step of 1e-9 leaves an error far below a double's resolution. The cap
  // only guards against rounding that never settles.
  for (int runde = 0; runde < 64; ++runde) {
    const double f = a;
    a += b / p;
    double g = e / p;
    b += f * g;
    b += b;
    p += g;
    g = m;
    m += kc;
    if (std::fabs(g - kc) <= g * 1e-9) break;
    kc = 2 * std::sqrt(e);
    e = kc * m;
  }
  return std::numbers::pi / 2 * (a * m + b) / (m * (m + p));
}

}  // namespace

double zylinderfeld_achse(double br, double radius, double hoehe, double x) {
  return (br * 10000 * 0.5) * ((hoehe + x) / std::sqrt((hoehe + x) * (hoehe + x) + radius * radius) -
                               x / std::sqrt(x * x + radius * radius));
}

// The surface current of the magnetisation, summed over the mantle, in the closed form of Derby and Olbert
// ("Cylindrical magnets and ideal solenoids", Am. J. Phys. 78, 2010): one term for each face plane.
Feld zylinderfeld(double br, double radius, double hoehe, double z, double rho) {
  const double b0 = br * 10000 / std::numbers::pi;
  const double gamma = (radius - rho) / (radius + rho);
  Feld feld;
  for (const double seite : {1.0, -1.0}) {
    const double zs = z + seite * hoehe / 2;
    const double nenner = std::sqrt(zs * zs + (rho + radius) * (rho + radius));
    const double kc = std::sqrt((zs * zs + (radius - rho) * (radius - rho)) / (zs * zs + (radius + rho) * (radius + rho)));
    feld.radial += seite * b0 * (radius / nenner) * cel(kc, 1, 1, -1);
    feld.axial += seite * b0 * radius / (radius + rho) * (zs / nenner) * cel(kc, gamma * gamma, 1, gamma);
  }
  return feld;
}

}  // namespace zuzazid
