/*
 * Reduces a pulse series to one characteristic time or frequency, with one evaluation per
 * experiment name. The entry point extracts the columns, estimates the noise as the median of "s"
 * and passes the shared result object to the chosen helper. Half turn and echo work on smoothed
 * light, the Ramsey spectrum on the raw values. Each helper stores its measurements before testing
 * them against the noise, so they remain in the result when nothing is found.
 */
#include "labor/auswertung_puls.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>


namespace auswertung {

namespace {

// The computed Rabi entry of the pulse level of the run's step ("23" for step 1, "26" for step 2; a step
// without amplifier entry looks under "0"), or nullptr.
const nlohmann::json* rabiRechnung(const std::optional<nlohmann::json>& qubit, const nlohmann::json& einst) {
  if (!qubit) return nullptr;
  const nlohmann::json* rabi = objekt(*qubit, "rabi");
  if (rabi == nullptr) return nullptr;
  // The fraction is cut off, so 2.7 counts as step 2.
  const double stufe = std::trunc(zahl(einst, "stufe"));
  int pegel = 0;
  for (const auto& [s, p] : GedachterPico::pulsDBM)
    if (static_cast<double>(s) == stufe) pegel = p;
  return objekt(*rabi, std::to_string(pegel));
}

// Takes the first inner minimum rather than the deepest, because later minima of the oscillation
// belong to further turns. The contrast is measured from 1, so the light must already be relative
// to an undisturbed level of 1.
void rabi(nlohmann::json& e, const std::vector<double>& t, const std::vector<double>& g, double r,
          const nlohmann::json& einst, const std::optional<nlohmann::json>& qubit) {
  const std::size_t n = t.size();
  // The overall lowest point is the fallback for a series without an inner minimum, such as one
  // that only falls.
  std::size_t l = tiefster(g);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // The mixed comparison settles on the last point of a flat bottom: 0.9, 0.7, 0.7, 0.8 gives
    // the second 0.7.
    if (g[i] <= g[i - 1] && g[i] < g[i + 1]) {
      l = i;
      break;
    }
  }
  const double kontrast = 1 - g[l];
  e["halbe_drehung_us"] = wert(t[l]);
  e["kontrast"] = wert(kontrast);
  if (!(kontrast >= 5 * r)) {
    e["satz"] = "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen oder prüfen, ob die Mikrowelle ankommt.";
    return;
  }
  e["gefunden"] = true;
  std::vector<std::string> satz{"Das Qubit steht nach " + fixed_comma(t[l], 2) + " µs auf dem Kopf, das Leuchten ist dort " +
                                fixed_comma(kontrast * 100, 1) + " % schwächer."};
  if (const nlohmann::json* eintrag = rabiRechnung(qubit, einst)) {
    const double rechnung = zahl(*eintrag, "halbe_drehung_us");
    // The qualified name is required: the new variable already hides the function of the same name
    // in its own initialiser.
    const std::vector<double> liste = auswertung::liste(*eintrag, "kontrast");
    const double kontrastRechnung = liste.empty() ? 0 : *std::max_element(liste.begin(), liste.end());
    e["rechnung"] = {{"halbe_drehung_us", wert(rechnung)}, {"kontrast", wert(kontrastRechnung)}};
    const double schritt = (t[n - 1] - t[0]) / static_cast<double>(n - 1);
    // Two mean steps allow for the time grid, a tenth of the computed value for slow drives. With
    // 0.52 µs computed and steps of 0.02 µs the tolerance is max(0.04, 0.052) = 0.052 µs, so 0.54
    // fits and 0.60 does not.
    const double toleranz = std::max(2 * schritt, 0.1 * rechnung);
    if (std::fabs(t[l] - rechnung) <= toleranz) {
      e["urteil"] = "im_band";
      satz.emplace_back("Das passt zur Rechnung.");
    } else {
      // A longer half turn means a slower rotation, hence less microwave power at the sample.
      const bool langsamer = rechnung < t[l];
      e["urteil"] = langsamer ? "langsamer" : "schneller";
      satz.push_back("Gerechnet waren " + fixed_comma(rechnung, 2) + " µs: Am Stein kommt " + (langsamer ? "weniger" : "mehr") +
                     " Mikrowelle an.");
    }
  }
  e["satz"] = saetze(satz);
}

// Scans 0.02 to 5.00 MHz without refining between grid points. Times in µs and frequencies in MHz
// multiply directly to periods. Subtracting the mean first keeps the constant light level from
// dominating the low frequencies.
void ramsey(nlohmann::json& e, const std::vector<double>& t, const std::vector<double>& v, double r,
            const nlohmann::json& einst) {
  const std::size_t n = v.size();
  const double nd = static_cast<double>(n);
  double mittel = 0;
  for (double x : v) mittel += x;
  mittel /= nd;
  double besteF = 0, besteA = -1;
  for (int k = 1; k <= 250; ++k) {
    const double f = k * 0.02;
    double c = 0, s = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * f * t[i];
      c += std::cos(a) * (v[i] - mittel);
      s += std::sin(a) * (v[i] - mittel);
    }
    const double amplitude = 2 * std::sqrt(c * c + s * s) / nd;
    // The first candidate is taken unconditionally, so the reported frequency is on the grid even
    // if the amplitudes are NaN.
    if (k == 1 || amplitude > besteA) {
      besteA = amplitude;
      besteF = f;
    }
  }
  e["schwingung_MHz"] = wert(besteF);
  e["hub"] = wert(2 * besteA);
  // The limit falls with the root of the number of points: 500 points with noise 0.002 need an
  // amplitude of about 0.00036.
  if (!(besteA >= 2 * r / std::sqrt(0.25 * nd))) {
    e["satz"] = "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen.";
    return;
  }
  e["gefunden"] = true;
  const double verstimmung = zahl(einst, "verstimmung_MHz");
  e["satz"] = "Das Leuchten schwingt mit " + fixed_comma(besteF, 2) + " MHz. Eingestellt waren " + fixed_comma(verstimmung, 0) +
              " MHz neben der Linie. Die Schwingung klingt nach etwa einer Mikrosekunde ab: Das ist die "
              "Linienbreite des Steins (T2*).";
  // A setting of 0 accepts any frequency. Otherwise 2.3 MHz against a setting of 2 is 0.3 off and
  // yields "anders".
  e["urteil"] = verstimmung == 0 || std::fabs(besteF - verstimmung) < 0.25 ? "im_band" : "anders";
}

