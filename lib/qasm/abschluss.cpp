// Finishing a read: the static/dynamic decision and the native instruction lines.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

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
      for (int k = 0; k < e.n_qubits; ++k)
        if (gemessen & (std::uint64_t{1} << e.qubits[static_cast<std::size_t>(k)])) return true;
    }
  }
  return false;
}

// The "%.17g" texts of recent parameters: circuits repeat a few angles (pi/2, pi/4, ...) many times, and
// writing a number with 17 digits costs far more than finding it again.
class Zahltexte {
 public:
  void anfuegen(std::string& out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Angles that differ only in sign or by a factor of two differ only in their highest bits: mixed first.
    std::uint64_t h = bits ^ (bits >> 33);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    Eintrag& e = eintraege_[h % eintraege_.size()];
    if (!e.belegt || e.bits != bits) {
      std::string text;
      ph::append_g17(text, v);
      if (text.size() > sizeof e.text) {
        out += text;
        return;
      }
      e.bits = bits;
      e.laenge = static_cast<unsigned char>(text.size());
      std::memcpy(e.text, text.data(), text.size());
      e.belegt = true;
    }
    out.append(e.text, e.laenge);
  }

 private:
  struct Eintrag {
    std::uint64_t bits = 0;
    char text[31];
    unsigned char laenge = 0;
    bool belegt = false;
  };
  std::array<Eintrag, 16> eintraege_{};
};

}  // namespace

Ergebnis Leser::abschluss(int end_line) {
  if (ergebnis.qubits == 0) fehler(end_line, "no qubits declared");
  ergebnis.measure.assign(static_cast<std::size_t>(ergebnis.clbits), -1);
  ergebnis.dynamic = dynamisch(events, ergebnis.clbits);
  Zahltexte zahlen;
  std::size_t zeilen = 0;

  for (const Ereignis& e : events) {
    if (!ergebnis.dynamic && e.kind == ereignis::measure) {
      ergebnis.measure[static_cast<std::size_t>(e.clbit)] = e.qubits[0];
      continue;
    }
    if (zeilen >= kMaxZeilen) fehler(e.anweisung, "program needs more than 65536 native instructions");
    ++zeilen;
    std::string& zeile = ergebnis.program;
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
      for (int k = 0; k < e.n_qubits; ++k) {
        zeile += ' ';
        ph::append_int(zeile, e.qubits[static_cast<std::size_t>(k)]);
      }
      for (int k = 0; k < e.n_params; ++k) {
        zeile += ' ';
        zahlen.anfuegen(zeile, e.params[static_cast<std::size_t>(k)]);
      }
    }
    zeile += '\n';
  }
  return ergebnis;
}

}  // namespace ph::qasm::detail
