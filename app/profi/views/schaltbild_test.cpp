// The diagram drawn into image surfaces: canvas sizes, where wires and gate parts land (pixel probes), the
// column limit and gates the reader never makes.
#include "profi/views/schaltbild.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

using schaltbild::Farben;

Gatter gatter(std::string name, std::vector<int> qubits, int spalte, std::vector<double> winkel = {}) {
  Gatter g;
  g.name = std::move(name);
  g.qubits = std::move(qubits);
  g.spalte = spalte;
  g.winkel = std::move(winkel);
  return g;
}

// Marks in pure red, wires in pure green, boxes filled black, labels blue, conditions in pure blue-green:
// every probe can tell which part covers a pixel.
Farben probeFarben() {
  Farben f;
  f.marke = {1, 0, 0, 1};
  f.draht = {0, 1, 0, 1};
  f.fuellung = {0, 0, 0, 1};
  f.zweit = {0, 0, 1, 1};
  f.bedingung = {0, 1, 1, 1};
  return f;
}

struct Bild {
  cairo_surface_t* flaeche = nullptr;
  explicit Bild(const Programmansicht& p, Farben farben = probeFarben(), schaltbild::Bereich sicht = {}) {
    auto g = schaltbild::groesse(p);
    flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.breite, g.hoehe);
    cairo_t* cr = cairo_create(flaeche);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    schaltbild::zeichnen(cr, p, farben, Zahlform::aus("de_DE.UTF-8"), sicht);
    cairo_destroy(cr);
    cairo_surface_flush(flaeche);
  }
  ~Bild() { cairo_surface_destroy(flaeche); }
  // Keeps the picture for a look: <build>/gui-bilder/<name>.png.
  void sichern(const std::string& name) const {
    auto ordner = std::filesystem::path(PH_BUILD_ROOT) / "gui-bilder";
    std::filesystem::create_directories(ordner);
    cairo_surface_write_to_png(flaeche, (ordner / (name + ".png")).c_str());
  }
  int breite() const { return cairo_image_surface_get_width(flaeche); }
  int hoehe() const { return cairo_image_surface_get_height(flaeche); }
  // "r", "g", "b", "c" (cyan), "k" (black), "-" (nothing drawn) or "?".
  char bei(int px, int py) const {
    auto* d = cairo_image_surface_get_data(flaeche);
    uint32_t p = *reinterpret_cast<uint32_t*>(d + py * cairo_image_surface_get_stride(flaeche) + px * 4);
    int a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    if (a == 0) return '-';
    if (a < 200) return '?';
    if (r > 200 && g < 60 && b < 60) return 'r';
    if (g > 200 && r < 60 && b < 60) return 'g';
    if (b > 200 && r < 60 && g > 200) return 'c';
    if (b > 200 && r < 60 && g < 60) return 'b';
    if (r < 30 && g < 30 && b < 30) return 'k';
    return '?';
  }
  // Antialiased text: a pixel tinted by the label colour (blue 'b', cyan 'c'), whatever its coverage.
  bool getoent(int px, int py, char farbe) const {
    auto* d = cairo_image_surface_get_data(flaeche);
    uint32_t p = *reinterpret_cast<uint32_t*>(d + py * cairo_image_surface_get_stride(flaeche) + px * 4);
    int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    if (farbe == 'b') return b > 90 && r < 60 && g < 60;
    return g > 90 && b > 90 && r < 60;
  }
};

Programmansicht bell() {
  Programmansicht p;
  p.qubits = 2;
  p.spalten = 3;
  p.gatter = {gatter("H", {0}, 0), gatter("CX", {0, 1}, 1), gatter("M", {0}, 2), gatter("M", {1}, 2)};
  p.gatter[2].bit = 0;
  p.gatter[3].bit = 1;
  return p;
}

TEST(Schaltbild, DreiQubitsVierSpaltenNurDraehte) {
  Programmansicht p;
  p.qubits = 3;
  p.spalten = 4;
  Bild bild(p);
  EXPECT_EQ(bild.breite(), 250);
  EXPECT_EQ(bild.hoehe(), 130);
  for (int wy : {31, 65, 99}) {
    EXPECT_EQ(bild.bei(40, wy), 'g') << wy;
    EXPECT_EQ(bild.bei(239, wy), 'g') << wy;
    EXPECT_EQ(bild.bei(241, wy), '-') << wy;
    EXPECT_EQ(bild.bei(39, wy), '-') << wy;
    EXPECT_EQ(bild.bei(150, wy + 3), '-') << wy;
  }
  // Qubits without gates still get one column; no qubits give an empty 28-pixel strip.
  p.spalten = 0;
  EXPECT_EQ(schaltbild::groesse(p).breite, 112);
  EXPECT_EQ(schaltbild::groesse(Programmansicht::leer()).hoehe, 28);
}

