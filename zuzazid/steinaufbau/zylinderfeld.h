// The field of a uniformly magnetised cylinder (a permanent magnet of remanence Br in T), in G, on its axis and
// beside it. Pure functions, safe on any thread; lengths in mm. Both sides of the magnet see a field along its
// magnetisation on the axis, so "in front" means either face.
#pragma once

namespace zuzazid {

// On the axis, at distance x in front of a face.
double zylinderfeld_achse(double br, double radius, double hoehe, double x);

struct Feld {
  double axial = 0;   // along the magnetisation
  double radial = 0;  // away from the axis
};

// At axial coordinate z from the magnet's middle (its faces at ±hoehe/2) and distance rho ≥ 0 from its axis:
// the field of the magnetisation's surface current, a finite solenoid, in closed form. Exact wherever the
// point is off that surface; on it the result is not finite.
Feld zylinderfeld(double br, double radius, double hoehe, double z, double rho);

}  // namespace zuzazid
