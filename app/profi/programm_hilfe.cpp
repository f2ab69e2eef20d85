/*
 * Joins two sources of help text: sentences written out here and, for rows left empty, the ones
 * the gate table already holds, so a native instruction's wording is kept in one place. The list
 * overload fills the table on its first call; the lookup overload builds a hash index from that
 * list on its own first call, which fills the table if nobody asked for it before. Both hand out
 * views, so the texts behind them must live as long as the process.
 */
#include "profi/programm_hilfe.h"

#include <string>
#include <unordered_map>

#include "kern/gatter_tabelle.h"

namespace ProgrammLeser {

const std::vector<std::pair<std::string_view, std::string_view>>& hilfe() {
  // The native instructions' sentences come from the gate table; the other keywords are OpenQASM's.
  static const std::vector<std::pair<std::string_view, std::string_view>> tabelle = [] {
    // An empty text marks a row to be filled below. Such a row needs a gate whose name is the
    // keyword in upper case; a keyword without one, such as "cnot" or "u3", carries its sentence
    // here.
    std::vector<std::pair<std::string_view, std::string_view>> t = {
        {"h", {}},
        {"x", {}},
        {"y", {}},
        {"z", {}},
        {"s", {}},
        {"sdg", {}},
        {"t", {}},
        {"tdg", {}},
        {"sx", {}},
        {"sxdg", {}},
        {"id", "Identität: tut nichts."},
        {"i", {}},
        {"rx", {}},
        {"ry", {}},
        {"rz", {}},
        {"p", {}},
        {"u1", "u1(λ): Phase λ auf der 1, wie P(λ)."},
        {"u", {}},
        {"u3", "u3(θ, φ, λ): allgemeine Drehung eines Qubits, wie U."},
        {"u2", "u2(φ, λ): Drehung um 90° mit zwei Phasen."},
        {"cx", {}},
        {"cnot", "CNOT: wenn das erste Qubit 1 ist, wird das zweite umgedreht."},
        {"cy", {}},
        {"cz", {}},
        {"cp", {}},
        {"cu1", "cu1(λ): wie CP(λ); wenn beide Qubits 1 sind, kommt die Phase λ hinzu."},
        {"swap", {}},
        {"ccx", {}},
        {"ch", "CH: wenn das erste Qubit 1 ist, wirkt Hadamard auf das zweite."},
        {"crx", "CRX(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die X-Achse um θ."},
        {"cry", "CRY(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die Y-Achse um θ."},
        {"crz", "CRZ(θ): wenn das erste Qubit 1 ist, dreht sich das zweite um die Z-Achse um θ."},
        {"rxx", "RXX(θ): gemeinsame Drehung zweier Qubits um XX."},
        {"ryy", "RYY(θ): gemeinsame Drehung zweier Qubits um YY."},
        {"rzz", "RZZ(θ): gemeinsame Phase zweier Qubits um ZZ, typisch für QAOA."},
        {"iswap", "iSWAP: tauscht zwei Qubits und gibt dem Tausch die Phase i."},
        {"xxz", {}},
        {"measure", "measure: misst ein Qubit und legt das Ergebnis in ein klassisches Bit."},
        {"m", {}},
        {"reset", {}},
        {"barrier", "barrier: nur eine Trennlinie für Übersetzer; rechnet nichts."},
        {"if", "if: führt das folgende Gatter nur aus, wenn das klassische Bit den Wert hat."},
        {"qreg", "qreg q[n]: legt n Qubits an (OpenQASM 2)."},
        {"creg", "creg c[n]: legt n klassische Bits für Messergebnisse an (OpenQASM 2)."},
        {"qubit", "qubit[n]: legt n Qubits an (OpenQASM 3)."},
        {"bit", "bit[n]: legt n klassische Bits für Messergebnisse an (OpenQASM 3)."},
        {"include", "include: lädt die Standardgatter, „qelib1.inc“ bei Version 2, „stdgates.inc“ bei Version 3."},
        {"openqasm", "OPENQASM: Version der Sprache, 2.0 oder 3.0."},
        {"gate", "gate: definiert ein eigenes Gatter aus bekannten."},
        {"qubits", "QUBITS n: Zahl der Qubits im Phasenhof-Format."},
        {"bitflip", {}},
        {"phaseflip", {}},
        {"damp", {}},
        {"mark", {}},
        {"diffuse", {}},
    };
    for (auto& [schluessel, text] : t) {
      if (!text.empty()) continue;
      std::string gross(schluessel);
      // Shifts by the distance between the cases, so "sdg" becomes "SDG". This holds for the
      // letters a to z only: a keyword with a digit, such as "cu1", must bring its own text and so
      // never gets here.
      for (char& c : gross) c = static_cast<char>(c - 'a' + 'A');
      // The result is used without a null test, which is why an empty row has to match a gate name
      // exactly.
      text = Kern::gatterArt(gross)->hilfe;
    }
    return t;
  }();
  return tabelle;
}

std::string_view hilfe(std::string_view schluessel) {
  // Keys must be unique in the table, since the index keeps one row per keyword.
  static const std::unordered_map<std::string_view, std::string_view> nachSchluessel(hilfe().begin(),
                                                                                     hilfe().end());
  const auto it = nachSchluessel.find(schluessel);
  // The comparison is exact, so "H" finds nothing and gives the empty view although "h" has a
  // sentence.
  return it == nachSchluessel.end() ? std::string_view() : it->second;
}

}  // namespace ProgrammLeser
