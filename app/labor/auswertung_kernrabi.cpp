/*
 * Subtracts the mean from the light values and correlates them with a cosine and a sine at each
 * candidate frequency; the strongest candidate sets every later number. Frequency, pulse lengths
 * and height go into the result before the two rejection checks, so a rejected series still
 * reports them. Only a series that passes both checks gets a verdict and the computed reference
 * values.
 */
#include "labor/auswertung_kernrabi.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace auswertung {

nlohmann::json werteKernrabi(const Punkte& punkte, const nlohmann::json& /*einst*/) {
  const std::size_t n = punkte.size();
  nlohmann::json e = anfang(n, "kernrabi");
  if (n < 15) {
    e["satz"] = kZuWenigePunkte;
    return e;
  }
  const double nd = static_cast<double>(n);
  const std::vector<double> t = werte(punkte, "t");
  const std::vector<double> v = werte(punkte, "v");
  const double r = median(werte(punkte, "s"));
  e["rauschen"] = wert(r);
  double mittel = 0;
  for (double x : v) mittel += x;
  mittel /= nd;

  constexpr int kErster = 30, kLetzter = 1499;  // 0.30 … 14.99 kHz in steps of 0.01 kHz
  std::vector<double> a(kLetzter - kErster + 1);
  for (int k = kErster; k <= kLetzter; ++k) {
    const double f = k * 0.01;
    double c = 0, s = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Microseconds times kilohertz gives thousandths of a period, hence the division by 1000.
      const double winkel = 2 * std::numbers::pi * f * t[i] / 1000;
      c += std::cos(winkel) * (v[i] - mittel);
      s += std::sin(winkel) * (v[i] - mittel);
    }
    a[static_cast<std::size_t>(k - kErster)] = std::sqrt(c * c + s * s);
  }
  std::size_t i = 0;
  // The strict comparison keeps the lower frequency on a tie.
  for (std::size_t j = 1; j < a.size(); ++j)
    if (a[j] > a[i]) i = j;
  double frequenz = static_cast<double>(i + kErster) * 0.01;
  // A parabola through the peak and its two neighbours moves the result by at most half a grid
  // step. Magnitudes 8, 10, 9 give a curvature of -3 and a shift of (8 - 9) * 0.005 / -3, about
  // +0.0017 kHz. A peak on the edge lacks a neighbour and stays on the grid.
  if (i > 0 && i + 1 < a.size()) {
    const double kruemmung = a[i - 1] - 2 * a[i] + a[i + 1];
    if (kruemmung < 0) frequenz += (a[i - 1] - a[i + 1]) * 0.005 / kruemmung;
  }

  const double pi = 1000 / (2 * frequenz);
  const double halb = pi * 0.5;
  // At the peak the sum is about amplitude * n / 2, so the factor 4 gives the full height from
  // crest to trough.
  const double hub = 4 * a[i] / nd;
  mische(e, {{"pi_us", wert(pi)}, {"rabi_kHz", wert(frequenz)}, {"rfhalb_us", wert(halb)}, {"hub", wert(hub)}});

  // With 101 points and noise 0.1 the limit is about 0.056, so a height of 0.04 is rejected. The
  // negated form also rejects NaN.
  if (!(hub >= 4 * r / std::sqrt(0.5 * nd))) {
    e["satz"] = "Keine Schwingung zu erkennen. Steht die Radiowelle auf der Kernlinie? Erst die Kernlinie suchen, "
                "dann eichen.";
    return e;
  }
  // One whole period must fit into the series, with 5 % slack. The last point counts as the
  // longest pulse, so the points must ascend in t.
  if (1000 / frequenz > 1.05 * t[n - 1]) {
    e["satz"] = "Die Schwingung ist langsamer als die Messung lang: Pulse bis mindestens " + fixed_comma(1000 / frequenz, 0) +
                " µs messen.";
    return e;
  }
  e["gefunden"] = true;
  e["rechnung"] = {{"pi_us", 200.0}, {"rabi_kHz", 2.5}};
  const std::string erster = "Die Radiowelle dreht den Kernspin mit " + fixed_comma(frequenz, 2) + " kHz. Der Pi-Puls dauert " +
                             fixed_comma(pi, 0) + " µs, der Halbpuls " + fixed_comma(halb, 0) + " µs.";
  // The verdict's bounds are wider than the range the sentence names.
  if (frequenz >= 0.7 && frequenz <= 8) {
    e["urteil"] = "im_band";
    e["satz"] = saetze({erster, "Das liegt im gerechneten Bereich von 0,75 bis 7,4 kHz. Kernlinie und Bell nehmen "
                                "jetzt diese Pulslänge."});
  } else if (frequenz > 8) {
    e["urteil"] = "stark";
    e["satz"] = saetze({erster, "Stärker als gerechnet. Ein Dämpfungsglied vor den Verstärker setzen, damit der "
                                "Widerstand an der Spule nicht zu warm wird. Kernlinie und Bell nehmen trotzdem diese "
                                "Pulslänge."});
  } else {
    e["urteil"] = "schwach";
    e["satz"] = saetze({erster, "Schwächer als gerechnet. Spule und Kabel prüfen, sonst den Ausgang PGA der "
                                "Signalquelle nehmen (SCHALTPLAN.md). Kernlinie und Bell nehmen trotzdem diese "
                                "Pulslänge."});
  }
  return e;
}

}  // namespace auswertung
