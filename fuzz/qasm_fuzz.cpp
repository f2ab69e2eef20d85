// Fuzz target for ph::qasm::translate: any bytes must give valid JSON, and a successful answer must hold
// only native lines that the program reader accepts (names, operand counts, ranges, line limit).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "qasm/qasm.h"

namespace {

// Prints at most 2000 bytes of the answer, so a huge reply does not flood the log, then aborts,
// which libFuzzer records as a failing input.
[[noreturn]] void falsch(const std::string& warum, const std::string& antwort) {
  fprintf(stderr, "%s\n%.2000s\n", warum.c_str(), antwort.c_str());
  std::abort();
}

// Native instruction name -> (wires, parameters) for what the reader may write.
const std::map<std::string, std::pair<int, int>> kFormen = {
    {"H", {1, 0}},   {"X", {1, 0}},    {"Y", {1, 0}},   {"Z", {1, 0}},  {"S", {1, 0}},    {"SDG", {1, 0}},
    {"T", {1, 0}},   {"TDG", {1, 0}},  {"SX", {1, 0}},  {"SXDG", {1, 0}}, {"RX", {1, 1}}, {"RY", {1, 1}},
    {"RZ", {1, 1}},  {"P", {1, 1}},    {"U", {1, 3}},   {"CX", {2, 0}}, {"CY", {2, 0}},   {"CZ", {2, 0}},
    {"SWAP", {2, 0}}, {"CP", {2, 1}},  {"CCX", {3, 0}}, {"M", {2, 0}},  {"RESET", {1, 0}},
};

// Reads one line word by word in the order name, wires, parameters, taking the expected counts
// from kFormen. qubits must be at most 63, since wire numbers index a 64-bit mask; the caller has
// already limited it to 60.
void zeile_pruefen(const std::string& zeile, int qubits, const std::string& antwort) {
  if (zeile.size() > 256) falsch("line too long", antwort);
  std::istringstream in(zeile);
  std::string name;
  in >> name;
  // The last read overwrites name with the conditioned instruction, so "IF 2 1 X 0" goes on as X
  // with one wire. A second IF is refused, because kFormen has no such entry.
  if (name == "IF") {
    int bit = -1, wert = -1;
    in >> bit >> wert >> name;
    if (bit < 0 || bit >= qubits || (wert != 0 && wert != 1)) falsch("bad condition: " + zeile, antwort);
  }
  const auto form = kFormen.find(name);
  if (form == kFormen.end()) falsch("unknown instruction: " + zeile, antwort);
  std::uint64_t gesehen = 0;
  for (int w = 0; w < form->second.first; ++w) {
    // A line that ends before this operand leaves q at -1, which the range test catches.
    int q = -1;
    in >> q;
    if (q < 0 || q >= qubits) falsch("wire out of range: " + zeile, antwort);
    // For "CX 3 3" the first wire sets the mask to 8, and 8 >> 3 & 1 is 1 at the second. M is
    // exempt: its two operands may be equal.
    if (name != "M" && (gesehen >> q & 1)) falsch("repeated wire: " + zeile, antwort);
    gesehen |= std::uint64_t{1} << q;
  }
  for (int p = 0; p < form->second.second; ++p) {
    std::string wort;
    in >> wort;
    // from_chars leaves v untouched when a number overflows, so starting from NAN makes the
    // isfinite test reject it. Comparing r.ptr with the end rejects words read only in part, such
    // as "0.5x".
    double v = NAN;
    const auto r = std::from_chars(wort.data(), wort.data() + wort.size(), v);
    if (wort.empty() || wort.size() > 40 || r.ptr != wort.data() + wort.size() || !std::isfinite(v) ||
        std::fabs(v) > 1e6)
      falsch("bad parameter: " + zeile, antwort);
  }
  std::string rest;
  if (in >> rest) falsch("extra argument: " + zeile, antwort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string antwort = ph::qasm::translate(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!nlohmann::json::accept(antwort)) falsch("invalid JSON", antwort);
  const auto j = nlohmann::json::parse(antwort);
  if (j.contains("error")) return 0;
  // A missing key or a wrong type throws here, and nothing catches it, so that ends the run as a
  // failure too.
  const int qubits = j.at("qubits").get<int>();
  if (qubits < 1 || qubits > 60) falsch("qubit count", antwort);
  const std::string programm = j.at("program").get<std::string>();
  if (programm.empty()) return 0;
  std::size_t zeilen = 0;
  std::istringstream in(programm);
  // An empty line between two others fails as well, since its empty name is not in kFormen.
  for (std::string zeile; std::getline(in, zeile); ++zeilen) zeile_pruefen(zeile, qubits, antwort);
  if (zeilen > 65536) falsch("too many lines", antwort);
  return 0;
}
