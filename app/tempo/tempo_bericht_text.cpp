#include "tempo/tempo_bericht_text.h"

#include <cmath>
#include <string>

#include "numtext/numtext.h"

namespace tempo_bericht_text {

std::optional<double> kernZeit(const TempoFall& fall, const Gegner& gegner) {
  const std::optional<double> t = gegner.genau == "einfach" ? fall.einfach() : fall.exakt();
  // A time of zero would make every factor infinite; measurements never give one.
  if (!t || !std::isfinite(*t) || *t <= 0) return std::nullopt;
  return t;
}

std::string faktorText(std::optional<double> bis) {
  if (!bis || !std::isfinite(*bis)) return "–";
  if (*bis < 1) {
    // "bis zu 0-mal" or "0,0-mal" would say nothing: below 1 the factor keeps one decimal, or as many as
    // its first digit needs, up to three. Smaller factors come only from a report edited by hand.
    for (int stellen = 1; stellen <= 3; ++stellen) {
      const std::string text = ph::fixed_comma(*bis, stellen);
      if (text.find_first_not_of("0,") != std::string::npos) return text;
    }
    return "unter 0,001";
  }
  // Rounded as a double, halves away from zero: no factor is too large for its text.
  return ph::fixed(std::round(*bis), 0);
}

std::string kachelSatz(const Kachel& k) {
  if (k.von == 0) return "Kein Vergleich mit " + kurzname(k.gegner.name) + " möglich.";
  // Every counted case hit the competitor's time limit: a factor would be a guess.
  if (!k.bis) return "Kein Faktor möglich: " + kurzname(k.gegner.name) + " brauchte jedes Mal über 5 Minuten.";
  return "Unser Kern ist bis zu " + faktorText(k.bis) + "-mal so schnell wie " + kurzname(k.gegner.name) + ".";
}

std::string kachelZaehlung(const Kachel& k) {
  if (k.von == 0) return "Für keine Schaltung gibt es von beiden eine Zeit.";
  std::string z = "Schneller in " + std::to_string(k.vorn) + " von " + std::to_string(k.von) + " Schaltungen.";
  if (k.ueber >= 1) z += " Bei " + std::to_string(k.ueber) + " Schaltungen brauchte er über 5 Minuten.";
  return z;
}

std::string kurzname(std::string name) {
  for (const std::string weg : {"PennyLane ", ", einfach"}) {
    for (size_t i = name.find(weg); i != std::string::npos; i = name.find(weg, i)) name.erase(i, weg.size());
  }
  return name;
}

std::string genauigkeit(const Gegner& g) {
  return g.genau == "einfach" ? "einfache Genauigkeit" : "doppelte Genauigkeit";
}

std::string escaped(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': aus += "&amp;"; break;
      case '<': aus += "&lt;"; break;
      case '>': aus += "&gt;"; break;
      default: aus += c;
    }
  }
  return aus;
}

std::string zeitDesGegners(const Zeit& z) {
  if (z.ueber) return "über 5 Minuten";
  if (z.fehler) return *z.fehler;
  if (z.s && !Zeit::moeglich(*z.s)) return Zeit::kNichtDurch;
  return zeitText(z.s);
}

std::string zeitText(std::optional<double> sekunden) {
  if (!sekunden || !std::isfinite(*sekunden)) return "–";
  const double s = *sekunden;
  if (s >= 60) {
    // Whole minutes and seconds in doubles, which hold every such time (no integer type does).
    const double n = std::floor(s);
    const double rest = std::fmod(n, 60);
    return ph::fixed((n - rest) / 60, 0) + " min " + ph::fixed(rest, 0) + " s";
  }
  return s >= 1 ? ph::fixed_comma(s, 2) + " s" : ph::fixed_comma(s * 1000, 2) + " ms";
}

}  // namespace tempo_bericht_text
