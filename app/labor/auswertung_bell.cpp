/*
 * Reduces two series over the same waiting times, with and without entanglement, to a wave height
 * and phase each, and reports how far the phases lie apart. Both series are first cut to whole
 * periods of the detuning. If the caller passes calculated cases, the one under the key from
 * bellFall decides the verdict. A check that fails returns early, with its reason in "satz" and
 * the fields set so far.
 */
#include "labor/auswertung_bell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace auswertung {

std::string bellFall(double verstimmungKHz) {
  char text[64];
  std::to_chars_result r{};
  if (std::trunc(verstimmungKHz) == verstimmungKHz && std::fabs(verstimmungKHz) < 1e15)
    r = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(verstimmungKHz));
  else
    r = std::to_chars(text, text + sizeof text, verstimmungKHz);
  return "voll|" + std::string(text, r.ptr);
}

nlohmann::json werteBell(const Punkte& punkte, const nlohmann::json& einst, const std::optional<nlohmann::json>& bell) {
  const std::size_t n = punkte.size();
  nlohmann::json e = anfang(n, "bell");
  if (n < 9) {
    e["satz"] = kZuWenigePunkte;
    return e;
  }
  const std::vector<double> t = werte(punkte, "t");
  const double verstimmung = zahl(einst, "verstimmung_kHz");
  const double spanne = t[n - 1] - t[0];
  const double schritt = spanne / static_cast<double>(n - 1);
  const double periode = 1000 / verstimmung;
  // The last point also covers one step, so it counts towards the span: 25 points from 0 to 24 µs
  // at 100 kHz give floor(25 / 10) = 2 periods.
  const double m = std::floor((spanne + schritt) / periode);
  const double r = median(werte(punkte, "s"));
  e["rauschen"] = wert(r);
  // Negated so that NaN stops here too, as does a detuning of zero, whose infinite period gives m
  // = 0.
  if (!(m >= 1)) {
    e["satz"] = "Zu kurz gemessen: Eine Schwingung dauert " + fixed_comma(periode, 0) +
                " µs. Die längste Wartezeit muss mindestens so lang sein.";
    return e;
  }

  std::size_t q = 0;
  // Needs ascending times. The half step keeps rounding from letting in the point that starts the
  // next period: with m * periode = 20 and step 1, the times 0 to 19 stay.
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] - t[0] < m * periode - 0.5 * schritt) q = i;
  const std::size_t anzahl = q + 1;
  const std::vector<double> zeit(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(anzahl));
  std::vector<double> mit = werte(punkte, "v"), ohne = werte(punkte, "v_ohne");
  mit.resize(anzahl);
  ohne.resize(anzahl);
  const Welle wMit = welle(zeit, mit, verstimmung);
  const Welle wOhne = welle(zeit, ohne, verstimmung);

  // Folds the difference into 0 to 180 degrees without sign: 350 gives 890 mod 360 = 170, hence
  // 10.
  double w = std::fmod(wMit.phase - wOhne.phase + 540, 360);
  if (w < 0) w += 360;
  const double verschiebung = std::fabs(w - 180);
  // The count of whole periods is an integer wherever a run can have it; only absurd inputs keep a double.
  const nlohmann::json schwingungen =
      m < 1e15 ? nlohmann::json(static_cast<std::int64_t>(m)) : wert(m);
  mische(e, {{"hub_mit", wert(wMit.hub)},
             {"hub_ohne", wert(wOhne.hub)},
             {"verschiebung_grad", wert(verschiebung)},
             {"schwingungen", schwingungen}});

  // The weaker wave must reach the threshold, which falls with more points: noise 0.02 over 32
  // points demands 0.02.
  if (!(std::min(wMit.hub, wOhne.hub) >= 4 * r / std::sqrt(0.5 * static_cast<double>(anzahl)))) {
    e["satz"] = "Keine Schwingung zu erkennen. Mehr Schusspaare nehmen oder prüfen, ob Radiowelle und Mikrowelle "
                "ankommen.";
    return e;
  }
  e["gefunden"] = true;
  std::vector<std::string> satz{"Mit Verschränkung schwingt das Leuchten um " + fixed_comma(verschiebung, 0) +
                                " Grad verschoben gegen den Vergleich. Der Hub ist " + fixed_comma(wMit.hub * 100, 1) +
                                " % statt " + fixed_comma(wOhne.hub * 100, 1) + " % ohne."};

  const nlohmann::json* faelle = bell ? objekt(*bell, "faelle") : nullptr;
  const nlohmann::json* fall = faelle ? objekt(*faelle, bellFall(verstimmung)) : nullptr;
  if (fall != nullptr && fall->contains("phasenabstand_grad") && (*fall)["phasenabstand_grad"].is_number()) {
    const double y = std::fabs(zahl(*fall, "phasenabstand_grad"));
    const double cm = zahl(*fall, "hub_mit"), co = zahl(*fall, "hub_ohne");
    e["rechnung"] = {{"verschiebung_grad", wert(y)}, {"hub_mit", wert(cm)}, {"hub_ohne", wert(co)}};
    // A zero height makes a ratio non-finite; the comparison then fails and the verdict is "anders".
    if (std::fabs(verschiebung - y) <= 30 && std::fabs(wMit.hub / wOhne.hub - cm / co) <= 0.25) {
      e["urteil"] = "im_band";
      satz.push_back("Das passt zur Rechnung (" + fixed_comma(y, 0) +
                     " Grad). Die zwei Zweige hingen zusammen, also war der Zustand dazwischen verschränkt, soweit "
                     "diese Messung das zeigen kann.");
    } else {
      e["urteil"] = "anders";
      satz.push_back("Gerechnet waren " + fixed_comma(y, 0) + " Grad und ein Hub von " + fixed_comma(cm * 100, 1) + " % statt " +
                     fixed_comma(co * 100, 1) + " %. Mikrowelle, Pi-Puls und Kernlinie prüfen.");
    }
  }
  e["satz"] = saetze(satz);
  return e;
}

}  // namespace auswertung
