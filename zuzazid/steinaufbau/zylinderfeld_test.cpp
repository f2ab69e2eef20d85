#include "zuzazid/steinaufbau/zylinderfeld.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zuzazid/steinaufbau/biot_savart_testhilfe.h"

namespace zuzazid {
namespace {

// The closed form against the brute-force sum over the mantle's current, on the axis, beside it, level with the
// rim, beyond the rim, beside the mantle and far away, for a flat, a square and a long magnet.
TEST(Zylinderfeld, WieDieSummeUeberDenStrombelag) {
  const struct {
    double radius, hoehe, z, rho;
  } punkte[] = {
      {5, 5, 14.5, 0},    {5, 5, 14.5, 2},   {5, 5, 14.5, 5},    {5, 5, 14.5, 10},  {5, 5, 14.5, 100},
      {5, 5, 2.6, 4.9},   {5, 5, 2.8, 5.2},  {5, 5, -3.5, 1},    {5, 5, 0, 7},      {5, 5, 3, 5},
      {1, 0.5, 0.5, 0.3}, {1, 0.5, 3, 2},    {2, 30, 16, 1.5},   {2, 30, -20, 40},  {20, 2, 1.5, 19},
  };
  for (const auto& p : punkte) {
    const Feld f = zylinderfeld(1.3, p.radius, p.hoehe, p.z, p.rho);
    const test::FeldNumerisch n = test::zylinder_biot_savart(1.3, p.radius, p.hoehe, p.z, p.rho);
    const double skala = std::hypot(n.axial, n.radial);
    EXPECT_NEAR(f.axial, n.axial, 1e-7 * skala) << p.radius << " " << p.hoehe << " " << p.z << " " << p.rho;
    EXPECT_NEAR(f.radial, n.radial, 1e-7 * skala) << p.radius << " " << p.hoehe << " " << p.z << " " << p.rho;
  }
  // On the axis it is the textbook formula, with no radial part (far away both lose digits to cancellation).
  for (const double x : {0.01, 0.3, 12.0, 400.0}) {
    const Feld f = zylinderfeld(1.3, 5, 5, x + 2.5, 0);
    EXPECT_NEAR(f.axial, zylinderfeld_achse(1.3, 5, 5, x), 1e-9 * zylinderfeld_achse(1.3, 5, 5, x)) << x;
    EXPECT_EQ(f.radial, 0) << x;
  }
}

}  // namespace
}  // namespace zuzazid
