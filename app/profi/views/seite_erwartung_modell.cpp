#include "profi/views/seite_erwartung_modell.h"

#include "profi/views/ergebnis_zahlen.h"
#include "profi/zahlform.h"

namespace profi::ansicht::erwartung {

std::string jeQubitSatz(const Lauf& lauf) {
  return "Ein exakter Lauf je Qubit, " + ganzeZahlText(lauf.qubits) + " Läufe.";
}

std::vector<Saeule> saeulen(const std::vector<double>& z) {
  std::vector<Saeule> aus;
  for (size_t i = 0; i < z.size(); ++i) {
    // A value that is not a number is neither 0 nor more.
    aus.push_back({ganzeZahlText(static_cast<long long>(i)), z[i], !(z[i] >= 0)});
  }
  return aus;
}

std::string zZeile(const std::vector<double>& z) {
  std::string text;
  for (size_t i = 0; i < z.size(); ++i) {
    if (i > 0) text += "   ";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "Z" + std::string.
    text += 'Z';
    text += ganzeZahlText(static_cast<long long>(i));
    text += " = ";
    text += mitVorzeichen(z[i], 6);
  }
  return text;
}

std::vector<Zeile> zeilen(const std::vector<Erwartung>& erwartungen) {
  std::vector<Zeile> aus;
  for (auto it = erwartungen.rbegin(); it != erwartungen.rend(); ++it) {
    aus.push_back({"⟨" + it->pauli + "⟩", mitVorzeichen(it->wert, 10)});
  }
  return aus;
}

}  // namespace profi::ansicht::erwartung
