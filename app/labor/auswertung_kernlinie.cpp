/*
 * Measures the depth of a dip against its edge levels and, if it stands out of the noise, locates
 * it by sliding a computed shape across the points. werteKernlinie runs the steps in order: count,
 * depth, check of the computed data, offset, verdict; each of the first three can end the
 * evaluation with a sentence of its own. staerkeEintrag picks the shape, kernlinienVersaetze lists
 * the offsets to try and kernlinienAnpassung compares them, reading the shape through modell. The
 * check of the computed data must come before the fit, because modell indexes the grid without
 * checking it.
 */
#include "labor/auswertung_kernlinie.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace auswertung {

namespace {

// Above this many offsets (a margin of ±1 MHz) the data file does not describe a nuclear line search.
constexpr double kHoechstensVersaetze = 100000;

const char* kPasstNicht =
    "Die Rechnung passt nicht zu dieser Suche: Der gerechnete Verlauf der Kernlinie fehlt oder reicht nicht über "
    "die gemessenen Verstimmungen hinaus.";

// A strength key as a number; 0 when the text is not a number as a whole.
double schluesselZahl(const std::string& text) {
  double x = 0;
  // from_chars ignores the locale and stops at the first character that does not fit. The end
  // pointer is compared so that "2.5x" counts as 0 and not as 2.5.
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), x);
  return fehler == std::errc() && ende == text.data() + text.size() ? x : 0;
}

// The strength entry nearest to `staerke`; a later key wins only when strictly closer.
const nlohmann::json* staerkeEintrag(const nlohmann::json& kern, double staerke) {
  // Static, because its address is returned: a nearest entry that is not an object is replaced by
  // this empty one, so callers find its fields missing. Null is returned only when there are no
  // strengths.
  static const nlohmann::json leer = nlohmann::json::object();
  const nlohmann::json* staerken = objekt(kern, "staerken");
  if (staerken == nullptr || staerken->empty()) return nullptr;
  const nlohmann::json* beste = nullptr;
  double besterAbstand = 0;
  // The keys come in text order, not by size. At 3.75, equally far from "2.5" and "5", the first
  // one met, "2.5", stays.
  for (const auto& [schluessel, eintrag] : staerken->items()) {
    const double abstand = std::fabs(schluesselZahl(schluessel) - staerke);
    if (beste == nullptr || abstand < besterAbstand) {
      beste = &eintrag;
      besterAbstand = abstand;
    }
  }
  return beste->is_object() ? beste : &leer;
}

// The computed light at detuning u: flat outside the grid, straight lines between grid points, the bracket
// taken from the first grid step. Needs at least two grid values, a positive first step and y no shorter
// than x.
double modell(const std::vector<double>& x, const std::vector<double>& y, double u) {
  if (u <= x.front()) return y.front();
  // y may be longer than the grid, so the value belonging to the last grid point is taken and not
  // y.back().
  if (u >= x.back()) return y[x.size() - 1];
  double fach = std::floor((u - x[0]) / (x[1] - x[0]));
  // The cap keeps b + 1 inside the grid when steps are uneven or rounding lifts the quotient. On a
  // grid from −30 in steps of 0.25, u = 0.3 gives 30.3 / 0.25 = 121.2, so b = 121, between 0.25
  // and 0.5.
  fach = std::min(static_cast<double>(x.size() - 2), fach);
  if (!(fach >= 0)) fach = 0;
  const std::size_t b = static_cast<std::size_t>(fach);
  return y[b] + (y[b + 1] - y[b]) * (u - x[b]) / (x[b + 1] - x[b]);
}

}  // namespace

std::vector<double> kernlinienVersaetze(double rand) {
  // Written as a negation so that NaN is turned away together with negative margins.
  if (!(rand >= 0)) return {};
  const double anzahl = std::round(2 * rand / 0.02);
  // Must come before the cast: an infinite or huge count cannot be converted to a size.
  if (!(anzahl <= kHoechstensVersaetze)) return {};
  std::vector<double> o(static_cast<std::size_t>(anzahl) + 1);
  // Each offset is computed from k instead of by repeated adding, so rounding errors do not pile
  // up over thousands of steps.
  for (std::size_t k = 0; k < o.size(); ++k) o[k] = static_cast<double>(k) * 0.02 - rand;
  return o;
}

Anpassung kernlinienAnpassung(const std::vector<double>& f, const std::vector<double>& v, const std::vector<double>& x,
                              const std::vector<double>& y, const std::vector<double>& versaetze) {
  const std::size_t n = v.size();
  const double nd = static_cast<double>(n);
  double vMittel = 0;
  for (double w : v) vMittel += w;
  vMittel /= nd;
  double svv = 0;
  for (double w : v) svv += (w - vMittel) * (w - vMittel);
  // The NaN residual marks that no offset counted. Comparisons with NaN are false, so the flag
  // gezaehlt is needed to let the first candidate in.
  Anpassung beste{0, std::numeric_limits<double>::quiet_NaN()};
  bool gezaehlt = false;
  std::vector<double> m(n);
  for (double o : versaetze) {
    double mMittel = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // The shape is centred on its own zero, so reading it at f − o moves its dip to the detuning
      // o.
      m[i] = modell(x, y, f[i] - o);
      mMittel += m[i];
    }
    mMittel /= nd;
    double smm = 0, smv = 0;
    for (std::size_t i = 0; i < n; ++i) {
      smm += (m[i] - mMittel) * (m[i] - mMittel);
      smv += (m[i] - mMittel) * (v[i] - vMittel);
    }
    // A flat stretch of the shape has smm = 0 and would divide by zero. A smv of zero or less
    // means that shape and light do not rise and fall together, so a bump cannot pass for a dip.
    if (!(smm > 0 && smv > 0)) continue;
    // What remains after the best line v = a + b · m. Level and scale are free, so the position is
    // found even when the measured depth differs from the computed one.
    const double rest = svv - smv * smv / smm;
    if (!gezaehlt || rest < beste.rest) {
      beste = {o, rest};
      gezaehlt = true;
    }
  }
  return beste;
}

