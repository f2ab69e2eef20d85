// The race of one case: its lanes (the library's two, then one per competitor), and what each lane shows
// in the live race of a run under way and in the replay of a finished report: the share of the bar, the
// text at its right, whether it has reached its end and how opaque it is. Pure functions; the window draws
// them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plattform/zeit.h"
#include "tempo/laufende_bahn.h"
#include "tempo/tempo_daten.h"

struct Bahn {
  std::string key;  // "kern-exakt", "kern-einfach" or a competitor's key
  std::string name;
  bool unser = false;
  std::optional<double> s;  // seconds of one run
  bool ueber = false;
  std::optional<std::string> fehler;

  bool operator==(const Bahn&) const = default;
};

// What one lane shows.
struct BahnZeile {
  std::string key;
  std::string name;
  bool unser = false;
  double anteil = 0;  // share of the bar's width
  std::string text;
  bool fertig = false;
  double deckkraft = 1;

  bool operator==(const BahnZeile&) const = default;
};

namespace rennbahn {

// The library's two lanes (the slower of its measurements), then each competitor with an entry for the
// case, and with `mitLeeren` also those without one (no time).
std::vector<Bahn> bahnen(const TempoFall& fall, const std::vector<Gegner>& gegner, bool mitLeeren);

// The width of a bar of `anteil` on a track `breite` wide: at least 4; a share outside 0 … 1 is clamped,
// one that is no number counts as 0.
double balken(double breite, double anteil);

// The live race's block of one case at time `jetzt`; nothing when the case is not being measured and no
// lane has a time yet.
std::optional<std::vector<BahnZeile>> live(const TempoFall& fall, const std::vector<Gegner>& gegner,
                                           const std::optional<LaufendeBahn>& laufend, plattform::Zeitpunkt jetzt);

// The replay of one case: its lanes with a time, the longest time (1 without lanes) and the factor by
// which the replay runs faster than real time (a race longer than 8 s plays in 8 s).
struct Rennen {
  std::vector<Bahn> bahnen;
  double laengste = 1;
  double faktor = 1;
};
Rennen rennen(const TempoFall& fall, const std::vector<Gegner>& gegner);

// The lanes after `gespielt` seconds of replayed time; nothing: the replay has not started.
std::vector<BahnZeile> zeilen(const Rennen& rennen, std::optional<double> gespielt);

// The line under the replay.
std::string rennenText(double faktor);

// The case a replay shows: the one named `fall`, else the last; nothing without cases.
const TempoFall* gezeigt(const TempoBericht& bericht, const std::string& fall);

}  // namespace rennbahn
