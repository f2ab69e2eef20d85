/*
 * Prepares the comparison of two runs: which runs qualify, how they are labelled, and the numbers
 * and texts shown for a pair. kandidaten narrows the history, and gewaehlt finds the remembered
 * choice among its result. reihen and groessterZUnterschied then work on the two runs.
 */
#include "profi/views/seite_vergleich_modell.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "profi/views/ergebnis_zahlen.h"
#include "profi/views/seite_haeufig_modell.h"
#include "profi/zahlform.h"

namespace profi::ansicht::vergleich {

std::string ohneKandidat(const Lauf& lauf) {
  return "Zum Vergleichen braucht es einen zweiten Lauf mit " + ganzeZahlText(lauf.qubits) +
         " Qubits, zum Beispiel dasselbe Programm in einfacher Genauigkeit.";
}

std::vector<const Lauf*> kandidaten(const std::vector<Lauf>& verlauf, const Lauf& lauf) {
  std::vector<const Lauf*> aus;
  for (const Lauf& l : verlauf) {
    // Points into the history, so the result holds only while that vector is neither changed nor
    // destroyed.
    if (l.id != lauf.id && l.qubits == lauf.qubits) aus.push_back(&l);
  }
  return aus;
}

const Lauf* gewaehlt(const std::vector<const Lauf*>& kandidaten, const std::optional<plattform::Uuid>& id) {
  if (!id) return nullptr;
  for (const Lauf* l : kandidaten) {
    if (l->id == *id) return l;
  }
  return nullptr;
}

std::string wahlText(const Lauf& kandidat, const std::string& zeit) {
  // Runs of one title differ by precision, time and method.
  return kandidat.titel + " · " + (kandidat.einstellungen.genau == Kern::Genauigkeit::exakt ? "exakt" : "einfach") + " · " + zeit +
         (kandidat.weg ? " · " + kandidat.weg->verfahren : std::string());
}

std::string abstandText(double wert) { return "Abstand der Verteilungen: " + festKomma(wert, 4); }

std::string erklaerung(bool genau) {
  std::string text =
      "Halbe Summe der Unterschiede aller Anteile. 0 heißt gleich, 1 heißt völlig verschieden. Bei zwei "
      "Läufen mit verschiedenen Startwerten bleibt ein kleiner Rest aus dem Zufall des Ziehens.";
  // The leading space separates this sentence from the text before it.
  if (!genau) text += " Ungefähr, weil nur die 4.096 häufigsten Antworten gespeichert sind.";
  return text;
}

std::vector<Reihe> reihen(const Lauf& dieser, const Lauf& anderer) {
  const double t = haeufig::teiler(dieser);
  const double ta = haeufig::teiler(anderer);
  std::map<std::string, double, std::less<>> dort;
  // Each run is divided by its own shots, so 100 of 200 and 50 of 100 both become 0.5. A key
  // stored twice would have its shares added.
  for (const Eintrag& e : anderer.haeufig) dort[e.schluessel] += static_cast<double>(e.anzahl) / ta;
  std::vector<Reihe> aus;
  for (size_t i = 0; i < dieser.haeufig.size() && i < 12; ++i) {
    const Eintrag& e = dieser.haeufig[i];
    aus.push_back({e.schluessel, kDieserLauf, static_cast<double>(e.anzahl) / t});
    const auto it = dort.find(e.schluessel);
    // A missing answer still gets a bar of 0, because the page relies on two rows per answer.
    aus.push_back({e.schluessel, kVergleich, it == dort.end() ? 0.0 : it->second});
  }
  return aus;
}

// Four answers would need 136 and get 160; five give 170, and from twelve on it stays at 408.
int hoehe(size_t antworten) { return std::max(160, 34 * static_cast<int>(std::min<size_t>(antworten, 12))); }

std::optional<double> groessterZUnterschied(const Lauf& a, const Lauf& b) {
  // No value means there is nothing to compare, which differs from a largest difference of 0.
  if (!a.zJeQubit || !b.zJeQubit) return std::nullopt;
  double groesster = 0;
  const size_t n = std::min(a.zJeQubit->size(), b.zJeQubit->size());
  // std::max keeps its first argument when the second is NaN, so a NaN difference is passed over.
  for (size_t i = 0; i < n; ++i) groesster = std::max(groesster, std::abs((*a.zJeQubit)[i] - (*b.zJeQubit)[i]));
  return groesster;
}

std::string zZeile(double unterschied) {
  return "Größter Unterschied bei ⟨Z⟩ je Qubit: " + exponent(unterschied, 2);
}

}  // namespace profi::ansicht::vergleich
