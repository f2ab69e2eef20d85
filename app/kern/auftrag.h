// One job for the simulation library as a typed value: qubits, shots, seed, the answer wanted with its
// arguments, the run-wide options and the instruction lines. `text()` writes the native program text;
// it is the one place in the application that writes the job's header line. A plain value, no checks:
// the library refuses what it cannot run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kern {

// The answer a job asks for; the header's output word.
enum class Ausgabe {
  proben,     // "samples": sampled answers (arguments: none, "packed", or "top" k)
  erwartung,  // "z": the expectation value of Z on the qubits of a mask (argument: the mask)
  zustand,    // "state": the full state vector
  netz,       // "netz": a tensor-network question (arguments: the question and its words)
  reihe,      // "reihe": an occupation series (arguments: preparation count, per block, blocks)
  grover,     // "grover": a Grover search without instruction lines (arguments: target, rounds)
};

// Where the run computes ("device=").
enum class Geraet { automatisch, prozessor, grafikchip };
// Number precision of the run ("precision=").
enum class Genauigkeit { exakt, einfach };

// The words the header uses.
std::string_view wort(Ausgabe a);
std::string_view wort(Geraet g);        // "auto", "cpu", "gpu"
std::string_view wort(Genauigkeit g);   // "exact", "single"
// The option from its header word; nothing for any other text.
std::optional<Geraet> geraetAus(std::string_view wort);
std::optional<Genauigkeit> genauigkeitAus(std::string_view wort);

struct Auftrag {
  int64_t qubits = 1;
  int64_t schuesse = 1;
  uint64_t startwert = 1;
  Ausgabe ausgabe = Ausgabe::proben;
  std::vector<std::string> argumente;       // the output's arguments, one header word each
  std::optional<Genauigkeit> genauigkeit;   // not written when absent (the library's default)
  std::optional<Geraet> geraet;             // not written when absent (the library's default, auto)
  bool mps = false;                         // "method=mps": the matrix-product-state method
  std::vector<std::string> zeilen;          // instruction lines, without line feeds

  // "PHASENHOF_CORE_V1 <qubits> <shots> <seed> <output> [arguments] [precision=] [device=] [method=mps]".
  std::string kopf() const;
  // The header line and every instruction line, each ended by a line feed.
  std::string text() const;

  friend bool operator==(const Auftrag&, const Auftrag&) = default;
};

}  // namespace Kern
