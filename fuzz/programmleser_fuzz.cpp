// Fuzz target for the Pro window's program reader: any text, read in both formats, must give a view whose
// columns are full and free of overlap, must describe itself in words, and must either convert to the
// other format or be refused with a ProfiFehler; nothing else may escape.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "profi/profi_fehler.h"
#include "profi/programm_leser.h"
#include "profi/umschreiben.h"
#include "profi/worte.h"

namespace {

[[noreturn]] void falsch(const char* warum, const std::string& text) {
  fprintf(stderr, "%s\n%.2000s\n", warum, text.c_str());
  std::abort();
}

void ansichtPruefen(const Programmansicht& v, const std::string& text) {
  if (v.fehler && (v.qubits != 0 || !v.gatter.empty() || v.spalten != 0))
    falsch("error view not empty", text);
  if (v.qubits > 60) falsch("more than 60 wires", text);
  std::vector<std::vector<std::pair<int, int>>> spannen(static_cast<size_t>(v.spalten));
  for (const Gatter& g : v.gatter) {
    if (g.spalte < 0 || g.spalte >= v.spalten) falsch("column out of range", text);
    for (int q : g.qubits)
      if (q < 0 || q >= v.qubits) falsch("wire out of range", text);
    const int lo = g.qubits.empty() ? 0 : *std::min_element(g.qubits.begin(), g.qubits.end());
    const int hi = g.qubits.empty() ? 0 : *std::max_element(g.qubits.begin(), g.qubits.end());
    for (const auto& [a, b] : spannen[static_cast<size_t>(g.spalte)])
      if (!(hi < a || lo > b)) falsch("overlapping gates in one column", text);
    spannen[static_cast<size_t>(g.spalte)].emplace_back(lo, hi);
  }
  for (const auto& s : spannen)
    if (s.empty()) falsch("empty column", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const ProgrammFormat format : {ProgrammFormat::eigen, ProgrammFormat::qasm}) {
    const Programmansicht v = ProgrammLeser::lesen(text, format);
    ansichtPruefen(v, text);
    const std::vector<std::string> zeilen = ProgrammLeser::inWorten(v, 2048, 60);
    if (v.qubits > 0 && zeilen.empty()) falsch("no description", text);
    for (const Gatter& g : v.gatter) (void)ProgrammLeser::wort(g);
  }
  try {
    const std::string qasm = ProgrammLeser::nachOpenQASM(text);
    if (qasm.empty() || qasm.back() != '\n') falsch("conversion without final line break", text);
  } catch (const ProfiFehler&) {
  }
  try {
    const std::string eigen = ProgrammLeser::nachPhasenhof(text);
    if (eigen.empty() || eigen.back() != '\n') falsch("conversion without final line break", text);
  } catch (const ProfiFehler&) {
  }
  return 0;
}
