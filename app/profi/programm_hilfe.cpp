#include "profi/programm_hilfe.h"

#include <unordered_map>

namespace ProgrammLeser {

const std::vector<std::pair<std::string_view, std::string_view>>& hilfe() {
  static const std::vector<std::pair<std::string_view, std::string_view>> tabelle = {
      {"h",
       "Hadamard: bringt ein Qubit in eine gleichmäßige Überlagerung von 0 und 1, wie eine Münze in der "
       "Luft."},
      {"x", "X: dreht 0 und 1 um, wie ein klassisches NICHT."},
      {"y", "Y: dreht 0 und 1 um und gibt dabei eine Phase mit, eine halbe Drehung um die Y-Achse."},
      {"z", "Z: kehrt die Phase der 1 um, die 0 bleibt, wie sie ist."},
      {"s", "S: Viertelphase, +90°."},
      {"sdg", "S†: Viertelphase zurück, −90°."},
      {"t", "T: Achtelphase, +45°."},
      {"tdg", "T†: Achtelphase zurück, −45°."},
      {"sx", "√X: halbes Umdrehen; zweimal hintereinander ergibt X."},
      {"sxdg", "√X†: halbes Umdrehen zurück; hebt √X auf."},
      {"id", "Identität: tut nichts."},
      {"i", "Identität: tut nichts."},
      {"rx", "RX(θ): dreht das Qubit um die X-Achse um den Winkel θ (im Bogenmaß)."},
      {"ry",
       "RY(θ): dreht das Qubit um die Y-Achse um θ; verteilt die Wahrscheinlichkeit stufenlos zwischen 0 und "
       "1."},
      {"rz",
       "RZ(θ): dreht das Qubit um die Z-Achse um θ; ändert nur die Phase, nicht die Wahrscheinlichkeit."},
      {"p", "P(λ): gibt der 1 die Phase λ, die 0 bleibt, wie sie ist."},
      {"u1", "u1(λ): Phase λ auf der 1, wie P(λ)."},
      {"u", "U(θ, φ, λ): allgemeine Drehung eines Qubits."},
      {"u3", "u3(θ, φ, λ): allgemeine Drehung eines Qubits, wie U."},
      {"u2", "u2(φ, λ): Drehung um 90° mit zwei Phasen."},
      {"cx",
       "CX (CNOT): wenn das erste Qubit 1 ist, wird das zweite umgedreht. Damit entsteht Verschränkung."},
      {"cnot", "CNOT: wenn das erste Qubit 1 ist, wird das zweite umgedreht."},
      {"cy", "CY: wenn das erste Qubit 1 ist, wirkt Y auf das zweite."},
      {"cz", "CZ: wenn beide Qubits 1 sind, kehrt sich die Phase um."},
      {"cp", "CP(λ): wenn beide Qubits 1 sind, kommt die Phase λ hinzu."},
      {"cu1", "cu1(λ): wie CP(λ); wenn beide Qubits 1 sind, kommt die Phase λ hinzu."},
      {"swap", "SWAP: tauscht die Zustände zweier Qubits."},
      {"ccx", "Toffoli (CCX): wenn beide ersten Qubits 1 sind, wird das dritte umgedreht."},
      {"ch", "CH: wenn das erste Qubit 1 ist, wirkt Hadamard auf das zweite."},
      {"crx", "CRX(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die X-Achse um θ."},
      {"cry", "CRY(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die Y-Achse um θ."},
      {"crz", "CRZ(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die Z-Achse um θ."},
      {"rxx", "RXX(θ): gemeinsame Drehung zweier Qubits um XX."},
      {"ryy", "RYY(θ): gemeinsame Drehung zweier Qubits um YY."},
      {"rzz", "RZZ(θ): gemeinsame Phase zweier Qubits um ZZ, typisch für QAOA."},
      {"iswap", "iSWAP: tauscht zwei Qubits und gibt dem Tausch die Phase i."},
      {"xxz", "XXZ(θ, Δ): Kopplung zweier Plätze wie im Teilchenlabor."},
      {"measure", "measure: misst ein Qubit und legt das Ergebnis in ein klassisches Bit."},
      {"m", "M q c: misst Qubit q und legt das Ergebnis in Bit c."},
      {"reset", "reset: setzt ein Qubit auf 0 zurück."},
      {"barrier", "barrier: nur eine Trennlinie für Übersetzer; rechnet nichts."},
      {"if", "if: führt das folgende Gatter nur aus, wenn das klassische Bit den Wert hat."},
      {"qreg", "qreg q[n]: legt n Qubits an (OpenQASM 2)."},
      {"creg", "creg c[n]: legt n klassische Bits für Messergebnisse an (OpenQASM 2)."},
      {"qubit", "qubit[n]: legt n Qubits an (OpenQASM 3)."},
      {"bit", "bit[n]: legt n klassische Bits für Messergebnisse an (OpenQASM 3)."},
      {"include",
       "include: lädt die Standardgatter, „qelib1.inc“ bei Version 2, „stdgates.inc“ bei Version 3."},
      {"openqasm", "OPENQASM: Version der Sprache, 2.0 oder 3.0."},
      {"gate", "gate: definiert ein eigenes Gatter aus bekannten."},
      {"qubits", "QUBITS n: Zahl der Qubits im Phasenhof-Format."},
      {"bitflip", "BITFLIP q p: Rauschen, das Qubit klappt mit Wahrscheinlichkeit p um."},
      {"phaseflip", "PHASEFLIP q p: Rauschen, die Phase kippt mit Wahrscheinlichkeit p."},
      {"damp", "DAMP q p: Rauschen, das Qubit verliert mit Wahrscheinlichkeit p Energie."},
      {"mark", "MARK k: Orakel, markiert den Zustand k."},
      {"diffuse", "DIFFUSE: Grover-Diffusion über alle Qubits."},
  };
  return tabelle;
}

std::string_view hilfe(std::string_view schluessel) {
  static const std::unordered_map<std::string_view, std::string_view> nachSchluessel(hilfe().begin(),
                                                                                     hilfe().end());
  const auto it = nachSchluessel.find(schluessel);
  return it == nachSchluessel.end() ? std::string_view() : it->second;
}

}  // namespace ProgrammLeser