TEST(Schaltbild, BellPaar) {
  Bild bild(bell());
  bild.sichern("schaltbild-bell");
  Bild echt(bell(), Farben{});
  echt.sichern("schaltbild-bell-farbig");
  ASSERT_EQ(bild.breite(), 204);
  ASSERT_EQ(bild.hoehe(), 96);
  // H box from (51, 18), 36 × 26: outline left and right, black fill inside (the wire hidden).
  EXPECT_EQ(bild.bei(51, 31), 'r');
  EXPECT_EQ(bild.bei(86, 31), 'r');
  EXPECT_EQ(bild.bei(69, 18), 'r');
  EXPECT_EQ(bild.bei(55, 31), 'k');
  EXPECT_EQ(bild.bei(45, 31), 'g');
  // Control dot at (115, 31), line down to the target at (115, 65): ring and plus.
  EXPECT_EQ(bild.bei(115, 31), 'r');
  EXPECT_EQ(bild.bei(118, 31), 'r');
  EXPECT_EQ(bild.bei(115, 48), 'r');
  EXPECT_EQ(bild.bei(106, 65), 'r');
  EXPECT_EQ(bild.bei(115, 58), 'r');
  EXPECT_EQ(bild.bei(109, 59), 'k');
  EXPECT_EQ(bild.bei(124, 31), 'g');
  // Two measurement boxes at x = 161 with their second lines in the label colour.
  for (int wy : {31, 65}) {
    EXPECT_EQ(bild.bei(143, wy), 'r') << wy;
    EXPECT_EQ(bild.bei(178, wy), 'r') << wy;
    int blau = 0;
    for (int px = 145; px < 178; ++px)
      for (int py = wy + 2; py < wy + 12; ++py) blau += bild.getoent(px, py, 'b');
    EXPECT_GT(blau, 3) << wy;
  }
}

TEST(Schaltbild, LinienVonCxUndCcx) {
  Programmansicht p;
  p.qubits = 4;
  p.spalten = 2;
  p.gatter = {gatter("CX", {2, 0}, 0), gatter("CCX", {0, 3, 1}, 1)};
  Bild bild(p);
  // CX 2 0: dot on wire 2, target on wire 0, line between.
  EXPECT_EQ(bild.bei(72, 99), 'r');   // dot, off the line
  EXPECT_EQ(bild.bei(69, 65), 'r');   // line
  EXPECT_EQ(bild.bei(63, 25), 'k');   // inside the target ring
  EXPECT_EQ(bild.bei(69, 120), '-');  // the line ends at wire 2
  // CCX 0-3-1: one line from wire 0 to wire 3, dots on 0 and 3, target on 1.
  EXPECT_EQ(bild.bei(115, 82), 'r');
  EXPECT_EQ(bild.bei(115, 116), 'r');
  EXPECT_EQ(bild.bei(118, 133), 'r');
  EXPECT_EQ(bild.bei(118, 31), 'r');
  EXPECT_EQ(bild.bei(108, 60), 'k');
}

TEST(Schaltbild, RauschenGestricheltUndBedingungUeberDemDraht) {
  Programmansicht p;
  p.qubits = 2;
  p.spalten = 2;
  p.gatter = {gatter("BITFLIP", {1}, 0, {0.1}), gatter("X", {1}, 1)};
  p.gatter[1].bedingung = Bedingung{0, 1};
  Bild bild(p);
  // The dashed top edge of the noise box: both marked and unmarked pixels along it.
  int an = 0, aus = 0;
  for (int px = 58; px < 80; ++px) (bild.bei(px, 52) == 'r' ? an : aus)++;
  EXPECT_GT(an, 5);
  EXPECT_GT(aus, 5);
  // The solid box next to it has no gaps.
  for (int px = 106; px < 125; ++px) EXPECT_EQ(bild.bei(px, 52), 'r') << px;
  // The condition label "b0=1" around (115, 65 − 17).
  int cyan = 0;
  for (int px = 100; px < 131; ++px)
    for (int py = 42; py < 55; ++py) cyan += bild.getoent(px, py, 'c');
  EXPECT_GT(cyan, 5);
}

