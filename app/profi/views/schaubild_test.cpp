// The charts' geometry, and the charts drawn into image surfaces without a display.
#include "profi/views/schaubild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace profi::ansicht::schaubild {
namespace {

const Zahlform kEnglisch{".", ",", "\3"};

TEST(Schaubild, AutomaticMarks) {
  struct Fall {
    double hoechst;
    double schritt;
    double ende;
    int stellen;
  };
  const Fall faelle[] = {
      {1.0, 0.2, 1.0, 0},    {0.5, 0.1, 0.5, 0},    {0.51, 0.2, 0.6, 0},
      {0.25, 0.05, 0.25, 0}, {0.03, 0.01, 0.03, 0}, {0.012, 0.0025, 0.0125, 2},
      {0.004, 0.001, 0.004, 1}, {0, 0.2, 1.0, 0},   {NAN, 0.2, 1.0, 0},
      {3.0, 1.0, 3.0, 0},
  };
  for (const Fall& f : faelle) {
    const Marken m = marken(f.hoechst);
    EXPECT_DOUBLE_EQ(m.schritt, f.schritt) << f.hoechst;
    EXPECT_NEAR(m.ende(), f.ende, 1e-12) << f.hoechst;
    EXPECT_EQ(m.prozentStellen(), f.stellen) << f.hoechst;
    EXPECT_EQ(m.werte.front(), 0.0);
    EXPECT_LE(m.werte.size(), 6u);
    if (f.hoechst > 0) {
      EXPECT_GE(m.ende(), f.hoechst * (1 - 1e-12)) << f.hoechst;
    }
  }
}

TEST(Schaubild, HorizontalBarsFillTheirBandsFromTheTop) {
  const Plan p = planWaagrecht({0.5, 0.25, 0.1}, 1, 400, 120, 30, 0);
  EXPECT_DOUBLE_EQ(p.flaeche.x, 36);
  EXPECT_DOUBLE_EQ(p.flaeche.b, 400 - 36 - 16);
  EXPECT_DOUBLE_EQ(p.flaeche.h, 120 - 4 - 18);
  ASSERT_EQ(p.balken.size(), 3u);
  ASSERT_EQ(p.mitten.size(), 3u);
  // The axis ends at 0.5: the first bar spans the plot, the others in proportion, top down.
  EXPECT_DOUBLE_EQ(p.balken[0].b, p.flaeche.b);
  EXPECT_DOUBLE_EQ(p.balken[1].b, p.flaeche.b / 2);
  EXPECT_LT(p.balken[0].y, p.balken[1].y);
  EXPECT_LT(p.balken[1].y, p.balken[2].y);
  for (const Rechteck& r : p.balken) EXPECT_DOUBLE_EQ(r.x, p.flaeche.x);
  EXPECT_EQ(p.markenLage.size(), p.marken.werte.size());
  EXPECT_DOUBLE_EQ(p.markenLage.back(), p.flaeche.x + p.flaeche.b);

  // Pairs: two bars side by side in one band, the first above.
  const Plan q = planWaagrecht({0.5, 0.4, 0.1, 0.0}, 2, 400, 160, 20, 20);
  ASSERT_EQ(q.mitten.size(), 2u);
  EXPECT_DOUBLE_EQ(q.balken[0].y + q.balken[0].h, q.balken[1].y);
  EXPECT_LT(q.balken[1].y + q.balken[1].h, q.balken[2].y);
  EXPECT_DOUBLE_EQ(q.balken[3].b, 0);
  EXPECT_DOUBLE_EQ(q.flaeche.h, 160 - 4 - 18 - 20);

  EXPECT_TRUE(planWaagrecht({}, 1, 400, 120, 0, 0).balken.empty());
  EXPECT_DOUBLE_EQ(planWaagrecht({}, 1, 400, 120, 0, 0).marken.ende(), 1.0);
}

TEST(Schaubild, VerticalBarsOnAFixedAxis) {
  const Plan p = planSenkrecht({1, -0.5, 0, 3}, 300, 180, 20);
  ASSERT_EQ(p.balken.size(), 4u);
  const double null = p.markenLage[2];
  EXPECT_DOUBLE_EQ(p.markenLage[0], p.flaeche.y + p.flaeche.h);  // -1 at the bottom
  EXPECT_DOUBLE_EQ(p.markenLage[4], p.flaeche.y);                // 1 at the top
  EXPECT_DOUBLE_EQ(p.balken[0].y, p.flaeche.y);
  EXPECT_DOUBLE_EQ(p.balken[0].y + p.balken[0].h, null);
  EXPECT_DOUBLE_EQ(p.balken[1].y, null);
  EXPECT_DOUBLE_EQ(p.balken[1].h, p.flaeche.h / 4);
  EXPECT_DOUBLE_EQ(p.balken[2].h, 0);
  EXPECT_DOUBLE_EQ(p.balken[3].h, p.balken[0].h);  // cut at the axis end
  // Small values keep the axis at -1 ... 1.
  EXPECT_NEAR(planSenkrecht({0.01}, 300, 180, 20).balken[0].h, p.flaeche.h * 0.005, 1e-9);
}

// A drawn chart in an image surface and the colour at a point.
struct Bild {
  cairo_surface_t* flaeche;
  cairo_t* cr;
  Bild(int b, int h) : flaeche(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b, h)), cr(cairo_create(flaeche)) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  ~Bild() {
    cairo_destroy(cr);
    cairo_surface_destroy(flaeche);
  }
  // Red, green and blue of a pixel, 0 ... 255.
  std::array<int, 3> farbe(double x, double y) {
    cairo_surface_flush(flaeche);
    const unsigned char* p = cairo_image_surface_get_data(flaeche) +
                             static_cast<int>(y) * cairo_image_surface_get_stride(flaeche) + static_cast<int>(x) * 4;
    return {p[2], p[1], p[0]};
  }
};

