/*
 * Finds a resonance dip in a frequency sweep and compares it with computed curves. The edges of
 * the sweep give baseline and noise, the smoothed relative light gives a first position and depth,
 * and a parabola fit to the inverse dip refines both and adds the width. The refined values
 * replace the first estimate in the result object, from which the comparison reads them back, so
 * it works with or without a successful fit. The magnet setting picks the set of curves and
 * decides whether line shift and field are reported.
 */
#include "labor/auswertung_resonanz.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>


namespace auswertung {

namespace {

// The source level of the run's step in dBm; a step outside 0–3 counts as step 0.
double stufenDbm(const nlohmann::json& einst) {
  const double stufe = std::trunc(zahl(einst, "stufe"));
  // The range is tested before the cast because converting a negative or too large double to an
  // index is undefined. NaN fails the test as well and falls back to step 0.
  const bool gueltig = stufe >= 0 && stufe < static_cast<double>(GedachterPico::dbm.size());
  return GedachterPico::dbm[gueltig ? static_cast<std::size_t>(stufe) : 0];
}

// The computed curves of the magnet setting at the run's source level, in file order. A "kurven" list
// holding anything but objects counts as missing.
std::vector<const nlohmann::json*> kurvenDerStufe(const nlohmann::json& rechnung, bool magnet, double dbm) {
  std::vector<const nlohmann::json*> aus;
  const nlohmann::json* seite = objekt(rechnung, magnet ? "mit" : "ohne");
  if (seite == nullptr) return aus;
  const auto it = seite->find("kurven");
  if (it == seite->end() || !it->is_array()) return aus;
  // The whole list is checked before anything is collected, so one bad entry discards all curves
  // instead of leaving a partial set.
  for (const auto& k : *it)
    if (!k.is_object()) return {};
  // The collected pointers refer into the caller's JSON, which must outlive them and stay
  // unchanged.
  for (const auto& k : *it)
    if (std::trunc(zahl(k, "dBm")) == dbm) aus.push_back(&k);
  return aus;
}

struct Parabel {
  double c0, c1, c2;
};

// Least squares of y = c0 + c1·x + c2·x² through the normal equations, solved by Cramer's rule; nothing
// when the system is (nearly) singular.
bool parabel(const std::vector<double>& x, const std::vector<double>& y, Parabel& p) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sxxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double xx = x[i] * x[i];
    s0 += 1;
    s1 += x[i];
    s2 += xx;
    s3 += xx * x[i];
    s4 += xx * xx;
    sy += y[i];
    sxy += x[i] * y[i];
    sxxy += xx * y[i];
  }
  auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  // The matrix holds the power sums of x. Each coefficient below replaces one of its columns with
  // the sums containing y. On failure p is left untouched.
  const double det = det3(s0, s1, s2, s1, s2, s3, s2, s3, s4);
  if (!(std::fabs(det) > 1e-12)) return false;
  p.c0 = det3(sy, s1, s2, sxy, s2, s3, sxxy, s3, s4) / det;
  p.c1 = det3(s0, sy, s2, s1, sxy, s3, s2, sxxy, s4) / det;
  p.c2 = det3(s0, s1, sy, s1, s2, sxy, s2, s3, sxxy) / det;
  return true;
}

}  // namespace

