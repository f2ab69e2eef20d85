// The expectation page without widgets: its sentences, the ⟨Z⟩ chart's bars and their colours, the text
// line of the values and the product rows, newest first. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profi/lauf.h"

namespace profi::ansicht::erwartung {

inline constexpr std::string_view kDynamisch =
    "Erwartungswerte rechnet die App für Programme ohne Messung mittendrin.";
inline constexpr std::string_view kProduktAnfang = "Z0 Z1";
inline constexpr std::string_view kProduktPlatzhalter = "zum Beispiel Z0 Z1 oder X0 Y3";
inline constexpr int kSchaubildHoehe = 180;

// "Ein exakter Lauf je Qubit, <qubits> Läufe."
std::string jeQubitSatz(const Lauf& lauf);

// One bar per qubit: its index as text, its value, and whether it is drawn in the second colour
// (orange, for a negative value) rather than the accent.
struct Saeule {
  std::string name;
  double wert = 0;
  bool negativ = false;
};
std::vector<Saeule> saeulen(const std::vector<double>& z);

// "Z0 = +1.000000   Z1 = -0.500000": "%+.6f", the items three blanks apart.
std::string zZeile(const std::vector<double>& z);

struct Zeile {
  std::string produkt;  // "⟨Z0 Z1⟩"
  std::string wert;     // "%+.10f"
};
// The computed products, newest first.
std::vector<Zeile> zeilen(const std::vector<Erwartung>& erwartungen);

}  // namespace profi::ansicht::erwartung
