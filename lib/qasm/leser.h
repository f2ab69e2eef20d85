// The OpenQASM reader: one `Leser` per program text, read once with `lesen`, then dropped. A reader is used
// by one thread; the constant tables it consults (gate library, native names, functions) are shared and
// read-only. Every fault ends the read with the "OpenQASM line <n>: ..." error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qasm/ergebnis.h"
#include "qasm/token.h"

namespace ph::qasm::detail {

// A gate definition: parameter names, qubit argument names and the body tokens with a closing `end` token.
struct Def {
  std::vector<std::string> params;
  std::vector<std::string> qubits;
  std::vector<Token> body;
};

namespace ereignis {
enum : int { gate = 0, measure = 1, reset = 2 };
}

// One operation of the program in reading order.
struct Ereignis {
  int kind = ereignis::gate;
  std::string name;          // native instruction name (gates only)
  std::vector<int> qubits;   // absolute qubits; exactly one for measure and reset
  std::vector<double> params;
  int clbit = -1;            // classical bit written by a measurement
  int cond_bit = -1;         // classical bit of the condition, -1 when unconditioned
  int cond_value = 0;
  int line = 0;
  int anweisung = 0;         // line of the statement of the user's text that led to this event
};

using Registertabelle = std::map<std::string, std::pair<int, int>>;  // name -> (offset, size)
using Bindungen = std::map<std::string, double>;                    // parameter name -> value
using Argumente = std::map<std::string, int>;                       // qubit argument name -> qubit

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

class Leser {
 public:
  explicit Leser(const std::string& text);
  Leser(const Leser&) = delete;
  Leser& operator=(const Leser&) = delete;

  Ergebnis lesen();

  // Reads one definition "name(params) args { body }" starting at `position`, which is left after the
  // closing brace; returns the name.
  static std::string lies_def(const std::vector<Token>& tokens, std::size_t& position, Def& def);

 private:
  // Statements.
  void anweisung(int cond_bit, int cond_value);
  void wenn(int cond_bit);
  void neues_register(bool quantum, const std::string& name, int size, int line);
  std::vector<int> operand(const Registertabelle& registers, const Argumente* arguments, const char* kind);
  void messen(const std::vector<int>& qubits, const std::vector<int>& clbits, int cond_bit, int cond_value,
              int line);

  // Gate calls.
  void gatteraufruf(const Bindungen& bindings, const Argumente* arguments, int cond_bit, int cond_value);
  void anwenden(const std::string& name, const std::vector<double>& params, const std::vector<int>& qubits,
                int line, int cond_bit, int cond_value);
  void expandieren(const std::string& name, const Def& def, const std::vector<double>& params,
                   const std::vector<int>& qubits, int line, int cond_bit, int cond_value);
  void pruefe(const std::string& name, const std::vector<double>& params, const std::vector<int>& qubits,
              int wanted_params, int wanted_qubits, int line);
  void ereignis_anfuegen(Ereignis e);

  // Expressions.
  struct Tiefe;
  double ausdruck(const Bindungen& bindings);
  double produkt(const Bindungen& bindings);
  double potenz(const Bindungen& bindings);
  double einheit(const Bindungen& bindings);

  Ergebnis abschluss();

  // Token helpers.
  const Token& aktuell() const { return (*tokens)[pos]; }
  bool ist_id(const char* word) const;
  bool ist_sym(const char* symbol) const;
  void erwarte(const char* symbol);
  std::string name();
  int ganzzahl();

  std::vector<Token> text_tokens;        // the user's text
  const std::vector<Token>* tokens;      // the list being read: the text or a definition body
  std::size_t pos = 0;
  Ergebnis ergebnis;
  Registertabelle qreg_table;
  Registertabelle creg_table;
  std::map<std::string, Def> user_defs;
  const std::map<std::string, Def>& library_defs;
  std::vector<Ereignis> events;
  int depth = 0;
  int anweisung_zeile = 0;          // line of the statement whose gate call is being expanded
  int ausdruck_tiefe = 0;
  std::uint64_t aufwand = 0;        // body tokens entered by expansions so far
  std::size_t zeilen_sicher = 0;    // gate and reset events: each becomes a native line
  std::size_t messungen = 0;        // measure events
};

}  // namespace ph::qasm::detail