nlohmann::json werteAus(const Punkte& punkte, const nlohmann::json& einst, const nlohmann::json& rechnung) {
  const std::size_t n = punkte.size();
  nlohmann::json e = anfang(n);
  if (n < 9) {
    e["satz"] = kZuWenigePunkte;
    return e;
  }
  const std::vector<double> f = werte(punkte, "f");
  const std::vector<double> v = werte(punkte, "v");

  // Each edge takes 15 % of the points but at least 3: 9 points give 3, 41 give 6. From 9 points
  // on the two edges cannot overlap.
  const std::size_t k = 15 * n < 300 ? 3 : 15 * n / 100;
  std::vector<double> rand(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k));
  rand.insert(rand.end(), v.end() - static_cast<std::ptrdiff_t>(k), v.end());
  // With "fein" set the baseline is fixed at 1, so the values must already be relative.
  const double basis = wahr(einst, "fein", false) ? 1.0 : median(rand);

  double rauschen = 0;
  // The noise is the spread of the edge points around their own mean, divided by the baseline to
  // match the relative depth.
  if (basis > 0) {
    double mittel = 0;
    for (double x : rand) mittel += x;
    mittel /= static_cast<double>(rand.size());
    double quadrate = 0;
    for (double x : rand) quadrate += (x - mittel) * (x - mittel);
    rauschen = std::sqrt(quadrate / static_cast<double>(rand.size())) / basis;
  }

  const char* kein = "Kein Einbruch zu erkennen. Mehr Schaltpaare nehmen oder die Spanne verschieben.";
  if (!(basis > 0)) {
    // Relative values need a positive baseline; without one there is no dip to speak of.
    mische(e, {{"basis", wert(basis)}, {"rauschen", 0.0}, {"tiefe", 0.0}, {"f0_MHz", wert(f[tiefster(glaetten(v))])},
               {"breite_MHz", nullptr}, {"satz", kein}});
    return e;
  }

  std::vector<double> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = v[i] / basis;
  const std::vector<double> g = glaetten(a);
  const std::size_t ep = tiefster(g);
  const double d0 = 1 - g[ep];
  mische(e, {{"basis", wert(basis)}, {"rauschen", wert(rauschen)}, {"tiefe", wert(d0)}, {"f0_MHz", wert(f[ep])},
             {"breite_MHz", nullptr}});

  // Averaging three values lowers the noise by the root of 3. Noise 0.002 demands a depth of about
  // 0.0058; for very quiet data the floor of 0.003 applies.
  const double schwelle = std::max(5 * rauschen / std::sqrt(3.0), 0.003);
  if (!(d0 >= schwelle)) {
    e["satz"] = kein;
    return e;
  }
  e["gefunden"] = true;

  std::vector<double> x, y;
  const std::size_t weite = n / 3;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t abstand = i > ep ? i - ep : ep - i;
    // Smoothed values choose the points, at least 40 % of the depth and near the minimum, while
    // the fit uses the unsmoothed ones. For a Lorentzian dip the inverse depth is a parabola in
    // frequency. The lower bound of 0.000001 prevents division by zero and negative inverses.
    if (1 - g[i] > 0.4 * d0 && abstand <= weite) {
      x.push_back(f[i] - f[ep]);
      y.push_back(1 / std::max(1 - a[i], 0.000001));
    }
  }
  Parabel p{};
  // The order matters, since p is only filled once parabel succeeds. The parabola must open
  // upwards to have a minimum. If a check fails, the first estimate stays and the width remains
  // null.
  if (x.size() >= 4 && parabel(x, y, p) && p.c2 > 0) {
    // s is the negative of the vertex position, which is why it is subtracted from f[ep]. With c0
    // = 10.4, c1 = -4, c2 = 10, s is -0.2 and ymin 10: the line lies 0.2 MHz above f[ep], the
    // depth is 0.1 and the full width at half depth 2 MHz.
    const double s = p.c1 / (2 * p.c2);
    const double ymin = p.c0 - p.c1 * p.c1 / (4 * p.c2);
    if (std::fabs(s) < (f[n - 1] - f[0]) / 3 && ymin > 0)
      mische(e, {{"f0_MHz", wert(f[ep] - s)}, {"tiefe", wert(1 / ymin)}, {"breite_MHz", wert(2 * std::sqrt(ymin / p.c2))}});
  }

  const double tiefe = zahl(e, "tiefe");
  const double f0 = zahl(e, "f0_MHz");
  const bool magnet = wahr(einst, "magnet", true);
  const std::vector<const nlohmann::json*> kurven = kurvenDerStufe(rechnung, magnet, stufenDbm(einst));

  std::vector<std::string> satz;
  if (!kurven.empty()) {
    // The lowest and highest computed depth span the band; frequency and width come from the first
    // curve alone.
    double von = zahl(*kurven[0], "einbruch"), bis = von;
    for (const auto* kurve : kurven) {
      von = std::min(von, zahl(*kurve, "einbruch"));
      bis = std::max(bis, zahl(*kurve, "einbruch"));
    }
    const double frequenz = zahl(*kurven[0], "frequenz_MHz");
    const auto breite = kurven[0]->find("breite_MHz");
    e["rechnung"] = {{"einbruch_von", wert(von)},
                     {"einbruch_bis", wert(bis)},
                     {"frequenz_MHz", wert(frequenz)},
                     {"breite_MHz", breite == kurven[0]->end() ? nlohmann::json(nullptr) : *breite}};

    // Noise 0.002 over 9 fitted points and an upper bound of 0.05 give 0.002 + 0.005 = 0.007 of
    // slack on either side.
    const double toleranz = 3 * rauschen / std::sqrt(std::max<double>(static_cast<double>(x.size()), 1)) + 0.1 * bis;
    if (von - toleranz <= tiefe && tiefe <= bis + toleranz) {
      e["urteil"] = "im_band";
      satz.push_back("Der Einbruch liegt im Band der Rechnung.");
    } else {
      // Outside the widened band, a depth of at least the lower bound can only lie above the upper
      // one.
      const bool tiefer = tiefe >= von;
      e["urteil"] = tiefer ? "tiefer" : "flacher";
      satz.push_back(std::string("Der Einbruch ist ") + (tiefer ? "tiefer" : "flacher") + " als gerechnet: " +
                     fixed_comma(tiefe * 100, 1) + " statt " + fixed_comma(von * 100, 1) + " bis " + fixed_comma(bis * 100, 1) + " %.");
    }
    // The stored shift keeps its sign, while the sentence gives the amount and names the
    // direction.
    if (magnet && std::fabs(f0 - frequenz) > 0.1) {
      e["verschoben_MHz"] = wert(f0 - frequenz);
      satz.push_back("Die Linie liegt " + fixed_comma(std::fabs(f0 - frequenz), 2) + " MHz " +
                     (f0 > frequenz ? "höher" : "tiefer") + " als gerechnet.");
    }
  }
  // This needs no computed curves. A lower line means a stronger field, and a line at the sum of
  // both constants means zero.
  if (magnet) e["feld_G"] = wert((kNullfeldMHz + kParallelMHz - f0) / kGammaMHzJeG);
  e["satz"] = satz.empty() ? std::string("Einbruch gefunden.") : saetze(satz);
  return e;
}

}  // namespace auswertung
