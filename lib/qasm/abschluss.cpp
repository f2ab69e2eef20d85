// Finishing a read: the static/dynamic decision and the native instruction lines.
#include <cstdint>

#include "numtext/numtext.h"
#include "qasm/fehler.h"
#include "qasm/leser.h"

namespace ph::qasm::detail {

namespace {

// A program is dynamic when it needs the simulator to measure, reset or branch in the middle of the run;
// otherwise the measurements only read out the final state and can be left to the sampler.
bool dynamisch(const std::vector<Ereignis>& events, int clbits) {
  std::vector<bool> geschrieben(static_cast<std::size_t>(clbits), false);
  std::uint64_t gemessen = 0;  // qubits measured so far (qubits are 0..59)
  for (const Ereignis& e : events) {
    if (e.cond_bit >= 0 || e.kind == ereignis::reset) return true;
    if (e.kind == ereignis::measure) {
      const auto c = static_cast<std::size_t>(e.clbit);
      if (geschrieben[c]) return true;
      geschrieben[c] = true;
      gemessen |= std::uint64_t{1} << e.qubits[0];
    } else {
      for (int q : e.qubits)
        if (gemessen & (std::uint64_t{1} << q)) return true;
    }
  }
  return false;
}

}  // namespace

Ergebnis Leser::abschluss() {
  if (ergebnis.qubits == 0) fehler(text_tokens.back().line, "no qubits declared");
  ergebnis.measure.assign(static_cast<std::size_t>(ergebnis.clbits), -1);
  ergebnis.dynamic = dynamisch(events, ergebnis.clbits);

  for (const Ereignis& e : events) {
    if (!ergebnis.dynamic && e.kind == ereignis::measure) {
      ergebnis.measure[static_cast<std::size_t>(e.clbit)] = e.qubits[0];
      continue;
    }
    if (ergebnis.program.size() >= kMaxZeilen)
      fehler(e.anweisung, "program needs more than 65536 native instructions");
    std::string zeile;
    if (e.cond_bit >= 0) {
      if (e.cond_bit >= ergebnis.qubits)
        fehler(e.line, "conditions need the classical bit index to be below the number of qubits");
      zeile += "IF ";
      ph::append_int(zeile, e.cond_bit);
      zeile += ' ';
      ph::append_int(zeile, e.cond_value);
      zeile += ' ';
    }
    if (e.kind == ereignis::reset) {
      zeile += "RESET ";
      ph::append_int(zeile, e.qubits[0]);
    } else if (e.kind == ereignis::measure) {
      if (e.clbit >= ergebnis.qubits)
        fehler(e.line, "measurements in the middle of a circuit need fewer classical bits than qubits");
      zeile += "M ";
      ph::append_int(zeile, e.qubits[0]);
      zeile += ' ';
      ph::append_int(zeile, e.clbit);
    } else {
      zeile += e.name;
      for (int q : e.qubits) {
        zeile += ' ';
        ph::append_int(zeile, q);
      }
      for (double p : e.params) {
        zeile += ' ';
        ph::append_g17(zeile, p);
      }
    }
    ergebnis.program.push_back(std::move(zeile));
  }
  return ergebnis;
}

}  // namespace ph::qasm::detail