void echo(nlohmann::json& e, const std::vector<double>& t, const std::vector<double>& g, double r) {
  const std::size_t n = g.size();
  const double erster = g[0], letzter = g[n - 1];
  const double halb = (erster + letzter) * 0.5;
  std::size_t j = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    // The product turns zero or negative once the light reaches the half level or crosses it,
    // whether the curve falls or rises. From 0.9 to 0.8 the level is 0.85, and a value of 0.84
    // gives 0.05 * -0.01, a hit. The result is a measured time, not an interpolated one. Equal end
    // values hit at index 0.
    if ((erster - halb) * (g[i] - halb) <= 0) {
      j = i;
      break;
    }
  }
  e["halbwert_us"] = wert(t[j]);
  e["anfang"] = wert(erster);
  e["ende"] = wert(letzter);
  if (!(std::fabs(erster - letzter) >= 5 * r)) {
    e["satz"] = "Kein Abklingen zu erkennen. Längere Zeiten oder mehr Schusspaare nehmen.";
    return;
  }
  e["gefunden"] = true;
  e["satz"] = "Das Echo ist nach " + fixed_comma(t[j], 0) +
              " µs zur Hälfte verblasst. So lange hält das Qubit seine Phase, wenn ein Umkehrpuls die "
              "Linienbreite des Steins zurückholt.";
}

}  // namespace

nlohmann::json wertePuls(const Punkte& punkte, const nlohmann::json& einst, const std::optional<nlohmann::json>& qubit) {
  const std::size_t n = punkte.size();
  // The type and key checks must come first, since indexing a const JSON object with a missing key
  // is undefined. A name that is not a string becomes empty and ends up at the echo.
  const auto name = einst.is_object() && einst.contains("versuch") && einst["versuch"].is_string()
                        ? einst["versuch"].get<std::string>()
                        : std::string();
  nlohmann::json e = anfang(n);
  e["versuch"] = name;
  // Leaving here also protects the helpers, which index the first and last point and divide by n -
  // 1.
  if (n < 9) {
    e["satz"] = kZuWenigePunkte;
    return e;
  }
  const std::vector<double> t = werte(punkte, "t");
  const std::vector<double> v = werte(punkte, "v");
  const std::vector<double> g = glaetten(v);
  const double r = median(werte(punkte, "s"));
  e["rauschen"] = wert(r);
  if (name == "rabi")
    rabi(e, t, g, r, einst, qubit);
  else if (name == "ramsey")
    ramsey(e, t, v, r, einst);
  else
    echo(e, t, g, r);
  return e;
}

}  // namespace auswertung
