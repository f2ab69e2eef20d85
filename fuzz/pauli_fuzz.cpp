// The Pauli product reader on arbitrary text: a refusal is a ProfiFehler; a product names each qubit once,
// below the qubit count, and its mask has exactly the named bits.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profi/pauli.h"
#include "profi/profi_fehler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int64_t qubits = 1 + data[0] % 80;
  try {
    const ProfiRechner::Pauli p =
        ProfiRechner::pauli(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), qubits);
    size_t woerter = 1;
    for (char c : p.norm) woerter += c == ' ';
    if (p.norm.empty() || static_cast<size_t>(std::popcount(p.maske)) != woerter) std::abort();
    if (qubits < 64 && (p.maske >> qubits) != 0) std::abort();
  } catch (const ProfiFehler&) {
  }
  return 0;
}
