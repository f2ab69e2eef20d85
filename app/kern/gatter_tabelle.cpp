/*
 * Keeps the facts about each instruction in one compile-time table and answers from it: all rows,
 * the row of one name, and the names as one text. The rows are constant and live as long as the
 * program, so pointers and views into them stay valid. Lookup and name list both read the same
 * rows, so a new row shows up in both without a further edit.
 */
#include "kern/gatter_tabelle.h"

#include <array>

namespace Kern {
namespace {

// The first number counts the whole-number operands, not always qubits: M has 2, a qubit and a
// bit. The second counts the parameters, such as 1 angle for RX, 3 for U or the probability of
// BITFLIP. The words in braces are stored as they stand; nothing here fills them in. The size is
// written out: a row beyond 30 does not compile, while removing one without lowering the number
// leaves an unfilled row at the end.
constexpr std::array<GatterArt, 30> kTabelle = {{
    {"I", 1, 0, "id", "I", "Nichts tun (I) auf Qubit {q0}", "Identität: tut nichts."},
    {"H", 1, 0, "h", "H", "Münze schnippen (H) auf Qubit {q0}",
     "Hadamard: bringt ein Qubit in eine gleichmäßige Überlagerung von 0 und 1, wie eine Münze in der Luft."},
    {"X", 1, 0, "x", "X", "Umdrehen (X) auf Qubit {q0}", "X: dreht 0 und 1 um, wie ein klassisches NICHT."},
    {"Y", 1, 0, "y", "Y", "Umdrehen mit Phase (Y) auf Qubit {q0}",
     "Y: dreht 0 und 1 um und gibt dabei eine Phase mit, eine halbe Drehung um die Y-Achse."},
    {"Z", 1, 0, "z", "Z", "Phase umkehren (Z) auf Qubit {q0}",
     "Z: kehrt die Phase der 1 um, die 0 bleibt, wie sie ist."},
    {"S", 1, 0, "s", "S", "Viertelphase (S) auf Qubit {q0}", "S: Viertelphase, +90°."},
    {"SDG", 1, 0, "sdg", "S†", "Viertelphase zurück (S†) auf Qubit {q0}", "S†: Viertelphase zurück, −90°."},
    {"T", 1, 0, "t", "T", "Achtelphase (T) auf Qubit {q0}", "T: Achtelphase, +45°."},
    {"TDG", 1, 0, "tdg", "T†", "Achtelphase zurück (T†) auf Qubit {q0}", "T†: Achtelphase zurück, −45°."},
    {"SX", 1, 0, "sx", "√X", "Halbes Umdrehen (√X) auf Qubit {q0}",
     "√X: halbes Umdrehen; zweimal hintereinander ergibt X."},
    {"SXDG", 1, 0, "sxdg", "√X†", "Halbes Umdrehen zurück (√X†) auf Qubit {q0}",
     "√X†: halbes Umdrehen zurück; hebt √X auf."},
    {"RX", 1, 1, "rx", "RX", "Drehen um die X-Achse um {winkel} (RX) auf Qubit {q0}",
     "RX(θ): dreht das Qubit um die X-Achse um den Winkel θ (im Bogenmaß)."},
    {"RY", 1, 1, "ry", "RY", "Drehen um die Y-Achse um {winkel} (RY) auf Qubit {q0}",
     "RY(θ): dreht das Qubit um die Y-Achse um θ; verteilt die Wahrscheinlichkeit stufenlos zwischen 0 und 1."},
    {"RZ", 1, 1, "rz", "RZ", "Drehen um die Z-Achse um {winkel} (RZ) auf Qubit {q0}",
     "RZ(θ): dreht das Qubit um die Z-Achse um θ; ändert nur die Phase, nicht die Wahrscheinlichkeit."},
    {"P", 1, 1, "p", "P", "Phase um {winkel} (P) auf Qubit {q0}",
     "P(λ): gibt der 1 die Phase λ, die 0 bleibt, wie sie ist."},
    {"U", 1, 3, "u", "U", "Allgemeine Drehung (U) auf Qubit {q0}", "U(θ, φ, λ): allgemeine Drehung eines Qubits."},
    {"CX", 2, 0, "cx", "", "Wenn-dann (CX) von Qubit {q0} auf Qubit {q1}",
     "CX (CNOT): wenn das erste Qubit 1 ist, wird das zweite umgedreht. Damit entsteht Verschränkung."},
    {"CY", 2, 0, "cy", "Y", "Wenn-dann mit Y (CY) von Qubit {q0} auf Qubit {q1}",
     "CY: wenn das erste Qubit 1 ist, wirkt Y auf das zweite."},
    {"CZ", 2, 0, "cz", "", "Gemeinsame Phase (CZ) von Qubit {q0} und {q1}",
     "CZ: wenn beide Qubits 1 sind, kehrt sich die Phase um."},
    {"SWAP", 2, 0, "swap", "", "Tauschen (SWAP) von Qubit {q0} und {q1}", "SWAP: tauscht die Zustände zweier Qubits."},
    {"CP", 2, 1, "cp", "P", "Gemeinsame Phase um {winkel} (CP) von Qubit {q0} und {q1}",
     "CP(λ): wenn beide Qubits 1 sind, kommt die Phase λ hinzu."},
    {"CCX", 3, 0, "ccx", "", "Doppel-Wenn-dann (Toffoli) von Qubit {q0} und {q1} auf Qubit {q2}",
     "Toffoli (CCX): wenn beide ersten Qubits 1 sind, wird das dritte umgedreht."},
    // OpenQASM 2 has no XXZ; the converter writes it as rxx, ryy and rzz.
    {"XXZ", 2, 2, "", "XXZ", "Kopplung (XXZ) von Qubit {q0} und {q1}",
     "XXZ(θ, Δ): Kopplung zweier Plätze wie im Teilchenlabor."},
    {"M", 2, 0, "measure", "M", "Messen: Qubit {q0} in Bit {bit}", "M q c: misst Qubit q und legt das Ergebnis in Bit c."},
    {"RESET", 1, 0, "reset", "|0⟩", "Auf 0 zurücksetzen: Qubit {q0}", "reset: setzt ein Qubit auf 0 zurück."},
    {"BITFLIP", 1, 1, "", "BF", "Rauschen: Qubit {q0} klappt mit {prozent} % um",
     "BITFLIP q p: Rauschen, das Qubit klappt mit Wahrscheinlichkeit p um."},
    {"PHASEFLIP", 1, 1, "", "PF", "Rauschen: Phase von Qubit {q0} kippt mit {prozent} %",
     "PHASEFLIP q p: Rauschen, die Phase kippt mit Wahrscheinlichkeit p."},
    {"DAMP", 1, 1, "", "AD", "Rauschen: Qubit {q0} verliert Energie mit {prozent} %",
     "DAMP q p: Rauschen, das Qubit verliert mit Wahrscheinlichkeit p Energie."},
    // MARK takes a state number, which the reader leaves to the library (no parameter here).
    {"MARK", 0, 0, "", "Or.", "Orakel: markiert den gesuchten Zustand", "MARK k: Orakel, markiert den Zustand k."},
    {"DIFFUSE", 0, 0, "", "Diff", "Diffusion über alle Qubits", "DIFFUSE: Grover-Diffusion über alle Qubits."},
}};

}  // namespace

// Hands out a view, not a copy, in the order of the rows above.
std::span<const GatterArt> gatterTabelle() { return kTabelle; }

// Goes through the rows and returns the first whose name is equal, so a second row of the same
// name would never be found. The comparison is exact: "CX" has a row, "cx" gives null although
// that word stands in the same row. "IF" gives null too, so callers must handle a null result even
// for a name the list below contains.
const GatterArt* gatterArt(std::string_view name) {
  for (const GatterArt& a : kTabelle)
    if (a.name == name) return &a;
  return nullptr;
}

// The names in row order, joined by commas: "I, H, X" and so on up to "DIFFUSE, IF".
const std::string& erlaubteGatter() {
  // Built on the first call, which the language makes safe when several threads arrive together.
  // The string is deliberately never freed, so the reference still holds while other static
  // objects are destroyed at program end.
  static const std::string& text = *new std::string([] {
    std::string t;
    for (const GatterArt& a : kTabelle) t.append(a.name).append(", ");
    // Every name has already been given its ", ", so the last word needs no separator of its own.
    // IF is added by hand because it has no row in the table.
    return t + "IF";
  }());
  return text;
}

}  // namespace Kern
