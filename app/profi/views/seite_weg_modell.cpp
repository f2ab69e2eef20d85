/*
 * Translates a run's method record into label and value texts for the method page. zeilen passes
 * the method code through verfahren and formats counts with the given number form, durations with
 * zeit and the norm error with exponent.
 */
#include "profi/views/seite_weg_modell.h"

#include <array>

#include "profi/views/ergebnis_zahlen.h"

namespace profi::ansicht::weg {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kVerfahren{{
    {"statevector", "dichter Zustandsvektor"},
    {"stabilizer", "Clifford-Register"},
    {"mps", "Kette (Matrixprodukt)"},
    {"frame", "Rahmen-Stufe"},
    {"split", "Hälften mit Brücken"},
    {"pauli-sum", "Pauli-Summe"},
    {"sparse", "dünner Zustand"},
}};

}  // namespace

std::string verfahren(std::string_view code) {
  for (const auto& [c, name] : kVerfahren) {
    // The code stays visible behind the label, so "mps" becomes "Kette (Matrixprodukt) (mps)".
    if (c == code) return std::string(name) + " (" + std::string(code) + ")";
  }
  return std::string(code);
}

std::vector<std::pair<std::string, std::string>> zeilen(const Lauf& lauf, const Zahlform& zahl,
                                                        const std::string& kernVersion) {
  // Must come before the dereference below; a run without a record gives an empty list, which the
  // page shows as an empty group.
  if (!lauf.weg) return {};
  const Rechenweg& w = *lauf.weg;
  // Only the exact text "GPU" is shown as Grafikchip; any other device text appears as Prozessor.
  return {
      {"Verfahren", verfahren(w.verfahren)},
      {"Gerät", w.geraet == "GPU" ? "Grafikchip" : "Prozessor"},
      {"Genauigkeit", w.genauigkeit},
      {"Darstellung", w.darstellung},
      {"Normfehler", exponent(w.normfehler, 2)},
      {"Operationen", zahl.ganz(w.operationen)},
      {"Getrennte Gruppen", zahl.ganz(w.gruppen)},
      {"Lesen", zeit(w.lesen)},
      {"Rechnen", zeit(w.rechnen)},
      {"Ziehen", zeit(w.ziehen)},
      {"Ganzer Aufruf in der App", zeit(w.gesamt)},
      {"Rechenkern", kernVersion},
  };
}

}  // namespace profi::ansicht::weg