bool nahe(std::array<int, 3> ist, const Farbe& soll, int toleranz = 40) {
  return std::abs(ist[0] - soll.r * 255) <= toleranz && std::abs(ist[1] - soll.g * 255) <= toleranz &&
         std::abs(ist[2] - soll.b * 255) <= toleranz;
}

TEST(Schaubild, DrawnChartsShowTheirBarsInTheirColours) {
  const Farben farben;
  const Prozentform prozent = Prozentform::fuer("de_DE.UTF-8", kEnglisch);
  {
    Bild bild(400, 120);
    zeichneAnteile(bild.cr, 400, 120, {"00", "11"}, {0.5, 0.25}, farben, prozent);
    EXPECT_EQ(cairo_status(bild.cr), CAIRO_STATUS_SUCCESS);
    // Near the end of the first bar, and beyond the second bar's end at the same x.
    EXPECT_TRUE(nahe(bild.farbe(370, 30), farben.akzent, 60));
    const std::array<int, 3> leer = bild.farbe(370, 75);
    EXPECT_GT(leer[0] + leer[1] + leer[2], 600);
  }
  {
    Bild bild(300, 180);
    zeichneZ(bild.cr, 300, 180, {"0", "1", "2"}, {1, -0.5, 0}, farben, kEnglisch);
    const Plan p = planSenkrecht({1, -0.5, 0}, 300, 180, 20);
    EXPECT_TRUE(nahe(bild.farbe(p.mitten[0], p.flaeche.y + 5), farben.akzent));
    EXPECT_TRUE(nahe(bild.farbe(p.mitten[1], p.markenLage[2] + 10), farben.orange));
    const std::array<int, 3> ueber = bild.farbe(p.mitten[1], p.markenLage[2] - 10);
    EXPECT_GT(ueber[0] + ueber[1] + ueber[2], 600);
  }
  {
    Bild bild(400, 160);
    zeichnePaare(bild.cr, 400, 160, {"00"}, {0.5, 0.5}, {"dieser Lauf", "Vergleich"}, farben, prozent);
    EXPECT_EQ(cairo_status(bild.cr), CAIRO_STATUS_SUCCESS);
    bool akzent = false, orange = false;
    for (int y = 0; y < 120; ++y) {
      akzent = akzent || nahe(bild.farbe(350, y), farben.akzent, 10);
      orange = orange || nahe(bild.farbe(350, y), farben.orange, 10);
    }
    EXPECT_TRUE(akzent);
    EXPECT_TRUE(orange);
  }
  {
    // An empty chart and a tiny surface draw without failing.
    Bild bild(10, 10);
    zeichneAnteile(bild.cr, 10, 10, {}, {}, farben, prozent);
    zeichnePaare(bild.cr, 10, 10, {"0"}, {NAN, INFINITY}, {"a", "b"}, farben, prozent);
    EXPECT_EQ(cairo_status(bild.cr), CAIRO_STATUS_SUCCESS);
  }
}

}  // namespace
}  // namespace profi::ansicht::schaubild
