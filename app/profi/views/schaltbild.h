// The circuit diagram as drawing: one wire per qubit, the gates of a Programmansicht in their columns, into
// any cairo context (a widget's visible part or an image surface). Pure drawing, no GTK widget: colours and
// the number format come in as arguments. Lengths are pixels.
#pragma once

#include <optional>
#include <string>

#include <cairo.h>

#include "profi/programm_leser.h"
#include "profi/zahlform.h"

namespace schaltbild {

inline constexpr double kSpalte = 46;   // column width
inline constexpr double kZeile = 34;    // row height
inline constexpr double kLinks = 46;    // where column 0 begins
inline constexpr double kOben = 14;     // where row 0 begins
inline constexpr int kSpaltenGrenze = 400;

struct Farbe {
  double rot = 0, gruen = 0, blau = 0, alpha = 1;
};

struct Farben {
  Farbe draht{0.5, 0.5, 0.5, 0.55};   // wires: the secondary colour at 0.55
  Farbe marke{0.21, 0.52, 0.89, 1};   // lines, dots, outlines, gate labels: the accent colour
  Farbe fuellung{1, 1, 1, 1};         // box fill: the view's background
  Farbe zweit{0.5, 0.5, 0.5, 1};      // wire, angle and bit labels
  Farbe bedingung{0.96, 0.47, 0, 1};  // condition labels: orange
};

// Centre of column k and of row q.
inline double x(int spalte) { return kLinks + kSpalte * spalte + kSpalte / 2; }
inline double y(int zeile) { return kOben + kZeile * zeile + kZeile / 2; }

// Columns drawn: min(spalten, 400).
int gezeigteSpalten(const Programmansicht& p);

struct Groesse {
  int breite = 0, hoehe = 0;
};
// The canvas: 46 + 46·max(n, 1) + 20 wide, 28 + 34·qubits high.
Groesse groesse(const Programmansicht& p);

// "Gezeigt sind die ersten 400 von <spalten> Schritten." when more than 400 columns; nothing otherwise.
std::optional<std::string> hinweis(const Programmansicht& p, const Zahlform& zahlform);

// "Schaltbild mit <qubits> Qubits und <gates> Gattern" (every gate counted).
std::string beschriftung(const Programmansicht& p);

// The label of a gate's box from the gate table: "S†" for SDG, "|0⟩" for RESET, the name itself for most
// and for names outside the table.
std::string gatterText(const std::string& name);

struct Bereich {
  double links = -1e300, rechts = 1e300;  // the horizontal part that must be drawn
};

// Draws wires and gates, gates only in the first min(spalten, 400) columns and only where they reach into
// `sichtbar`. A gate with fewer qubits than its kind needs is drawn as a plain box.
void zeichnen(cairo_t* cr, const Programmansicht& p, const Farben& farben, const Zahlform& zahlform,
              Bereich sichtbar = {});

}  // namespace schaltbild
