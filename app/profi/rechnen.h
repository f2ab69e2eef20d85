// The calculator's three questions to the library: a sampled run into an answer histogram with its method
// record, the expectation value of a Pauli product, the state vector of a small program. Synchronous,
// stateless and safe to call from several threads at once; the gateway's lock orders the runs, and the
// caller's Kern::Auftraggeber, cancelled from another thread, stops its own run in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profi/lauf.h"
#include "profi/vorbereitet.h"

namespace ProfiRechner {

// One sampled run of a program text: prepared once, run once through the typed job. On success the shot
// field (shots x qubits bytes, byte i * qubits + j non-zero for a 1) and how the library computed it
// (gesamt: the wall time up to the field's arrival); otherwise the German error, its program line where
// known, and whether a cancel ended it. The prepared program stays for naming the answers.
// `vorDemLauf`, if given, sees the prepared program before the library runs it (what it throws goes to the
// caller).
struct Stichprobe {
  Vorbereitet programm;
  std::optional<std::vector<uint8_t>> feld;
  std::optional<Rechenweg> weg;
  std::optional<std::string> fehler;
  std::optional<int64_t> fehlerZeile;
  bool abgebrochen = false;
};
Stichprobe stichprobe(std::string_view programm, ProgrammFormat format, const Einstellungen& e,
                      const std::function<void(const Vorbereitet&)>& vorDemLauf = {});

// The run with its outcome filled in (qubits, dynamisch, fehler, fehlerZeile, abgebrochen, haeufig,
// verschieden, rest, weg) and, on success, its shot field. Never throws.
std::pair<Lauf, std::optional<std::vector<uint8_t>>> rechnen(Lauf lauf);

// Throw ProfiFehler.
Erwartung erwartung(const Lauf& lauf, std::string_view produkt);
std::vector<Amplitude> zustand(const Lauf& lauf);

}  // namespace ProfiRechner
