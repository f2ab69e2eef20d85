// The OpenQASM reader: one `Leser` per program text, read once with `lesen`, then dropped. It reads the text
// as a stream of tokens, so its memory stays within a small multiple of the text and the limits below. A
// reader is used by one thread and the text must outlive it; the constant tables it consults (gate library,
// native names, functions) are shared and read-only. Every fault ends the read with the "OpenQASM line <n>:
// ..." error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/ergebnis.h"
#include "qasm/strom.h"
#include "qasm/token.h"

namespace ph::qasm::detail {

// A gate definition, kept as the bytes of the text it was read from, so that it costs no more than a few
// words whatever it holds: its parameter and qubit argument names are read from `kopf` each time it is
// expanded, its body from `quelle` (a library body from its stored tokens).
struct Def {
  std::string_view kopf;        // the bytes between the name and "{": parameter list and qubit arguments
  int kopf_zeile = 0;           // the line on which they start
  std::uint32_t n_params = 0;
  std::uint32_t n_qubits = 0;
  std::string_view quelle;      // the bytes between the braces
  int zeile = 0;                // the line on which they start
  int ende_zeile = 0;           // line of the last body token, 0 for an empty body
  std::size_t laenge = 1;       // body tokens with the closing end token
  std::vector<Token> body;      // library definitions only: the body tokens with a closing end token that
                                // carries `ende_zeile`
};

// The body tokens of a definition with their closing end token.
std::vector<Token> koerper(const Def& def);

namespace ereignis {
enum : int { gate = 0, measure = 1, reset = 2 };
}

// One operation of the program in reading order. Native gates take at most three qubits and parameters.
struct Ereignis {
  std::string_view name;             // native instruction name (gates only), from a constant table
  std::array<double, 3> params{};
  int clbit = -1;                    // classical bit written by a measurement
  int cond_bit = -1;                 // classical bit of the condition, -1 when unconditioned
  int line = 0;
  int anweisung = 0;                 // line of the statement of the user's text that led to this event
  std::array<std::uint8_t, 3> qubits{};  // absolute qubits (below 60)
  std::uint8_t n_qubits = 0;         // exactly one for measure and reset
  std::uint8_t n_params = 0;
  std::uint8_t kind = ereignis::gate;
  std::uint8_t cond_value = 0;
};

// The parameters of one call: the first few in place, more on the heap.
class Parameter {
 public:
  void push_back(double v) {
    if (n_ < kInPlatz) {
      platz_[n_] = v;
    } else {
      if (n_ == kInPlatz) mehr_.assign(platz_.begin(), platz_.end());
      mehr_.push_back(v);
    }
    ++n_;
  }
  std::span<const double> werte() const {
    return n_ <= kInPlatz ? std::span<const double>(platz_.data(), n_) : std::span<const double>(mehr_);
  }

 private:
  static constexpr std::size_t kInPlatz = 4;
  std::array<double, kInPlatz> platz_{};
  std::vector<double> mehr_;
  std::size_t n_ = 0;
};

// The elements an operand names: `anzahl` consecutive indices from `anfang` (a whole register, or one element).
struct Bereich {
  int anfang = 0;
  int anzahl = 0;
};

using Registertabelle = std::map<std::string, std::pair<int, int>, std::less<>>;  // name -> (offset, size)
using Bindungen = std::map<std::string_view, double>;                           // parameter name -> value
using Argumente = std::map<std::string_view, int>;                              // qubit argument name -> qubit

// The native reader accepts at most this many instruction lines; a translation that needs more is refused.
inline constexpr std::size_t kMaxZeilen = 65536;
// Bound on the body tokens walked by all gate expansions of one read, so that definitions that call each
// other many times (also without emitting anything) cannot take unbounded time: on average 64 body tokens
// per native line the program may have, far more than any real program needs.
inline constexpr std::uint64_t kMaxAufwand = std::uint64_t{64} * kMaxZeilen;
// Bound on the nesting of one expression (parentheses, signs, exponents), so that the recursive evaluator
// cannot exhaust the stack.
inline constexpr int kMaxAusdruckTiefe = 256;
// At most this many definition expansions are active at once.
inline constexpr int kMaxTiefe = 64;
// At most this many gate names may be defined by one text (a definition of a name defined before replaces
// it): as many as a program within the native instruction limit can use.
inline constexpr std::size_t kMaxDefinitionen = 65536;

class Leser {
 public:
  explicit Leser(std::string_view text);
  Leser(const Leser&) = delete;
  Leser& operator=(const Leser&) = delete;

  Ergebnis lesen();

  // Reads one definition "name(params) args { body }" from the current token of `strom`, which is left after
  // the closing brace; returns the name.
  static std::string_view lies_def(Strom& strom, Def& def);

 private:
  // Statements.
  void anweisung(int cond_bit, int cond_value);
  void wenn(int cond_bit);
  void neues_register(bool quantum, std::string_view name, int size, int line);
  Bereich operand(const Registertabelle& registers, const Argumente* arguments, const char* kind);
  void messen(Bereich qubits, Bereich clbits, int cond_bit, int cond_value, int line);

  // Gate calls.
  void gatteraufruf(const Bindungen& bindings, const Argumente* arguments, int cond_bit, int cond_value);
  void anwenden(std::string_view name, std::span<const double> params, std::span<const int> qubits, int line,
                int cond_bit, int cond_value);
  void einsetzen(std::string_view name, const Def& def, std::span<const double> params,
                 std::span<const int> qubits, int line);
  void expandieren(const Def& def, std::span<const double> params, std::span<const int> qubits, int cond_bit,
                   int cond_value);
  static void binden(const Def& def, std::span<const double> params, std::span<const int> qubits,
                     Bindungen& bindings, Argumente& arguments);
  void pruefe(std::string_view name, std::span<const double> params, std::span<const int> qubits,
              int wanted_params, int wanted_qubits, int line);
  void ereignis_anfuegen(Ereignis e);

  // Expressions.
  struct Tiefe;
  double ausdruck(const Bindungen& bindings);
  double produkt(const Bindungen& bindings);
  double potenz(const Bindungen& bindings);
  double einheit(const Bindungen& bindings);

  Ergebnis abschluss(int end_line);

  // Token helpers.
  const Token& aktuell() const { return strom->aktuell(); }
  void weiter() { strom->weiter(); }
  bool ist_id(std::string_view word) const {
    const Token& t = aktuell();
    return t.kind == tok::identifier && t.text == word;
  }
  bool ist_sym(std::string_view symbol) const {
    const Token& t = aktuell();
    return t.kind == tok::symbol && t.text == symbol;
  }
  void erwarte(const char* symbol);
  std::string_view name();
  int ganzzahl();

  Strom text;                       // the user's text
  Strom* strom = &text;             // where the reader is: the text, or for a while a definition body
  Ergebnis ergebnis;
  Registertabelle qreg_table;
  Registertabelle creg_table;
  std::map<std::string_view, Def, std::less<>> user_defs;  // names point into the text
  const std::map<std::string, Def, std::less<>>* library_defs = nullptr;  // the gate library, once it is needed
  std::vector<Ereignis> events;
  int depth = 0;
  int anweisung_zeile = 0;          // line of the statement whose gate call is being expanded
  int bedingung_gemessen = 0;       // inside an if: line of the statement that measured into its condition
                                    // bit, 0 while none has
  int ausdruck_tiefe = 0;
  std::uint64_t aufwand = 0;        // body tokens entered by expansions so far
  std::size_t zeilen_sicher = 0;    // gate and reset events: each becomes a native line
  std::size_t messungen = 0;        // measure events
};

}  // namespace ph::qasm::detail
