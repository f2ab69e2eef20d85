/*
 * Lays out and paints three kinds of bar chart with cairo and Pango: horizontal shares, vertical
 * values from -1 to 1, and horizontal pairs with a legend. A drawing function first measures its
 * labels, because their width decides how much room the plot area gets, then has a plan computed
 * and paints from that plan. The plan functions do arithmetic only and need no cairo context. Grid
 * lines are painted before the bars so that the bars cover them.
 */
#include "profi/views/schaubild.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace profi::ansicht::schaubild {
namespace {

constexpr double kOben = 4;          // room above the plot area
constexpr double kAchse = 18;        // band of the value labels under a horizontal chart
constexpr double kLuecke = 6;        // between labels and the plot area
constexpr double kRechts = 16;       // room right of a horizontal chart for its last mark's label
constexpr double kBalkenTeil = 0.7;  // share of a category band that its bars fill

constexpr const char* kSchriftMarken = "Sans 8";
constexpr const char* kSchriftKategorien = "Monospace 8";
constexpr const char* kSchriftLegende = "Sans 9";

void farbe(cairo_t* cr, const Farbe& f, double alpha = 1) { cairo_set_source_rgba(cr, f.r, f.g, f.b, f.a * alpha); }

// A Pango layout of one line of text in the given font.
struct Text {
  // Owned reference, released in the destructor; copying is deleted because two owners would
  // release it twice.
  PangoLayout* layout;
  Text(cairo_t* cr, const std::string& text, const char* schrift) : layout(pango_cairo_create_layout(cr)) {
    PangoFontDescription* fd = pango_font_description_from_string(schrift);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  }
  ~Text() { g_object_unref(layout); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  double breite() const {
    int b = 0, h = 0;
    pango_layout_get_pixel_size(layout, &b, &h);
    return b;
  }
  double hoehe() const {
    int b = 0, h = 0;
    pango_layout_get_pixel_size(layout, &b, &h);
    return h;
  }
  // Draws with its left edge at x (or its centre, or its right edge) and its middle at y.
  void zeige(cairo_t* cr, double x, double y, double ausrichtung) const {
    cairo_move_to(cr, x - ausrichtung * breite(), y - hoehe() / 2);
    pango_cairo_show_layout(cr, layout);
  }
};

// Gives 0 for an empty list, which lets planWaagrecht drop the label column together with its gap.
double breitesterText(cairo_t* cr, const std::vector<std::string>& texte, const char* schrift) {
  double b = 0;
  for (const std::string& t : texte) b = std::max(b, Text(cr, t, schrift).breite());
  return b;
}

// Turns NaN and infinities into 0, so that one bad value can't spoil the scale or a bar's
// geometry.
double endlich(double wert) { return std::isfinite(wert) ? wert : 0; }

// Grid lines and labels of the value axis under a horizontal chart.
void zeichneAnteilsAchse(cairo_t* cr, const Plan& p, const Farben& farben, const Prozentform& prozent) {
  // The digits come from the step, not from the single mark, so the labels along the axis have
  // equal precision.
  const int stellen = p.marken.prozentStellen();
  cairo_set_line_width(cr, 1);
  for (size_t i = 0; i < p.markenLage.size(); ++i) {
    // The half pixel centres the 1-pixel line on a pixel column; on a whole coordinate it would
    // smear over two.
    const double x = std::round(p.markenLage[i]) + 0.5;
    farbe(cr, farben.sekundaer, 0.35);
    cairo_move_to(cr, x, p.flaeche.y);
    cairo_line_to(cr, x, p.flaeche.y + p.flaeche.h);
    cairo_stroke(cr);
    farbe(cr, farben.sekundaer);
    // Centred under its mark, but never past the canvas's edges (the last label is the widest).
    const Text t(cr, prozent.text(p.marken.werte[i], stellen), kSchriftMarken);
    const double rechterRand = p.flaeche.x + p.flaeche.b + kRechts - 1;
    // The left limit is applied last and wins if a label fits neither way. With the right edge at
    // 199, a label 36 wide for a mark at 184 is centred at 181 instead.
    const double mitte = std::max(std::min(p.markenLage[i], rechterRand - t.breite() / 2), t.breite() / 2 + 1);
    t.zeige(cr, mitte, p.flaeche.y + p.flaeche.h + kAchse / 2, 0.5);
  }
}

void zeichneKategorien(cairo_t* cr, const Plan& p, const std::vector<std::string>& namen, const Farben& farben) {
  farbe(cr, farben.text);
  for (size_t i = 0; i < namen.size() && i < p.mitten.size(); ++i) {
    Text(cr, namen[i], kSchriftKategorien).zeige(cr, p.flaeche.x - kLuecke, p.mitten[i], 1);
  }
}

void rechteck(cairo_t* cr, const Rechteck& r) { cairo_rectangle(cr, r.x, r.y, r.b, r.h); }

}  // namespace

int Marken::prozentStellen() const {
  const double prozent = schritt * 100;
  for (int s = 0; s < 6; ++s) {
    const double skaliert = prozent * std::pow(10.0, s);
    if (std::abs(skaliert - std::round(skaliert)) < 1e-6) return s;
  }
  return 6;
}

// Picks a round step of at least a fifth of the maximum and marks from 0 up to the first one that
// reaches it. For 0.63 the raw step is 0.126, the power of ten 0.1 and the first fitting factor 2,
// so the step is 0.2 and the marks run from 0 to 0.8.
Marken marken(double hoechst) {
  Marken m;
  // The negated comparison also catches NaN; an empty or all-zero chart gets a scale up to 1.
  if (!(hoechst > 0) || !std::isfinite(hoechst)) hoechst = 1;
  const double roh = hoechst / 5;
  const double zehner = std::pow(10.0, std::floor(std::log10(roh)));
  // Stays in force when the raw step is more than 5 times the power of ten.
  m.schritt = 10 * zehner;
  for (const double faktor : {1.0, 2.0, 2.5, 5.0}) {
    if (faktor * zehner >= roh * (1 - 1e-9)) {
      m.schritt = faktor * zehner;
      break;
    }
  }
  // Without the small deduction, a quotient a hair above a whole number would add a superfluous
  // mark.
  const int stufen = static_cast<int>(std::ceil(hoechst / m.schritt - 1e-9));
  for (int i = 0; i <= stufen; ++i) m.werte.push_back(i * m.schritt);
  return m;
}

// Takes the values as consecutive groups of jeGruppe, one band per group; an incomplete last group
// still gets a full band. With 4 values in pairs, height 142 and legend 20, the plot is 100 high:
// bands of 50, bars 17.5 thick, the first pair starting at 11.5 and 29.
Plan planWaagrecht(const std::vector<double>& werte, size_t jeGruppe, double breite, double hoehe,
                   double beschriftung, double legende) {
  Plan p;
  jeGruppe = std::max<size_t>(jeGruppe, 1);
  double hoechst = 0;
  for (const double w : werte) hoechst = std::max(hoechst, endlich(w));
  p.marken = marken(hoechst);
  const double links = beschriftung > 0 ? beschriftung + kLuecke : 0;
  p.flaeche = {links, kOben, std::max(0.0, breite - links - kRechts),
               std::max(0.0, hoehe - kOben - kAchse - legende)};
  const size_t gruppen = (werte.size() + jeGruppe - 1) / jeGruppe;
  const double band = gruppen > 0 ? p.flaeche.h / static_cast<double>(gruppen) : 0;
  const double dicke = band * kBalkenTeil / static_cast<double>(jeGruppe);
  for (size_t g = 0; g < gruppen; ++g) p.mitten.push_back(p.flaeche.y + (g + 0.5) * band);
  for (size_t i = 0; i < werte.size(); ++i) {
    const size_t g = i / jeGruppe, k = i % jeGruppe;
    const double oben = p.mitten[g] - band * kBalkenTeil / 2 + static_cast<double>(k) * dicke;
    // Divides by the same end value as the mark positions below, so bars and grid lines share one
    // scale; negative values give length 0.
    const double laenge = std::clamp(endlich(werte[i]) / p.marken.ende(), 0.0, 1.0) * p.flaeche.b;
    p.balken.push_back({p.flaeche.x, oben, laenge, dicke});
  }
  for (const double m : p.marken.werte) p.markenLage.push_back(p.flaeche.x + m / p.marken.ende() * p.flaeche.b);
  return p;
}

// Uses a fixed scale from -1 to 1, whatever the values, with the mark labels to the right of the
// plot area.
Plan planSenkrecht(const std::vector<double>& werte, double breite, double hoehe, double beschriftung) {
  Plan p;
  p.marken.schritt = 0.5;
  p.marken.werte = {-1, -0.5, 0, 0.5, 1};
  p.flaeche = {0, kOben + 4, std::max(0.0, breite - beschriftung - kLuecke),
               std::max(0.0, hoehe - kOben - 4 - kAchse)};
  const double band = werte.empty() ? 0 : p.flaeche.b / static_cast<double>(werte.size());
  // The y axis points down, so 1 lies at the top. With the area starting at 8 and 100 high, 0.5
  // lands at 33, 0 at 58 and -0.5 at 83.
  const auto lage = [&](double w) { return p.flaeche.y + (1 - std::clamp(w, -1.0, 1.0)) / 2 * p.flaeche.h; };
  const double null = lage(0);
  for (size_t i = 0; i < werte.size(); ++i) {
    const double mitte = p.flaeche.x + (static_cast<double>(i) + 0.5) * band;
    p.mitten.push_back(mitte);
    const double spitze = lage(endlich(werte[i]));
    // A bar spans from the zero line to its value, so a negative one starts at zero and hangs
    // down; the height is never negative.
    p.balken.push_back({mitte - band * kBalkenTeil / 2, std::min(spitze, null), band * kBalkenTeil,
                        std::abs(spitze - null)});
  }
  for (const double m : p.marken.werte) p.markenLage.push_back(lage(m));
  return p;
}

void zeichneAnteile(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
                    const std::vector<double>& werte, const Farben& farben, const Prozentform& prozent) {
  const Plan p = planWaagrecht(werte, 1, breite, hoehe, breitesterText(cr, namen, kSchriftKategorien), 0);
  zeichneAnteilsAchse(cr, p, farben, prozent);
  for (const Rechteck& r : p.balken) {
    // The accent as a gradient: lighter at the top of the bar.
    cairo_pattern_t* verlauf = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    const Farbe& a = farben.akzent;
    // A quarter of the way to white: a channel of 0.2 becomes 0.4.
    cairo_pattern_add_color_stop_rgba(verlauf, 0, a.r + (1 - a.r) * 0.25, a.g + (1 - a.g) * 0.25,
                                      a.b + (1 - a.b) * 0.25, a.a);
    cairo_pattern_add_color_stop_rgba(verlauf, 1, a.r, a.g, a.b, a.a);
    cairo_set_source(cr, verlauf);
    rechteck(cr, r);
    cairo_fill(cr);
    // Drops only our reference; the context holds its own while the pattern is its source.
    cairo_pattern_destroy(verlauf);
  }
  zeichneKategorien(cr, p, namen, farben);
}

void zeichneZ(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
              const std::vector<double>& werte, const Farben& farben, const Zahlform& zahl) {
  std::vector<std::string> markenTexte;
  // Must match the marks of planSenkrecht in number and order, since the loop below pairs them by
  // index.
  for (const double m : {-1.0, -0.5, 0.0, 0.5, 1.0}) markenTexte.push_back(zahl.dezimal(m, 1));
  const Plan p = planSenkrecht(werte, breite, hoehe, breitesterText(cr, markenTexte, kSchriftMarken));
  cairo_set_line_width(cr, 1);
  for (size_t i = 0; i < p.markenLage.size(); ++i) {
    const double y = std::round(p.markenLage[i]) + 0.5;
    farbe(cr, farben.sekundaer, p.marken.werte[i] == 0 ? 0.8 : 0.35);
    cairo_move_to(cr, p.flaeche.x, y);
    cairo_line_to(cr, p.flaeche.x + p.flaeche.b, y);
    cairo_stroke(cr);
    farbe(cr, farben.sekundaer);
    Text(cr, markenTexte[i], kSchriftMarken).zeige(cr, p.flaeche.x + p.flaeche.b + kLuecke, p.markenLage[i], 0);
  }
  for (size_t i = 0; i < p.balken.size(); ++i) {
    // The bars correspond one to one to the values, so the sign is read from the value; the
    // rectangle no longer carries it.
    farbe(cr, werte[i] >= 0 ? farben.akzent : farben.orange);
    rechteck(cr, p.balken[i]);
    cairo_fill(cr);
  }
  farbe(cr, farben.sekundaer);
  for (size_t i = 0; i < namen.size() && i < p.mitten.size(); ++i) {
    Text(cr, namen[i], kSchriftMarken).zeige(cr, p.mitten[i], p.flaeche.y + p.flaeche.h + kAchse / 2, 0.5);
  }
}

void zeichnePaare(cairo_t* cr, double breite, double hoehe, const std::vector<std::string>& namen,
                  const std::vector<double>& werte, const std::array<std::string, 2>& reihen,
                  const Farben& farben, const Prozentform& prozent) {
  constexpr double kLegende = 20;
  // Values are interleaved: row g takes its first series from index 2g and its second from 2g + 1,
  // hence the colour by parity below.
  const Plan p = planWaagrecht(werte, 2, breite, hoehe, breitesterText(cr, namen, kSchriftKategorien), kLegende);
  zeichneAnteilsAchse(cr, p, farben, prozent);
  for (size_t i = 0; i < p.balken.size(); ++i) {
    farbe(cr, i % 2 == 0 ? farben.akzent : farben.orange);
    rechteck(cr, p.balken[i]);
    cairo_fill(cr);
  }
  zeichneKategorien(cr, p, namen, farben);
  // The legend under the value labels: a dot and the series name for each series.
  double x = p.flaeche.x;
  // Middle of the strip that the plan kept free below the axis labels.
  const double y = p.flaeche.y + p.flaeche.h + kAchse + kLegende / 2;
  for (size_t k = 0; k < reihen.size(); ++k) {
    farbe(cr, k == 0 ? farben.akzent : farben.orange);
    cairo_arc(cr, x + 4, y, 4, 0, 2 * M_PI);
    cairo_fill(cr);
    farbe(cr, farben.sekundaer);
    const Text t(cr, reihen[k], kSchriftLegende);
    t.zeige(cr, x + 12, y, 0);
    // Dot and gap take 12, the space before the next entry 14, so a name 50 wide moves x by 76.
    x += 12 + t.breite() + 14;
  }
}

}  // namespace profi::ansicht::schaubild
