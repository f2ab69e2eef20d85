// The program reader: turns an editor text of either format into its circuit-diagram form (one `Gatter`
// per understood instruction, placed in a column). `lesen` never throws and keeps no state; the shape
// table is built once on first use, safe against concurrent first use, so any thread may read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "profi/programm_format.h"
#include "profi/vorbereitet.h"
#include "profi/zahlform.h"

// The condition of an "IF" line: execute only if classical bit `bit` has value `wert`.
struct Bedingung {
  long long bit = 0;
  long long wert = 0;
  bool operator==(const Bedingung&) const = default;
};

// One drawn instruction. `id` is its index among the prepared lines (not the editor line); `qubits` may
// hold fewer entries than the shape names when operand words did not read as numbers (so may `winkel`).
struct Gatter {
  int id = 0;
  std::string name;
  std::vector<int> qubits;
  std::vector<double> winkel;
  std::optional<long long> bit;
  std::optional<Bedingung> bedingung;
  int spalte = 0;
};

// The drawable form of a program; `fehler` says why the text could not be read.
struct Programmansicht {
  int qubits = 0;
  std::vector<Gatter> gatter;
  int spalten = 0;
  bool dynamisch = false;
  std::optional<std::string> fehler;

  // 0 qubits, no gates, 0 columns, not dynamic, no error.
  static Programmansicht leer() { return {}; }
};

namespace ProgrammLeser {

// The shape of a native instruction: qubit operands, then numeric parameters.
struct Form {
  int qubits = 0;
  int parameter = 0;
};

// Looks names up by string_view without copying them.
struct NamenHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
using Formtabelle = std::unordered_map<std::string, Form, NamenHash, std::equal_to<>>;

// The 30 native instruction names and their shapes ("M" counts its classical bit as a second operand;
// "MARK" reads no state number here).
const Formtabelle& form();

// The widest program the calculator runs; a wider one reads as the empty view with this text.
inline constexpr int kHoechstensQubits = 60;
inline constexpr const char* kZuVieleQubits = "Höchstens 60 Qubits.";

// Reads a program text; any refusal of the preparation comes back as the empty view with `fehler`.
Programmansicht lesen(std::string_view text, ProgrammFormat format);

// The view of an already prepared program (the columns and gates `lesen` builds after preparing). A gate
// takes the first column after every earlier gate on the wires it spans; classical bits count as wires (a
// measurement into a bit and a gate conditioned on it come after every earlier use of that bit), and a
// conditioned gate also keeps the wire above it free for its label.
Programmansicht ansicht(const Vorbereitet& programm);

// An angle in radians as degrees for people: the user's decimal separator and grouping, at most one
// fraction digit, then "°" ("?°" when not finite).
std::string grad(double winkel);
std::string grad(double winkel, const Zahlform& zahlform);

// A number as "%.17g" writes it in the C locale, whatever the process locale is.
std::string zahl(double wert);

// The words of a prepared line: split at blanks, empty words dropped.
std::vector<std::string_view> woerter(std::string_view zeile);

// Reads a whole decimal number (optional sign) or a decimal number ("nan" and "inf" included) in the C
// locale; the whole word must be the number.
std::optional<long long> ganzeZahl(std::string_view wort);
std::optional<double> kommazahl(std::string_view wort);

}  // namespace ProgrammLeser
