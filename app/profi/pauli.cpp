#include "profi/pauli.h"

#include <charconv>

#include "profi/profi_fehler.h"

namespace ProfiRechner {

Pauli pauli(std::string_view produkt, int64_t qubits) {
  std::string text(produkt);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::vector<std::string> woerter;
  std::string wort;
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '*') {
      if (!wort.empty()) woerter.push_back(std::move(wort));
      wort.clear();
    } else {
      wort += c;
    }
  }
  if (woerter.empty()) throw ProfiFehler("Gib ein Produkt an, zum Beispiel „Z0 Z1“.");

  Pauli p;
  for (const std::string& w : woerter) {
    const char buchstabe = w[0];
    std::string_view zahl = std::string_view(w).substr(1);
    if (!zahl.empty() && zahl.front() == '+' && zahl.size() > 1 && zahl[1] != '-') zahl.remove_prefix(1);
    int64_t d = -1;
    const auto [ende, ec] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), d);
    const bool gelesen = !zahl.empty() && ec == std::errc() && ende == zahl.data() + zahl.size();
    // An index of 64 or more has no bit in the mask: refused like any index outside the program.
    if ((buchstabe != 'X' && buchstabe != 'Y' && buchstabe != 'Z') || !gelesen || d < 0 || d >= qubits || d >= 64)
      throw ProfiFehler("„" + w + "“ verstehe ich nicht. Schreib zum Beispiel „Z0 Z1“ oder „X0 Y3“, Qubits 0 bis " +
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
  return p;
}

}  // namespace ProfiRechner