nlohmann::json werteKernlinie(const Punkte& punkte, const nlohmann::json& einst, const nlohmann::json& kern) {
  const std::size_t n = punkte.size();
  nlohmann::json e = anfang(n, "kernlinie");
  if (n < 9) {
    e["satz"] = kZuWenigePunkte;
    return e;
  }
  const std::vector<double> f = werte(punkte, "f");
  const std::vector<double> v = werte(punkte, "v");
  const double r = median(werte(punkte, "s"));
  e["rauschen"] = wert(r);
  // The level is the mean of the first three and last three values, which needs at least the
  // points secured above. Edges at 1 and 0.98 with a lowest value of 0.9 give 0.99 − 0.9 = 0.09.
  const double tiefe = ((v[0] + v[1] + v[2]) / 3 + (v[n - 3] + v[n - 2] + v[n - 1]) / 3) * 0.5 - v[tiefster(v)];
  e["tiefe"] = wert(tiefe);
  if (!(tiefe >= 5 * r)) {
    e["satz"] = "Kein Einbruch zu erkennen. Breiter suchen, mehr Schusspaare nehmen oder prüfen, ob die Radiowelle "
                "an der Spule ankommt.";
    return e;
  }

  const nlohmann::json* eintrag = staerkeEintrag(kern, zahl(einst, "staerke_kHz"));
  const std::vector<double> x = liste(kern, "verstimmung_kHz");
  const std::vector<double> y = eintrag ? liste(*eintrag, "leuchten") : std::vector<double>();
  // Looks at the two end points only, so the points must be in order of detuning.
  const double weiteste = std::max(std::fabs(f[0]), std::fabs(f[n - 1]));
  const bool formOk = x.size() >= 2 && x[1] - x[0] > 0 && y.size() >= x.size();
  // The margin is what the grid reaches beyond the measurement: 30 − 10 = 20 kHz. On a symmetric
  // grid each shifted reading then stays inside it.
  const std::vector<double> versaetze = formOk ? kernlinienVersaetze(x.back() - weiteste) : std::vector<double>();
  // Also covers a missing entry: without it y is empty and formOk is false. The code below relies
  // on this when it dereferences eintrag.
  if (versaetze.empty()) {
    e["satz"] = kPasstNicht;
    return e;
  }

  const double bester = kernlinienAnpassung(f, v, x, y, versaetze).versatz;
  const double linie = bester / 1000 + zahl(kern, "kernlinie_MHz");
  const double rechnung = zahl(*eintrag, "tiefe");
  const auto breite = eintrag->find("breite_kHz");
  mische(e, {{"gefunden", true},
             {"mitte_kHz", wert(bester)},
             {"kernlinie_MHz", wert(linie)},
             {"rechnung",
              {{"tiefe", wert(rechnung)}, {"breite_kHz", breite == eintrag->end() ? nlohmann::json(nullptr) : *breite}}}});

  const std::string erster = "Die Kernlinie liegt bei " + fixed_comma(linie * 1000, 2) + " kHz, " + fixed_comma(bester, 2) +
                             " kHz neben der Rechnung. Der Einbruch ist " + fixed_comma(tiefe * 100, 1) + " % tief.";
  // Tested before the depth, since a dip near the end lifts or lowers the edge levels and makes
  // the depth unreliable. With points to ±10 kHz the limit is 7.5 kHz.
  if (std::fabs(bester) > 0.75 * weiteste) {
    e["urteil"] = "rand";
    e["satz"] = saetze({erster, "Die Linie liegt am Rand der Suche. Breiter suchen, damit sie sicher in der Mitte liegt."});
  } else if (0.5 * rechnung <= tiefe && tiefe <= 1.5 * rechnung) {
    e["urteil"] = "im_band";
    e["satz"] = saetze({erster, "Die Tiefe passt zur Rechnung (" + fixed_comma(rechnung * 100, 1) + " %). Bell nimmt jetzt diese Linie."});
  } else {
    e["urteil"] = "anders";
    e["satz"] = saetze({erster, "Gerechnet waren " + fixed_comma(rechnung * 100, 1) +
                                    " %. Pi-Puls der Mikrowelle und Stärke der Radiowelle prüfen. Bell nimmt trotzdem "
                                    "diese Linie."});
  }
  return e;
}

}  // namespace auswertung
