// Light and magnet steps of the translation: excitation rate, centres in the light, and the field at
// the stone with its spread and tilt along the light path.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "zuzazid/steinaufbau/uebersetzer.h"
#include "zuzazid/steinaufbau/zahl.h"
#include "zuzazid/steinaufbau/zylinderfeld.h"
#include "zuzazid/meldung.h"

namespace zuzazid {

namespace {


// Beside the axis the second-order expansion holds while the distance from the axis stays small against the
// distance from the point's foot on the axis to the rim of the nearer face, √(x² + R²), the scale on which the
// field changes beside the axis. Up to a twentieth of it the expansion's field along the axis lies within 2e-4 of
// the exact field and its radial field within 1 %; farther out only the exact field is right (at 5 mm beside a
// 10 mm magnet 12 mm away the expansion was 6 % low, at 10 mm it had the wrong sign).
constexpr double kEntwicklungHoechstens = 0.05;

// Fails with `text` and the values it depends on when the magnet's face, at abstand + richtung · versatz from
// the stone's centre, is not farther from it than half the stone's thickness.
void ausserhalb_des_steins(const std::string& text, const Groesse& abstand, const std::optional<Groesse>& versatz,
                           double richtung, const Groesse& dicke) {
  const double flaeche = abstand.wert + richtung * (versatz ? versatz->wert : 0.0);
  if (flaeche > dicke.wert / 2) return;
  std::string werte = benannt(abstand);
  if (versatz) werte += ", " + benannt(*versatz);
  throw std::runtime_error(text + werte + ", " + benannt(dicke));
}

}  // namespace

void Uebersetzer::licht() {
  const Groesse leistung = nicht_negativ(g("laser", "leistung_mW"));
  const Groesse wellenlaenge = positiv(g("laser", "wellenlaenge_nm"));
  const Groesse fleck = positiv(g("fokus", "fleck_um"));
  const Groesse querschnitt = nicht_negativ(g("stein", "lichtquerschnitt_cm2"));
  const Groesse dichte = nicht_negativ(g("stein", "nv_ppb"));
  const Groesse dicke = nicht_negativ(g("stein", "dicke_mm"));
  const double durchlass = hat("fokus", "durchlass") ? anteil(g("fokus", "durchlass")).wert : 1.0;

  const double halbmesser_cm = fleck.wert * 1e-4 * 0.5;
  const double flaeche = std::numbers::pi * (halbmesser_cm * halbmesser_cm);
  r_.anregungsrate_je_us = querschnitt.wert * (leistung.wert * 0.001 * durchlass / flaeche) /
                           (1.9864748e-25 / (wellenlaenge.wert * 1e-9)) * 1e-6;
  r_.fehlstellen_im_licht = dicke.wert * (flaeche * (dichte.wert * 1e-9 * 1.76e23)) * 0.1;
  if (hat("stein", "kernspin_t2_us")) r_.kernspin_t2_dunkel_us = positiv(g("stein", "kernspin_t2_us")).wert;
  if (hat("stein", "ausrichtungen")) r_.anteil_ausrichtung = 1 / positiv(g("stein", "ausrichtungen")).wert;

  schritt("anregungsrate", r_.anregungsrate_je_us, "je µs",
          "Querschnitt mal Leistung durch Fleckfläche durch Photonenenergie",
          {leistung, wellenlaenge, fleck, querschnitt}, 0);
  schritt("fehlstellen_im_licht", r_.fehlstellen_im_licht, "",
          "Dichte mal Fleckfläche mal Dicke (1,76e23 Kohlenstoffatome je cm3)", {dichte, fleck, dicke}, 0);
}

void Uebersetzer::magnet() {
  const J& teil_magnet = teil("magnet");
  const Groesse fehlwinkel = g("magnet", "fehlwinkel_grad");
  const Groesse t2s = positiv(g("stein", "t2stern_us"));
  const J* art = teil_magnet.finde("art");
  const std::string magnetart = art != nullptr && art->art == J::Text ? art->text : std::string();

  if (magnetart == "magnet_ideal") {
    const Groesse feld = g("magnet", "feld_G");
    r_.feld_G = feld.wert;
    r_.fehlwinkel_grad = fehlwinkel.wert;
    r_.t2stern_us = t2s.wert;
    schritt("feld_am_stein", feld.wert, "G", "gleichmäßiges Feld, direkt vorgegeben", {feld}, 0);
    schritt("fehlwinkel", fehlwinkel.wert, "Grad", "direkt vorgegeben", {fehlwinkel}, 0);
    schritt("linienbreite_als_t2stern", t2s.wert, "µs", "nur der Stein", {t2s}, 0);
  } else if (magnetart == "magnet_zylinder") {
    magnet_zylinder(fehlwinkel, t2s);
  } else {
    throw std::runtime_error("unbekannte Magnetart: " + sichtbar(magnetart));
  }
}

void Uebersetzer::magnet_zylinder(const Groesse& fehlwinkel, const Groesse& t2s) {
  const Groesse remanenz = nicht_negativ(g("magnet", "remanenz_T"));
  const Groesse durchmesser = positiv(g("magnet", "durchmesser_mm"));
  const Groesse hoehe = positiv(g("magnet", "hoehe_mm"));
  // From the stone's centre to the magnet's face: the face cannot reach the centre, let alone pass it.
  const Groesse abstand = positiv(g("magnet", "abstand_mm"));
  const Groesse dicke = nicht_negativ(g("stein", "dicke_mm"));
  const bool paar = hat("magnet", "paar") && g("magnet", "paar").wert != 0;
  const std::optional<Groesse> versatz =
      hat("magnet", "versatz_laengs_mm") ? std::optional(g("magnet", "versatz_laengs_mm")) : std::nullopt;
  const double laengs = versatz ? versatz->wert : 0.0;
  // The stone must lie wholly in front of each magnet's face: the face, moved with the stone's offset along
  // the axis, stays farther from the stone's centre than half its thickness (a paired magnet faces the
  // stone from the other side, so the offset brings it nearer).
  ausserhalb_des_steins("Der Magnet reicht bis in den Stein: ", abstand, versatz, 1, dicke);
  if (paar) ausserhalb_des_steins("Der zweite Magnet reicht bis in den Stein: ", abstand, versatz, -1, dicke);
  const double quer = hat("magnet", "versatz_quer_mm") ? g("magnet", "versatz_quer_mm").wert : 0.0;
  const double strahl_grad =
      hat("magnet", "strahl_zur_feldachse_grad") ? g("magnet", "strahl_zur_feldachse_grad").wert : 54.7356;

  const double radius = durchmesser.wert / 2;
  const auto feld_achse = [&](double z) {
    double b = zylinderfeld_achse(remanenz.wert, radius, hoehe.wert, abstand.wert + z);
    if (paar) b += zylinderfeld_achse(remanenz.wert, radius, hoehe.wert, abstand.wert - z);
    return b;
  };
  // The exact field at axial coordinate z and distance r from the axis: the first magnet's middle lies at
  // -(abstand + hoehe/2), the paired one's at +(abstand + hoehe/2), both magnetised along the axis.
  const auto feld_genau = [&](double z, double r) {
    const double mitte = abstand.wert + hoehe.wert / 2;
    Feld f = zylinderfeld(remanenz.wert, radius, hoehe.wert, z + mitte, std::fabs(r));
    if (paar) {
      const Feld zweiter = zylinderfeld(remanenz.wert, radius, hoehe.wert, z - mitte, std::fabs(r));
      f.axial += zweiter.axial;
      f.radial += zweiter.radial;
    }
    return f;
  };
  const auto zum_rand = [&](double x) { return std::sqrt(x * x + radius * radius); };

  // The light path through the stone, sampled at 41 points; near the axis the field is expanded to second
  // order in the distance from the axis, farther out it is the exact field.
  const double beta = strahl_grad * std::numbers::pi / 180;
  const double h = 0.01;
  double summe = 0, kleinstes = 1e300, groesstes = -1e300, winkel_max = 0, winkel_quadrate = 0;
  bool genau = false;
  for (int k = 0; k <= 40; ++k) {
    const double s = (k / 40.0 - 0.5) * dicke.wert;
    const double z = s * std::cos(beta) + laengs;
    const double r = s * std::sin(beta) + quer;
    double naechster_rand = zum_rand(abstand.wert + z);
    if (paar) naechster_rand = std::min(naechster_rand, zum_rand(abstand.wert - z));
    double bz = 0, brho = 0;
    if (std::fabs(r) <= kEntwicklungHoechstens * naechster_rand) {
      const double b0 = feld_achse(z);
      const double kruemmung = (feld_achse(z + h) - 2 * b0 + feld_achse(z - h)) / 1e-4;
      const double steigung = (feld_achse(z + h) - feld_achse(z - h)) / 0.02;
      bz = b0 - (r * r / 4) * kruemmung;
      brho = std::fabs((std::fabs(r) * (-0.5)) * steigung);
    } else {
      const Feld f = feld_genau(z, r);
      bz = f.axial;
      brho = std::fabs(f.radial);
      genau = true;
    }
    const double alpha = std::atan2(brho, bz) * (180 / std::numbers::pi);
    summe += bz;
    kleinstes = std::min(kleinstes, bz);
    groesstes = std::max(groesstes, bz);
    winkel_max = std::max(winkel_max, alpha);
    winkel_quadrate += alpha * alpha;
  }
  r_.feld_G = summe / 41;
  r_.feldspanne_G = groesstes - kleinstes;
  r_.feldbreite_MHz = r_.feldspanne_G * 2.8025 * 0.5;
  r_.feldwinkel_max_grad = winkel_max;
  r_.fehlwinkel_grad = std::sqrt(fehlwinkel.wert * fehlwinkel.wert + winkel_quadrate / 41);
  r_.t2stern_us = 1 / (2 * std::numbers::pi * (r_.feldbreite_MHz + 1 / (2 * std::numbers::pi * t2s.wert)));

  schritt("feld_am_stein", r_.feld_G, "G",
          std::string(paar ? "zwei gleiche Zylindermagnete" : "ein Zylindermagnet") +
              (genau ? ", Feld auf der Achse exakt, nahe der Achse Entwicklung bis zur zweiten Ordnung, weiter außen "
                       "exakt aus dem Strombelag des Mantels; Mittel über den Lichtweg im Stein"
                     : ", Feld auf der Achse exakt, daneben Entwicklung bis zur zweiten Ordnung; Mittel über den "
                       "Lichtweg im Stein"),
          {remanenz, durchmesser, hoehe, abstand}, 2);
  schritt("feldspanne_im_licht", r_.feldspanne_G, "G",
          "größter minus kleinster Wert des Felds entlang des Lichtwegs (Länge = Dicke des Steins, Strahl 54,7 Grad zur Feldachse)",
          {remanenz, durchmesser, hoehe, abstand, dicke}, 2);
  schritt("fehlwinkel", r_.fehlwinkel_grad, "Grad",
          "eingestellter Fehlwinkel und mittlere Schräglage des Felds neben der Achse, quadratisch addiert",
          {fehlwinkel, abstand}, 2);
  schritt("linienbreite_als_t2stern", r_.t2stern_us, "µs",
          "Breite des Steins plus halbe Feldspanne mal 2,8 MHz je G, als eine Lorentz-Breite gerechnet",
          {t2s, remanenz, durchmesser, hoehe, abstand, dicke}, 2);

  if (r_.feldbreite_MHz > 1 / (2 * std::numbers::pi * t2s.wert)) {
    r_.hinweise.push_back(
        "Das Magnetfeld ist über den Lichtweg ungleichmäßiger, als der Stein breit ist: Der Magnet bestimmt die "
        "Linienbreite.");
  }
  if (r_.feldwinkel_max_grad > 0.25) {
    r_.hinweise.push_back("Das Feld steht am Rand des Lichtwegs bis zu " + zahl_g(r_.feldwinkel_max_grad, 2) +
                          " Grad schräg.");
  }
}

}  // namespace zuzazid
