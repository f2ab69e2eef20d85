// Random native program texts for the reader's and converters' tests: reproducible from a seed, one
// instruction per line after a "QUBITS" line.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "profi/programm_leser.h"

namespace testprogramme {

// The native names that have an OpenQASM 2 form.
inline const std::vector<std::string>& umschreibbar() {
  static const std::vector<std::string> namen = {"I",   "H",  "X",    "Y",    "Z",  "S",   "SDG", "T",
                                                 "TDG", "SX", "SXDG", "RX",   "RY", "RZ",  "P",   "U",
                                                 "CX",  "CY", "CZ",   "SWAP", "CP", "CCX", "XXZ"};
  return namen;
}

// `zeilen` instructions on `qubits` wires (at least as many wires as the widest name needs), drawn from
// `namen`; angles in -2π … 2π with all their digits, XXZ anisotropies in -2 … 2. "M" measures into a bit
// below the qubit count, "IF" conditions one of the other names on such a bit; "MARK" and noise get
// their native arguments.
inline std::string native(std::mt19937_64& zufall, int qubits, int zeilen,
                          const std::vector<std::string>& namen) {
  std::uniform_real_distribution<double> winkel(-6.283185307179586, 6.283185307179586);
  std::uniform_real_distribution<double> anteil(0.0, 1.0);
  std::uniform_int_distribution<int> wahl(0, static_cast<int>(namen.size()) - 1);
  std::uniform_int_distribution<int> draht(0, qubits - 1);
  std::string text = "QUBITS ";
  text += std::to_string(qubits);
  text += '\n';
  for (int z = 0; z < zeilen; ++z) {
    std::string name = namen[static_cast<size_t>(wahl(zufall))];
    std::string zeile;
    if (name == "IF") {
      zeile = "IF ";
      zeile += std::to_string(draht(zufall));
      zeile += ' ';
      zeile += std::to_string(zufall() % 2);
      zeile += ' ';
      do name = namen[static_cast<size_t>(wahl(zufall))];
      while (name == "IF" || name == "MARK" || name == "DIFFUSE");
    }
    const ProgrammLeser::Form f = ProgrammLeser::form().at(name);
    if (f.qubits > qubits) {
      --z;
      continue;
    }
    zeile += name;
    if (name == "M") {
      for (int i = 0; i < 2; ++i) (zeile += ' ') += std::to_string(draht(zufall));
    } else if (name == "MARK") {
      (zeile += ' ') += std::to_string(zufall() % (1ULL << qubits));
    } else {
      std::vector<int> frei(static_cast<size_t>(qubits));
      for (int i = 0; i < qubits; ++i) frei[static_cast<size_t>(i)] = i;
      std::shuffle(frei.begin(), frei.end(), zufall);
      for (int i = 0; i < f.qubits; ++i) (zeile += ' ') += std::to_string(frei[static_cast<size_t>(i)]);
      const bool rauschen = name == "BITFLIP" || name == "PHASEFLIP" || name == "DAMP";
      for (int i = 0; i < f.parameter; ++i) {
        const double w = rauschen                    ? anteil(zufall)
                         : (name == "XXZ" && i == 1) ? winkel(zufall) / 3.14159
                                                     : winkel(zufall);
        (zeile += ' ') += ProgrammLeser::zahl(w);
      }
    }
    (text += zeile) += '\n';
  }
  return text;
}

}  // namespace testprogramme
