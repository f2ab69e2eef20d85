// Wave, readout-chain and price steps of the translation: the strongest microwave and
// radio-frequency drive, collection and detection chain with its noise, and the summed price.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "zuzazid/groessen.h"
#include "zuzazid/meldung.h"
#include "zuzazid/steinaufbau/uebersetzer.h"
#include "zuzazid/steinaufbau/zahl.h"

namespace zuzazid {

namespace {

// Magnetic constant in G·m/A.
constexpr double kMu0 = 0.012566370614359173;

double grad_zu_rad(double grad) { return grad * std::numbers::pi / 180; }

// Field in G on the axis of a loop (radius and distance in m); `mu0_strom_radius` is
// turns · µ0 · current · radius, the numerator of Biot–Savart's on-axis formula.
double schleifenfeld(double radius_m, double abstand_m, double mu0_strom_radius) {
  // At distance 0 this shrinks to µ0 · current / (2 · radius) per turn: 1 A in one turn of 0.5 mm
  // radius gives 0.012566 / 0.001 ≈ 12.6 G. Radius and distance both 0 would divide 0 by 0.
  return radius_m * mu0_strom_radius / (2 * std::pow(radius_m * radius_m + abstand_m * abstand_m, 1.5));
}

}  // namespace

// Fills the microwave results first, then the radio-frequency ones. The second half reads
// r_.feld_G, so the step that sets the field must have run before.
void Uebersetzer::wellen() {
  const Groesse quelle = g("mw_quelle", "leistung_dBm");
  const Groesse verstaerkung = g("mw_verstaerker", "verstaerkung_dB");
  const Groesse saettigung = g("mw_verstaerker", "saettigung_dBm");
  const Groesse radius = positiv(g("mw_antenne", "radius_mm"));
  const Groesse abstand = nicht_negativ(g("mw_antenne", "abstand_mm"));
  const Groesse streuung = nicht_negativ(g("mw_antenne", "feldstreuung"));
  const double kabelverlust = hat("mw_antenne", "kabelverlust_dB") ? g("mw_antenne", "kabelverlust_dB").wert : 0.0;
  const double zur_achse =
      hat("mw_antenne", "zur_achse_grad") ? g("mw_antenne", "zur_achse_grad").wert : 54.7356;

  // The cable loss comes off after the amplifier's cap: 0 dBm source, 45 dB gain, 43 dBm
  // saturation and 1 dB loss give min(43, 45) - 1 = 42 dBm.
  const double dbm = std::min(saettigung.wert, quelle.wert + verstaerkung.wert) - kabelverlust;
  const double mw = std::pow(10.0, dbm / 10);
  // Peak current of a sine wave, from P = I² · R / 2 at 50 Ohm with mW turned into W: 42 dBm is
  // about 15.8 W and gives about 0.80 A.
  const double strom = std::sqrt(mw * 0.001 * 2 / 50);
  const double rm = radius.wert * 0.001;
  const double feld = schleifenfeld(rm, abstand.wert * 0.001, strom * kMu0 * rm);
  // Only the field component across the axis counts: 10 G at the default angle give 0.816 · 10 ·
  // 2.8025 / 1.414 ≈ 16.2 MHz.
  r_.mikrowelle_rabi_hoechstens_MHz = std::sin(grad_zu_rad(zur_achse)) * feld * 2.8025 / std::sqrt(2.0);
  r_.mikrowelle_feldstreuung = streuung.wert;

  const Groesse windungen = nicht_negativ(g("rf_spule", "windungen"));
  const Groesse rf_radius = positiv(g("rf_spule", "radius_mm"));
  const Groesse rf_abstand = nicht_negativ(g("rf_spule", "abstand_mm"));
  const Groesse rf_strom = nicht_negativ(g("rf_spule", "strom_A"));
  const double rf_zur_achse = hat("rf_spule", "zur_achse_grad") ? g("rf_spule", "zur_achse_grad").wert : 54.7356;

  // The electron's share of the nuclear drive, in ms = 0 at the field the magnet step found.
  const double v = rf_verstaerkung(Werte{}, r_.feld_G, 1);
  const double rf_rm = rf_radius.wert * 0.001;
  const double rf_feld =
      schleifenfeld(rf_rm, rf_abstand.wert * 0.001, windungen.wert * kMu0 * rf_strom.wert * rf_rm);
  // Same projection as for the microwave, with the far smaller nuclear factor, which v multiplies:
  // 10 G at the default angle give about 0.00178 MHz times v.
  r_.radiowelle_rabi_hoechstens_MHz = rf_feld * std::sin(grad_zu_rad(rf_zur_achse)) * (v * (3.077e-4 / std::sqrt(2.0)));
  r_.radiowelle_verstaerkung = v;

  schritt("mikrowelle_rabi_hoechstens", r_.mikrowelle_rabi_hoechstens_MHz, "MHz",
          "Leistung an 50 Ohm ergibt den Strom, Schleife ergibt das Feld, Anteil quer zur Kristallachse, mal 2,8 MHz "
          "je G durch Wurzel 2",
          {quelle, verstaerkung, saettigung, radius, abstand}, 2);
  schritt("mikrowelle_feldstreuung", streuung.wert, "", "direkt vom Bauteil", {streuung}, 0);
  schritt("radiowelle_rabi_hoechstens", r_.radiowelle_rabi_hoechstens_MHz, "MHz",
          "Feld der Spule quer zur Achse mal Kernmoment durch Wurzel 2 mal Verstärkung durch das Elektron (aus dem "
          "Modell)",
          {windungen, rf_radius, rf_abstand, rf_strom}, 0);
}

void Uebersetzer::auslese() {
  if (hat("sammeloptik", "sammelanteil")) {
    // A stated fraction replaces the whole product of the other branch, so it must already contain
    // the losses at the stone's surface, the filter and the optics.
    const Groesse sammel = anteil(g("sammeloptik", "sammelanteil"));
    r_.sammelanteil = sammel.wert;
    schritt("sammelanteil", sammel.wert, "", "direkt vorgegeben", {sammel}, 0);
  } else {
    const Groesse apertur = nicht_negativ(g("sammeloptik", "apertur"));
    const Groesse brechung = positiv(g("stein", "brechungsindex"));
    const Groesse filter = anteil(g("filter", "durchlass"));
    const double optik = hat("sammeloptik", "durchlass") ? anteil(g("sammeloptik", "durchlass")).wert : 1.0;
    const double n = brechung.wert;
    // Light inside the stone meets the optics' cone only up to the sine 1: the aperture cannot exceed the index.
    if (apertur.wert > n) {
      // An aperture above n would put a negative number under the root below and make the result
      // NaN; equal to n it passes, and the cone is a full half sphere.
      throw std::runtime_error("Die Apertur ist größer als die Brechzahl des Steins: " + sichtbar(apertur.quelle) +
                               " = " + zahl_g(apertur.wert) + ", " + sichtbar(brechung.quelle) + " = " +
                               zahl_g(n));
    }
    // Amplitude reflected at perpendicular incidence between the stone and a medium of index 1; 1
    // - rho² is the power that gets through, about 0.83 for n = 2.4.
    const double rho = (n - 1) / (n + 1);
    const double na_n = apertur.wert / n;
    // The cone's share of the sphere is (1 - cos θ) / 2 with sin θ = aperture / n. Aperture 0.9 at
    // n = 2.4 gives sin θ = 0.375 and a share of 0.0365, times 0.83 about 0.030 before filter and
    // optics.
    r_.sammelanteil = filter.wert * ((1 - rho * rho) * ((1 - std::sqrt(1 - na_n * na_n)) * 0.5)) * optik;
    schritt("sammelanteil", r_.sammelanteil, "",
            "Anteil der Kugel im Öffnungswinkel innerhalb des Steins, mal Durchlass der Steinfläche, des Filters und "
            "der Optik",
            {apertur, brechung, filter}, 2);
  }

  if (hat("photodiode", "quantenausbeute")) {
    const Groesse q = anteil(g("photodiode", "quantenausbeute"));
    r_.quantenausbeute = q.wert;
    schritt("quantenausbeute", q.wert, "", "direkt vorgegeben", {q}, 0);
  } else {
    const Groesse empfindlichkeit = nicht_negativ(g("photodiode", "empfindlichkeit_A_je_W"));
    // Electrons per photon are A/W · h · c / (wavelength · e); the divisor is already 700 nm times
    // the elementary charge. 0.5 A/W gives about 0.886.
    r_.quantenausbeute = empfindlichkeit.wert * 6.626e-34 * 2.998e8 / 1.1214e-25;
    schritt("quantenausbeute", r_.quantenausbeute, "", "Empfindlichkeit mal Photonenenergie bei 700 nm durch Elementarladung",
            {empfindlichkeit}, 0);
  }

  if (hat_platz("referenzdiode")) {
    const Groesse rest = nicht_negativ(g("referenzdiode", "restschwankung"));
    r_.laserrauschen = rest.wert;
    schritt("laserrauschen", rest.wert, "", "mit zweiter Photodiode am Laser normiert", {rest}, 0);
  } else {
    const Groesse schwankung = nicht_negativ(g("laser", "schwankung"));
    r_.laserrauschen = schwankung.wert;
    schritt("laserrauschen", schwankung.wert, "", "Schwankung des Lasers von Schuss zu Schuss, ohne Normierung",
            {schwankung}, 0);
  }

  const Groesse rauschen = nicht_negativ(g("signalverstaerker", "stromrauschen_A_je_wurzelHz"));
  r_.stromrauschen_A_je_wurzelHz = rauschen.wert;
  schritt("stromrauschen_der_elektronik", rauschen.wert, "A/Wurzel Hz", "direkt vom Bauteil", {rauschen}, 0);
}

// Adds onto r_.preis_eur and r_.teile_ohne_preis, so a second run on the same result would count
// the parts twice.
void Uebersetzer::preise() {
  const J* plaetze = aufbau_.finde("plaetze");
  if (plaetze == nullptr) return;
  for (const auto& [name, p] : plaetze->glieder) {
    if (p.art != J::Objekt) continue;
    const J& t = teil_von(p, name);
    const J* stueck = am_tisch(p, name, "stueck");
    const double anzahl = stueck != nullptr ? stueck->zahl : 1.0;
    // Negated so that NaN is refused too; 0 pieces pass and add nothing to the price.
    if (!(anzahl >= 0)) {
      throw std::runtime_error("Wert darf nicht negativ sein: " + sichtbar(name) + ".stueck = " + zahl_g(anzahl));
    }
    const J* preis = t.finde("preis_eur");
    const J* wert = preis == nullptr ? nullptr : preis->finde("wert");
    if (preis != nullptr && preis->art == J::Objekt && wert != nullptr && wert->art == J::Zahl) {
      r_.preis_eur += anzahl * wert->zahl;
    } else {
      // Counts slots, not pieces: four pieces of one part without a numeric price add 1.
      r_.teile_ohne_preis += 1;
    }
  }
}

}  // namespace zuzazid
