#include "profi/pauli.h"

#include <charconv>

#include "gemeinsam/zitat.h"
#include "profi/profi_fehler.h"

namespace ProfiRechner {

namespace {

bool trenner(char c) { return c == ' ' || c == ',' || c == '*'; }

}  // namespace

Pauli pauli(std::string_view produkt, int64_t qubits) {
  Pauli p;
  // One word at a time: a product names each of its at most 64 qubits once, so a long text is refused at
  // its first word that does not fit, and never held in pieces.
  bool leer = true;
  for (size_t pos = 0; pos < produkt.size();) {
    if (trenner(produkt[pos])) {
      ++pos;
      continue;
    }
    size_t wortende = pos;
    while (wortende < produkt.size() && !trenner(produkt[wortende])) ++wortende;
    std::string w(produkt.substr(pos, wortende - pos));
    pos = wortende;
    leer = false;
    for (char& c : w)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char buchstabe = w[0];
    std::string_view zahl = std::string_view(w).substr(1);
    if (!zahl.empty() && zahl.front() == '+' && zahl.size() > 1 && zahl[1] != '-') zahl.remove_prefix(1);
    int64_t d = -1;
    const auto [ende, ec] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), d);
    const bool gelesen = !zahl.empty() && ec == std::errc() && ende == zahl.data() + zahl.size();
    // An index of 64 or more has no bit in the mask: refused like any index outside the program.
    if ((buchstabe != 'X' && buchstabe != 'Y' && buchstabe != 'Z') || !gelesen || d < 0 || d >= qubits || d >= 64)
      throw ProfiFehler("„" + gemeinsam::zitat(w) +
                        "“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis " +
                        std::to_string(qubits - 1) + ".");
    const uint64_t bit = uint64_t{1} << d;
    if (p.maske & bit) throw ProfiFehler("Qubit " + std::to_string(d) + " steht doppelt im Produkt.");
    p.maske |= bit;
    if (!p.norm.empty()) p.norm += ' ';
    p.norm += buchstabe + std::to_string(d);
    if (buchstabe == 'X') p.drehung.push_back("H " + std::to_string(d));
    if (buchstabe == 'Y') {
      p.drehung.push_back("SDG " + std::to_string(d));
      p.drehung.push_back("H " + std::to_string(d));
    }
  }
  if (leer) throw ProfiFehler("Gib ein Produkt an, zum Beispiel „Z0 Z1“.");
  return p;
}

}  // namespace ProfiRechner
