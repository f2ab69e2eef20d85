// The results pane's charts, drawn with Cairo and Pango into any cairo_t (a widget or an image surface):
// horizontal bars of shares, vertical bars on a fixed -1 ... 1 axis, and pairs of horizontal bars with a
// legend. The plan functions are the pure geometry; the draw functions measure the labels and paint.
// Callers supply the theme's colours. Any thread, one cairo_t at a time.
#pragma once

#include <cairo.h>

#include <array>
#include <string>
#include <vector>

#include "profi/views/ergebnis_zahlen.h"

namespace profi::ansicht::schaubild {

struct Farbe {
  double r = 0, g = 0, b = 0, a = 1;
};
struct Farben {
  Farbe akzent{0.21, 0.52, 0.89};
  Farbe orange{1.0, 0.47, 0.0};
  Farbe sekundaer{0.45, 0.45, 0.45};  // marks, grid lines and their labels
  Farbe text{0.1, 0.1, 0.1};          // category labels
};

struct Rechteck {
  double x = 0, y = 0, b = 0, h = 0;
};

// Automatic marks from 0 for values up to `hoechst`: a step of 1, 2, 2.5 or 5 times a power of ten giving
// at most five intervals, the axis ending at the first mark not below the largest value. Without a
// positive value the axis runs to 1.
struct Marken {
  double schritt = 0.25;
  std::vector<double> werte;  // 0, schritt, ..., the axis end
  double ende() const { return werte.empty() ? 1.0 : werte.back(); }
  // Fraction digits that the step's percentages need ("5 %" for 0.05, "0,5 %" for 0.005).
  int prozentStellen() const;
};
Marken marken(double hoechst);

// Horizontal bars, `jeGruppe` bars side by side per category, categories from the top down; bars in the
// order category by category. `beschriftung` is the width of the category labels, `legende` the height of
// the legend band at the bottom (0 without one).
struct Plan {
  Rechteck flaeche;                 // the plot area
  std::vector<Rechteck> balken;
  std::vector<double> mitten;       // centre of each category across the category axis
  std::vector<double> markenLage;   // position of each mark along the value axis
  Marken marken;
};
Plan planWaagrecht(const std::vector<double>& werte, size_t jeGruppe, double breite, double hoehe,
                   double beschriftung, double legende);
// Vertical bars on the fixed axis -1 ... 1 (values beyond are cut at its ends), one per category from the
// left; `beschriftung` is the width of the value labels on the right.
Plan planSenkrecht(const std::vector<double>& werte, double breite, double hoehe, double beschriftung);

// The frequency chart: one bar per name, the accent colour as a gradient, marks as percentages.
void zeichneAnteile(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
                    const std::vector<double>& werte, const Farben& farben, const Prozentform& prozent);
// The ⟨Z⟩ chart: accent for a value of 0 or more, orange otherwise; marks in the locale's numbers.
void zeichneZ(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
              const std::vector<double>& werte, const Farben& farben, const Zahlform& zahl);
// The comparison chart: two values per name (accent, then orange) and a legend of the two series.
void zeichnePaare(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
                  const std::vector<double>& werte, const std::array<std::string, 2>& reihen,
                  const Farben& farben, const Prozentform& prozent);

}  // namespace profi::ansicht::schaubild