TEST(Schaltbild, HoechstensVierhundertSpalten) {
  Programmansicht p;
  p.qubits = 1;
  p.spalten = 401;
  for (int k = 0; k < 401; ++k) p.gatter.push_back(gatter("H", {0}, k));
  auto de = Zahlform::aus("de_DE.UTF-8");
  EXPECT_EQ(schaltbild::hinweis(p, de), "Gezeigt sind die ersten 400 von 401 Schritten.");
  EXPECT_EQ(schaltbild::beschriftung(p), "Schaltbild mit 1 Qubits und 401 Gattern");
  Bild bild(p);
  EXPECT_EQ(bild.breite(), 18466);
  EXPECT_EQ(bild.bei(18455, 31), 'g');
  EXPECT_EQ(bild.bei(18457, 31), '-');
  EXPECT_EQ(bild.bei(schaltbild::x(399) - 18, 31), 'r');
  p.spalten = 1000;
  EXPECT_EQ(schaltbild::hinweis(p, de), "Gezeigt sind die ersten 400 von 1.000 Schritten.");
  EXPECT_EQ(schaltbild::hinweis(p, Zahlform::aus("en_US.UTF-8")), "Gezeigt sind die ersten 400 von 1,000 Schritten.");
  p.spalten = 400;
  EXPECT_FALSE(schaltbild::hinweis(p, de));
}

TEST(Schaltbild, NurDerSichtbareTeil) {
  Programmansicht p;
  p.qubits = 1;
  p.spalten = 10;
  for (int k = 0; k < 10; ++k) p.gatter.push_back(gatter("H", {0}, k));
  Bild bild(p, probeFarben(), {200, 300});
  EXPECT_EQ(bild.bei(schaltbild::x(0) - 18, 31), '-');   // column 0 lies left of the part
  EXPECT_EQ(bild.bei(schaltbild::x(4) - 18, 31), 'r');   // column 4 (x 253) inside
  EXPECT_EQ(bild.bei(schaltbild::x(9) - 18, 31), '-');
}

TEST(Schaltbild, UnvollstaendigeGatterWerdenKaesten) {
  Programmansicht p;
  p.qubits = 2;
  p.spalten = 8;
  const char* namen[] = {"CX", "CCX", "CZ", "CP", "CY", "SWAP", "M", "RESET"};
  for (int k = 0; k < 8; ++k) p.gatter.push_back(gatter(namen[k], {1}, k));
  p.gatter.push_back(gatter("MARK", {}, 0));
  p.gatter.push_back(gatter("DAMP", {}, 1));
  Bild bild(p);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bild.bei(schaltbild::x(k) - 18, 65), 'r') << namen[k];
  EXPECT_EQ(bild.bei(schaltbild::x(1) - 18, 31), 'r');  // DAMP without qubit: a box on row 0
}

// Every kind of gate once, in the default colours, for a look at the picture.
TEST(Schaltbild, AlleArtenZumAnsehen) {
  Programmansicht p;
  p.qubits = 4;
  p.spalten = 12;
  p.gatter = {gatter("H", {0}, 0),         gatter("CX", {2, 0}, 1),      gatter("CCX", {0, 3, 1}, 2),
              gatter("CZ", {1, 2}, 3),     gatter("CP", {0, 1}, 4, {M_PI / 2}), gatter("CY", {2, 3}, 4),
              gatter("SWAP", {0, 2}, 5),   gatter("XXZ", {1, 2}, 6, {1, 2}), gatter("MARK", {0, 1, 2, 3}, 7),
              gatter("DIFFUSE", {0, 1, 2, 3}, 8), gatter("RX", {0}, 9, {0.1}), gatter("SDG", {1}, 9),
              gatter("SXDG", {2}, 9),      gatter("RESET", {3}, 9),     gatter("BITFLIP", {0}, 10, {0.1}),
              gatter("DAMP", {1}, 10, {0.2}), gatter("U", {2}, 10, {1, 2, 3}), gatter("M", {3}, 10),
              gatter("M", {0}, 11),        gatter("X", {1}, 11)};
  p.gatter[17].bit = 5;
  p.gatter[19].bedingung = Bedingung{0, 1};
  Bild bild(p, Farben{});
  bild.sichern("schaltbild-alle-arten");
  EXPECT_EQ(bild.breite(), 46 + 46 * 12 + 20);
}

TEST(Schaltbild, Beschriftungen) {
  EXPECT_EQ(schaltbild::gatterText("SXDG"), "√X†");
  EXPECT_EQ(schaltbild::gatterText("RESET"), "|0⟩");
  EXPECT_EQ(schaltbild::gatterText("PHASEFLIP"), "PF");
  EXPECT_EQ(schaltbild::gatterText("U"), "U");
  auto de = Zahlform::aus("de_DE.UTF-8");
  EXPECT_EQ(ProgrammLeser::grad(M_PI / 2, de), "90°");
  EXPECT_EQ(ProgrammLeser::grad(0.1, de), "5,7°");
}

}  // namespace
