// The calculator's three questions to the library: a sampled run into an answer histogram with its method
// record, the expectation value of a Pauli product, the state vector of a small program. Synchronous,
// stateless and safe to call from several threads at once; the gateway's lock orders the runs, and
// Kern::abbrechen from another thread stops the one in progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "profi/lauf.h"

namespace ProfiRechner {

// The run with its outcome filled in (qubits, dynamisch, fehler, fehlerZeile, abgebrochen, haeufig,
// verschieden, rest, weg) and, on success, its shot field. Never throws.
std::pair<Lauf, std::optional<std::vector<uint8_t>>> rechnen(Lauf lauf);

// Throw ProfiFehler.
Erwartung erwartung(const Lauf& lauf, std::string_view produkt);
std::vector<Amplitude> zustand(const Lauf& lauf);

}  // namespace ProfiRechner
