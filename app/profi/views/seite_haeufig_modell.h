// The frequency page without widgets: its summary, the chart's bars and height, the table's cell texts
// and its sort order. Pure functions over a run; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profi/lauf.h"
#include "profi/views/ergebnis_zahlen.h"

namespace profi::ansicht::haeufig {

// The divisor of every share: the shots the job used, at least 1.
double teiler(const Lauf& lauf);

// "<verschieden> verschiedene Antworten", grouped, and ", gespeichert sind die 4.096 häufigsten" while
// some shots are not among the stored answers.
std::string zusammenfassung(const Lauf& lauf, const Zahlform& zahl);

struct Balken {
  std::string schluessel;
  double anteil = 0;
};
// The first 24 stored answers in stored order.
std::vector<Balken> balken(const Lauf& lauf);
// 120 up to 5 bars, else 22 per bar.
int hoehe(size_t balken);

struct Zeile {
  std::string antwort;
  std::string anzahl;  // grouped
  std::string anteil;  // percentage with three significant digits, at least two fraction digits
};
// Fraction digits of a share's percentage: enough for three significant digits (0,00381 %), at least two
// (50,29 %), at most eight.
int anteilStellen(double anteil);
Zeile zeile(const Eintrag& e, double teiler, const Prozentform& prozent);

// One key of the table's order; "Anzahl" and "Anteil" both sort by the count.
enum class Spalte { antwort, anzahl, anteil };
struct Schluessel {
  Spalte spalte;
  bool absteigend;
};
inline const std::vector<Schluessel> kAnfang{{Spalte::anzahl, true}};

// Negative, zero or positive as a comes before, with or after b under one key.
int vergleiche(const Eintrag& a, const Eintrag& b, Spalte spalte);
// The stored answers under the order, stably: equal lines keep their stored order.
std::vector<Eintrag> sortiert(const std::vector<Eintrag>& haeufig, const std::vector<Schluessel>& ordnung);
// The order after a click on a column header, as the table's sorter keeps it: a click on the first
// key's column reverses it; another column comes first, ascending, the earlier keys behind it.
std::vector<Schluessel> geklickt(const std::vector<Schluessel>& ordnung, Spalte spalte);

}  // namespace profi::ansicht::haeufig
