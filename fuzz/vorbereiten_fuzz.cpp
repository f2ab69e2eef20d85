// Preparation of native program text on arbitrary bytes: a refusal is a ProfiFehler; a prepared program
// has at least one qubit and only non-empty lines whose first word is in upper case.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profi/profi_fehler.h"
#include "profi/vorbereiten.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const Vorbereitet v =
        ProfiRechner::vorbereiten(std::string_view(reinterpret_cast<const char*>(data), size), ProgrammFormat::eigen);
    if (v.qubits < 1) std::abort();
    for (const std::string& zeile : v.zeilen) {
      if (zeile.empty() || zeile.front() == ' ') std::abort();
      for (char c : zeile.substr(0, zeile.find(' ')))
        if (c >= 'a' && c <= 'z') std::abort();
    }
  } catch (const ProfiFehler&) {
  }
  return 0;
}
