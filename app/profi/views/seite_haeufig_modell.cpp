/*
 * Turns a run's stored answers into the texts, bars and table order of the frequency page. Counts
 * become shares through the divisor from teiler, which balken fetches itself and zeile takes as an
 * argument. The table's order is a list of keys: geklickt derives the next list from a click, and
 * sortiert applies it to a copy of the answers.
 */
#include "profi/views/seite_haeufig_modell.h"

#include <algorithm>
#include <cmath>

#include "profi/auftraege.h"

namespace profi::ansicht::haeufig {

double teiler(const Lauf& lauf) {
  return static_cast<double>(ProfiRechner::schussZahl(lauf.einstellungen.schuesse));
}

std::string zusammenfassung(const Lauf& lauf, const Zahlform& zahl) {
  std::string text = zahl.ganz(lauf.verschieden) + " verschiedene Antworten";
  if (lauf.rest > 0) text += ", gespeichert sind die 4.096 häufigsten";
  return text;
}

std::vector<Balken> balken(const Lauf& lauf) {
  const double t = teiler(lauf);
  std::vector<Balken> aus;
  for (size_t i = 0; i < lauf.haeufig.size() && i < 24; ++i) {
    aus.push_back({lauf.haeufig[i].schluessel, static_cast<double>(lauf.haeufig[i].anzahl) / t});
  }
  return aus;
}

int hoehe(size_t balken) { return balken <= 5 ? 120 : 22 * static_cast<int>(std::min<size_t>(balken, 24)); }

int anteilStellen(double anteil) {
  // For 40 of 1048576 the percentage is about 0.00381, its log10 about -2.42, the floor -3, so 2 +
  // 3 = 5 digits.
  const double prozent = std::fabs(anteil * 100);
  // The negated comparison also catches NaN, so log10 gets a finite positive number and its floor
  // fits an int.
  if (!(prozent > 0) || !std::isfinite(prozent)) return 2;
  // Three significant digits, at least two fraction digits, at most eight.
  return std::clamp(2 - static_cast<int>(std::floor(std::log10(prozent))), 2, 8);
}

Zeile zeile(const Eintrag& e, double teiler, const Prozentform& prozent) {
  const double anteil = static_cast<double>(e.anzahl) / teiler;
  return {e.schluessel, prozent.zahl.ganz(e.anzahl), prozent.text(anteil, anteilStellen(anteil))};
}

int vergleiche(const Eintrag& a, const Eintrag& b, Spalte spalte) {
  if (spalte == Spalte::antwort) return a.schluessel.compare(b.schluessel);
  return a.anzahl < b.anzahl ? -1 : (a.anzahl > b.anzahl ? 1 : 0);
}

std::vector<Eintrag> sortiert(const std::vector<Eintrag>& haeufig, const std::vector<Schluessel>& ordnung) {
  std::vector<Eintrag> aus = haeufig;
  std::stable_sort(aus.begin(), aus.end(), [&](const Eintrag& a, const Eintrag& b) {
    for (const Schluessel& k : ordnung) {
      // The first key that tells the two apart decides; a tie under every key yields false, as a
      // strict ordering requires.
      const int c = vergleiche(a, b, k.spalte);
      if (c != 0) return k.absteigend ? c > 0 : c < 0;
    }
    return false;
  });
  return aus;
}

std::vector<Schluessel> geklickt(const std::vector<Schluessel>& ordnung, Spalte spalte) {
  std::vector<Schluessel> aus{{spalte, false}};
  for (const Schluessel& k : ordnung) {
    if (k.spalte == spalte) {
      // Only the leading key flips. A clicked column found further back loses its old place and
      // leads, ascending.
      if (&k == &ordnung.front()) aus.front().absteigend = !k.absteigend;
    } else {
      aus.push_back(k);
    }
  }
  return aus;
}

}  // namespace profi::ansicht::haeufig
