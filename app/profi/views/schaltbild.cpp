/*
 * Paints a quantum circuit with cairo and supplies its size, a hint about cut-off steps and a
 * one-line description. zeichnen() draws the wires first and the gates over them, because filled
 * boxes and targets are meant to cover the wire beneath. gatterZeichnen() picks a symbol by gate
 * name and composes it from the small helpers above it. Size and drawing share gezeigteSpalten(),
 * so the area reserved and the columns painted agree.
 */
#include "profi/views/schaltbild.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

#include "kern/gatter_tabelle.h"

namespace schaltbild {
namespace {

void farbe(cairo_t* cr, const Farbe& f) { cairo_set_source_rgba(cr, f.rot, f.gruen, f.blau, f.alpha); }

// Text centred on (mx, my), in the monospaced system font at `groesse` pixels.
void text(cairo_t* cr, const std::string& t, double mx, double my, double groesse, bool halbfett, const Farbe& f) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* schrift = pango_font_description_from_string("Monospace");
  // An absolute size is given in Pango units and does not depend on the font resolution of the
  // screen.
  pango_font_description_set_absolute_size(schrift, groesse * PANGO_SCALE);
  pango_font_description_set_weight(schrift, halbfett ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, schrift);
  pango_layout_set_text(layout, t.c_str(), static_cast<int>(t.size()));
  PangoRectangle tinte, logisch;
  pango_layout_get_pixel_extents(layout, &tinte, &logisch);
  farbe(cr, f);
  // Centres the logical box, not the ink, so labels with and without descenders share one line. A
  // layout 30 pixels wide with logisch.x at 0 starts at mx - 15.
  cairo_move_to(cr, mx - logisch.width / 2.0 - logisch.x, my - logisch.height / 2.0 - logisch.y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(schrift);
  g_object_unref(layout);
}

void linie(cairo_t* cr, double x0, double y0, double x1, double y1, double breite, const Farbe& f) {
  farbe(cr, f);
  cairo_set_line_width(cr, breite);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// cairo_arc joins an existing current point to the circle with a line. The callers draw linie()
// first, and its stroke leaves the path empty.
void punkt(cairo_t* cr, double mx, double my, const Farben& fa) {
  farbe(cr, fa.marke);
  cairo_arc(cr, mx, my, 4.5, 0, 2 * M_PI);
  cairo_fill(cr);
}

void ziel(cairo_t* cr, double mx, double my, const Farben& fa) {
  cairo_arc(cr, mx, my, 10, 0, 2 * M_PI);
  farbe(cr, fa.fuellung);
  // Keeps the path for the outline. The fill hides the connecting line inside the circle, and the
  // cross is then drawn on top.
  cairo_fill_preserve(cr);
  farbe(cr, fa.marke);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);
  linie(cr, mx - 10, my, mx + 10, my, 1.4, fa.marke);
  linie(cr, mx, my - 10, mx, my + 10, 1.4, fa.marke);
}

void rundeck(cairo_t* cr, double x0, double y0, double b, double h, double r) {
  // Text drawn earlier can leave a current point behind; without a new sub-path, a line would run
  // from it to the first corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x0 + b - r, y0 + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x0 + b - r, y0 + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x0 + r, y0 + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void kasten(cairo_t* cr, double x0, double y0, double b, double h, const Farben& fa, bool gestrichelt) {
  rundeck(cr, x0, y0, b, h, 6);
  farbe(cr, fa.fuellung);
  cairo_fill_preserve(cr);
  farbe(cr, fa.marke);
  cairo_set_line_width(cr, 1.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10);
  if (gestrichelt) {
    const double muster[] = {3, 2};
    cairo_set_dash(cr, muster, 2, 0);
  }
  cairo_stroke(cr);
  // Back to a solid line, so that strokes made later in the same cairo state are not dashed.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Characters, not bytes: "√X†" has three.
size_t zeichen(const std::string& t) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "√X†" is 3 + 1 + 3 = 7 bytes,
  // of which three start a character.
  return static_cast<size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A box on one row with its label and an optional second line.
void gatterKasten(cairo_t* cr, double mx, double my, const std::string& beschrift,
                  const std::optional<std::string>& zweite, const Farben& fa, bool gestrichelt = false) {
  kasten(cr, mx - 18, my - 13, 36, 26, fa, gestrichelt);
  // The label moves up 4 pixels to make room for a second line. From four characters on it shrinks
  // from 11 to 9 pixels, as the box stays 36 wide whatever the text.
  text(cr, beschrift, mx, zweite ? my - 4 : my, zeichen(beschrift) < 4 ? 11 : 9, true, fa.marke);
  if (zweite) text(cr, *zweite, mx, my + 7, 8, false, fa.zweit);
}

bool einer(const std::string& n, std::initializer_list<const char*> namen) {
  for (const char* k : namen)
    if (n == k) return true;
  return false;
}

// Every branch checks the number of wires before indexing them. A gate with too few falls through
// to the last branch: a CX with one qubit becomes a plain labelled box on that row.
void gatterZeichnen(cairo_t* cr, const Gatter& g, const Farben& fa, const Zahlform& zf) {
  const double mx = x(g.spalte);
  const auto& q = g.qubits;
  const std::string& n = g.name;
  std::optional<std::string> winkel;
  if (!g.winkel.empty()) winkel = ProgrammLeser::grad(g.winkel[0], zf);

  if (n == "CX" && q.size() >= 2) {
    linie(cr, mx, y(q[0]), mx, y(q[1]), 1.4, fa.marke);
    punkt(cr, mx, y(q[0]), fa);
    ziel(cr, mx, y(q[1]), fa);
  } else if (n == "CCX" && q.size() >= 3) {
    // The line spans the outermost of the three wires, since the target may lie between the
    // controls. With controls 0 and 2 and target 1 it runs from wire 0 to wire 2, and the target
    // covers its middle.
    auto [lo, hi] = std::minmax({q[0], q[1], q[2]});
    linie(cr, mx, y(lo), mx, y(hi), 1.4, fa.marke);
    punkt(cr, mx, y(q[0]), fa);
    punkt(cr, mx, y(q[1]), fa);
    ziel(cr, mx, y(q[2]), fa);
  } else if (n == "CZ" && q.size() >= 2) {
    linie(cr, mx, y(q[0]), mx, y(q[1]), 1.4, fa.marke);
    punkt(cr, mx, y(q[0]), fa);
    punkt(cr, mx, y(q[1]), fa);
  } else if ((n == "CP" || n == "CY") && q.size() >= 2) {
    linie(cr, mx, y(q[0]), mx, y(q[1]), 1.4, fa.marke);
    punkt(cr, mx, y(q[0]), fa);
    gatterKasten(cr, mx, y(q[1]), gatterText(n), n == "CP" ? winkel : std::nullopt, fa);
  } else if (n == "SWAP" && q.size() >= 2) {
    linie(cr, mx, y(q[0]), mx, y(q[1]), 1.4, fa.marke);
    for (int r : {q[0], q[1]}) {
      linie(cr, mx - 6, y(r) - 6, mx + 6, y(r) + 6, 1.6, fa.marke);
      linie(cr, mx + 6, y(r) - 6, mx - 6, y(r) + 6, 1.6, fa.marke);
    }
  } else if (einer(n, {"XXZ", "MARK", "DIFFUSE"})) {
    // Without qubits the minimum and maximum below would be end iterators, which must not be
    // dereferenced, so nothing is drawn.
    if (q.empty()) return;
    auto [lo, hi] = std::minmax_element(q.begin(), q.end());
    double y0 = y(*lo), y1 = y(*hi);
    // One box reaches from the lowest to the highest wire and also covers wires in between that
    // the gate does not use: qubits 1 and 3 hide wire 2 as well.
    kasten(cr, mx - 18, y0 - 13, 36, y1 - y0 + 26, fa, false);
    text(cr, gatterText(n), mx, (y0 + y1) / 2, 9, true, fa.marke);
  } else if (n == "M" && !q.empty()) {
    // The second line names the bit that receives the result. Without an explicit bit it is the
    // qubit's own number, so measuring qubit 2 reads "→b2".
    gatterKasten(cr, mx, y(q[0]), gatterText(n), std::string("→b").append(ganzeZahlText(g.bit ? *g.bit : q[0])), fa);
  } else if (einer(n, {"BITFLIP", "PHASEFLIP", "DAMP"}) && !q.empty()) {
    gatterKasten(cr, mx, y(q[0]), gatterText(n), std::nullopt, fa, true);
  } else {
    // The single-qubit gates, and any gate that lacks the wires its kind needs.
    bool mitWinkel = einer(n, {"RX", "RY", "RZ", "P"});
    // A gate without any wire is put on row 0.
    gatterKasten(cr, mx, y(q.empty() ? 0 : q[0]), gatterText(n), mitWinkel ? winkel : std::nullopt, fa);
  }
}

}  // namespace

int gezeigteSpalten(const Programmansicht& p) { return std::clamp(p.spalten, 0, kSpaltenGrenze); }

Groesse groesse(const Programmansicht& p) {
  // At least one column is reserved, so a program without steps still gets a stretch of wire.
  int n = std::max(gezeigteSpalten(p), 1);
  return {static_cast<int>(kLinks + kSpalte * n + 20), static_cast<int>(2 * kOben + kZeile * p.qubits)};
}

std::optional<std::string> hinweis(const Programmansicht& p, const Zahlform& zahlform) {
  // Exactly kSpaltenGrenze columns still fit, so the hint starts with one more.
  if (p.spalten <= kSpaltenGrenze) return std::nullopt;
  return "Gezeigt sind die ersten " + ganzeZahlText(kSpaltenGrenze) + " von " + zahlform.ganz(p.spalten) +
         " Schritten.";
}

std::string beschriftung(const Programmansicht& p) {
  return "Schaltbild mit " + ganzeZahlText(p.qubits) + " Qubits und " +
         ganzeZahlText(static_cast<long long>(p.gatter.size())) + " Gattern";
}

std::string gatterText(const std::string& name) {
  // A gate the table does not know, or one without a symbol there, is labelled with its own name.
  const Kern::GatterArt* art = Kern::gatterArt(name);
  return art && !art->symbol.empty() ? std::string(art->symbol) : name;
}

void zeichnen(cairo_t* cr, const Programmansicht& p, const Farben& farben, const Zahlform& zahlform,
              Bereich sichtbar) {
  const int n = gezeigteSpalten(p);
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int q = 0; q < p.qubits; ++q) {
    // The wire is cut to the visible range plus 2 pixels on either side. If that range misses the
    // wire, von is not below bis and no line is drawn.
    double von = std::max(kLinks - 6, sichtbar.links - 2);
    double bis = std::min(kLinks + kSpalte * std::max(n, 1) + 10, sichtbar.rechts + 2);
    // A one-pixel wire fills the pixel row at y(q) (centred half a pixel below it), crisp at any zoom of 1.
    if (von < bis) linie(cr, von, y(q) + 0.5, bis, y(q) + 0.5, 1, farben.draht);
    if (sichtbar.links <= kLinks && sichtbar.rechts >= 0)
      text(cr, std::string("q").append(ganzeZahlText(q)), kLinks - 22, y(q), 11, false, farben.zweit);
  }
  for (const Gatter& g : p.gatter) {
    // Columns beyond the limit have no room in groesse(), and negative ones have no place on the
    // wires.
    if (g.spalte >= n || g.spalte < 0) continue;
    double mx = x(g.spalte);
    // One column of slack on both sides keeps gates that are only partly in view.
    if (mx + kSpalte < sichtbar.links || mx - kSpalte > sichtbar.rechts) continue;
    // The helpers change cap, join and dash; saving per gate keeps those changes from the next
    // one.
    cairo_save(cr);
    gatterZeichnen(cr, g, farben, zahlform);
    cairo_restore(cr);
    if (g.bedingung) {
      // The condition stands above the topmost wire the gate uses, 17 pixels from its centre,
      // where a box ends at 13. A gate on qubits 3 and 1 that needs bit 0 to be 1 gets "b0=1"
      // above wire 1.
      int oben = g.qubits.empty() ? 0 : *std::min_element(g.qubits.begin(), g.qubits.end());
      std::string marke = std::string("b").append(ganzeZahlText(g.bedingung->bit)).append("=");
      text(cr, marke.append(ganzeZahlText(g.bedingung->wert)), mx, y(oben) - 17,
           8, false, farben.bedingung);
    }
  }
  cairo_restore(cr);
}

}  // namespace schaltbild
