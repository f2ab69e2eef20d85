#include "labor/werkbank_rechnung.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>

#include "labor/auswertung_resonanz.h"
#include "labor/gedachter_pico.h"
#include "labor/werkbank_aufbau.h"
#include "labor/werkbank_katalog.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahlen.h"
#include "labor/zuzazid_zahltext.h"
#include "labor/zuzazidlabor.h"
#include "numtext/numtext.h"

namespace Werkbank {
namespace {

using zuzazid::auftragsZahl;

// One spectrum at a time in the whole process.
std::mutex schwer;

// A figure for the reply: JSON cannot carry NaN or the infinities, so those are written as null.
nlohmann::json zahlOderNull(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

const nlohmann::json& glied(const nlohmann::json& objekt, const char* name) {
  static const nlohmann::json nichts;
  if (!objekt.is_object()) return nichts;
  const auto it = objekt.find(name);
  return it == objekt.end() ? nichts : *it;
}

// A value of the accepted setup found the way steinaufbau looks it up: forced for the run, else set at the
// place, else the catalogue's value of the place's part; nothing when none of them has it.
std::optional<double> aufbauwert(const Geprueft& g, const nlohmann::json& teile, const std::string& platz,
                                 const std::string& name) {
  const std::string schluessel = platz + "." + name;
  for (const auto& [gesetzt, x] : g.setze) {
    if (gesetzt == schluessel) return x;
  }
  const nlohmann::json& ort = glied(g.plaetze, platz.c_str());
  if (const auto x = zuzazid::zahl(glied(ort, name.c_str()))) return x;
  const nlohmann::json& teil = glied(ort, "teil");
  if (!teil.is_string()) return std::nullopt;
  return zuzazid::zahl(glied(glied(glied(glied(teile, teil.get<std::string>().c_str()), "werte"), name.c_str()), "wert"));
}

// The nearest distance, in whole hundredths of a millimetre from 1 mm on, at which steinaufbau accepts the magnet:
// each face, moved with the lengthwise offset (the paired magnet's against it), stays farther from the stone's
// centre than half its thickness. A search that began nearer had steinaufbau refuse its own trial distance and
// showed that as if the user had set it. Whole hundredths, so that the answer, rounded to them, stays outside too.
double naechsterAbstand(const Geprueft& g, const nlohmann::json& teile) {
  const double halbeDicke = aufbauwert(g, teile, "stein", "dicke_mm").value_or(0.0) / 2;
  const double laengs = aufbauwert(g, teile, "magnet", "versatz_laengs_mm").value_or(0.0);
  const bool paar = aufbauwert(g, teile, "magnet", "paar").value_or(0.0) != 0;
  const auto draussen = [&](double abstand) {
    return abstand + laengs > halbeDicke && (!paar || abstand - laengs > halbeDicke);
  };
  // The first magnet needs a distance beyond halbeDicke − laengs, the paired one beyond halbeDicke + laengs. Just
  // below that bound, then out by hundredths until the same comparison as steinaufbau's holds.
  const double grenze = paar ? halbeDicke + std::fabs(laengs) : halbeDicke - laengs;
  double hundertstel = std::max(100.0, std::floor(grenze * 100) - 1);
  for (int schritt = 0; schritt < 100 && !draussen(hundertstel / 100); ++schritt) hundertstel += 1;
  return hundertstel / 100;
}

}  // namespace

nlohmann::json engine(const std::vector<std::string>& zeilen, const Tisch& tisch) {
  std::string eingabe = "PHASENHOF_ZUZAZID_V1\n";
  for (size_t i = 0; i < zeilen.size(); ++i) {
    if (i) eingabe += '\n';
    eingabe += zeilen[i];
  }
  eingabe += '\n';
  const nlohmann::json antwort = tisch.programme->programm("steinrechner", {"--threads", tisch.threads}, eingabe);
  const nlohmann::json& ergebnisse = glied(antwort, "ergebnisse");
  if (!ergebnisse.is_array() ||
      !std::all_of(ergebnisse.begin(), ergebnisse.end(), [](const nlohmann::json& e) { return e.is_object(); })) {
    throw ZuzazidFehler("Antwort des Rechenprogramms nicht lesbar.");
  }
  return ergebnisse;
}

double wert(const nlohmann::json& objekt, const std::string& name) {
  const auto x = zuzazid::zahl(glied(objekt, name.c_str()));
  if (!x) throw ZuzazidFehler("Rechenwert fehlt: " + name);
  return *x;
}

std::vector<std::string> kopf(const nlohmann::json& rechenwerte) {
  return {"WERT feld_G " + auftragsZahl(wert(rechenwerte, "feld_G")), "WERT winkel_grad " + auftragsZahl(wert(rechenwerte, "fehlwinkel_grad")),
          "WERT pumpe " + auftragsZahl(wert(rechenwerte, "anregungsrate_je_us"))};
}

nlohmann::json zustand(const nlohmann::json& anfrage, const std::string& messung, const Tisch& tisch) {
  const Geprueft g = pruefe(anfrage, tisch.wurzel);
  nlohmann::json ergebnis = uebersetze(g.plaetze, g.setze, messung, tisch);
  const nlohmann::json& rechenwerte = glied(ergebnis, "rechenwerte");
  if (!rechenwerte.is_object()) throw ZuzazidFehler("Rechenwerte fehlen.");
  std::vector<std::string> zeilen = kopf(rechenwerte);
  for (const char* z : {"START stationaer", "ZUSTAND", "WERT winkel_grad 0.0", "START stationaer", "ZUSTAND"}) {
    zeilen.emplace_back(z);
  }
  const nlohmann::json e = engine(zeilen, tisch);
  if (e.size() < 2) throw ZuzazidFehler("Antwort des Rechenprogramms nicht lesbar.");
  nlohmann::json z = nlohmann::json::object();
  for (const char* name : {"kernspin_in_ms0", "elektron_in_ms0", "leuchten"}) {
    const nlohmann::json& w = glied(e[0], name);
    z[name] = w.is_null() ? nlohmann::json(nullptr) : w;
  }
  z["leuchten_relativ"] = zahlOderNull(wert(e[0], "leuchten") / wert(e[1], "leuchten"));
  ergebnis["zustand"] = std::move(z);
  return ergebnis;
}

nlohmann::json spektrum(const nlohmann::json& anfrage, const Tisch& tisch) {
  std::lock_guard<std::mutex> sperre(schwer);
  nlohmann::json ergebnis = zustand(anfrage, "auslese", tisch);
  const nlohmann::json& rechenwerte = glied(ergebnis, "rechenwerte");
  const nlohmann::json& auslese = glied(ergebnis, "auslese");
  if (!rechenwerte.is_object() || !auslese.is_object()) throw ZuzazidFehler("Auslese fehlt.");

  double anteil = zuzazid::zahl(glied(anfrage, "mw_anteil")).value_or(0.1);
  anteil = std::min(std::max(anteil, 0.01), 1.0);
  double punkteZahl = zuzazid::zahl(glied(anfrage, "punkte")).value_or(121.0);
  punkteZahl = std::min(std::max(punkteZahl, 21.0), 201.0);
  const int punkte = static_cast<int>(punkteZahl);
  const double R = wert(rechenwerte, "mikrowelle_rabi_hoechstens_MHz");
  const double T = wert(rechenwerte, "t2stern_us");
  std::vector<std::string> gemeinsam = kopf(rechenwerte);
  gemeinsam.push_back("OPTION exakt 1");
  gemeinsam.push_back("MITTEL " + auftragsZahl(T) + " 41 0.0");

  std::vector<std::string> linienJob = gemeinsam;
  linienJob.emplace_back("LINIEN");
  const nlohmann::json linien = engine(linienJob, tisch);
  const nlohmann::json& elektronlinie = linien.empty() ? linien : glied(linien[0], "elektronlinie");
  if (!elektronlinie.is_array() || elektronlinie.size() < 2 || !zuzazid::zahl(elektronlinie[1])) {
    throw ZuzazidFehler("Linie fehlt.");
  }
  // The engine gives the line as the energy of ms = -1 less that of ms = 0, which turns negative beyond the
  // crossing of the two levels: there the microwave drives the same transition at the magnitude, with the
  // opposite sense of rotation. The sweep and the reply run over the frequency a source is set to (the
  // magnitude); the pulses carry the engine's sign.
  const double f0 = *zuzazid::zahl(elektronlinie[1]);
  const double vorzeichen = f0 < 0 ? -1.0 : 1.0;
  const double mitte = std::fabs(f0);

  const double rabi = std::max(anteil * R, 0.02);
  const double breite = rabi + 1.0 / (2.0 * std::numbers::pi * T);
  const double halb = std::isnan(breite) ? 400.0 : std::max(std::min(12.0 * breite, 400.0), 4.0);
  const double dauer = 1.0 / (2.0 * rabi);
  const double fenster = std::max(wert(auslese, "fenster_us"), 0.5);
  const double schritt = fenster / 300.0;
  if (!(mitte - halb > 0)) {
    throw ZuzazidFehler("Bei " + ph::fixed_comma(wert(rechenwerte, "feld_G"), 1) + " G liegt die Linie mit " + ph::fixed_comma(mitte, 1) +
                        " MHz so nah an der Kreuzung der Niveaus ms = 0 und ms = −1 (bei " +
                        ph::fixed_comma(auswertung::kNullfeldMHz / auswertung::kGammaMHzJeG, 0) +
                        " G), dass das Spektrum unter 0 MHz reichte. Bitte den Magneten verschieben.");
  }
  std::vector<double> frequenzen;
  for (int i = 0; i < punkte; ++i) frequenzen.push_back((mitte - halb) + ((2.0 * halb) * i) / (punkte - 1));

  std::vector<std::string> punktJob = gemeinsam;
  const std::string lies = "LIES " + auftragsZahl(fenster) + " " + auftragsZahl(schritt);
  for (const std::string& z : {std::string("START stationaer"), std::string("DUNKEL 10.0"),
                               "PULS 0.0 " + auftragsZahl(f0) + " 0 0 0 0 0", std::string("MERKE start"), lies}) {
    punktJob.push_back(z);
  }
  for (double f : frequenzen) {
    punktJob.emplace_back("HOLE start");
    punktJob.push_back("PULS " + auftragsZahl(dauer) + " " + auftragsZahl(vorzeichen * f) + " " + auftragsZahl(rabi) + " 0 0 0 0");
    punktJob.push_back(lies);
  }
  const nlohmann::json gelesen = engine(punktJob, tisch);
  std::vector<double> photonen;
  for (const nlohmann::json& e : gelesen) {
    const auto p = zuzazid::zahl(glied(e, "photonen"));
    if (!p) throw ZuzazidFehler("Rechenwert fehlt: photonen");
    photonen.push_back(*p);
  }
  const double a = wert(auslese, "anteil_andere_ausrichtungen");
  const double b = wert(auslese, "photonen_je_fehlstelle_hell");
  const double untergrund = a * b / (1.0 - a);
  nlohmann::json signal = nlohmann::json::array();
  for (size_t k = 1; k < photonen.size(); ++k) {
    signal.push_back(zahlOderNull((untergrund + photonen[k]) / (untergrund + photonen[0])));
  }
  nlohmann::json frequenzText = nlohmann::json::array();
  for (double f : frequenzen) frequenzText.push_back(zahlOderNull(f));
  const nlohmann::json& rauschen = glied(auslese, "rauschen_je_schusspaar");
  ergebnis["spektrum"] = {
      {"mitte_MHz", zahlOderNull(mitte)},
      {"frequenz_MHz", std::move(frequenzText)},
      {"signal", std::move(signal)},
      {"rabi_MHz", zahlOderNull(rabi)},
      {"pulsdauer_us", zahlOderNull(dauer)},
      {"halbe_spanne_MHz", zahlOderNull(halb)},
      {"linienbreite_MHz", zahlOderNull(2.0 * breite)},
      {"linienabstand_MHz", 2.165},
      {"rauschen_je_punkt", rauschen},
  };
  return ergebnis;
}

nlohmann::json stelleFeld(const nlohmann::json& anfrage, const Tisch& tisch) {
  Geprueft g = pruefe(anfrage, tisch.wurzel);
  const double ziel = zuzazid::zahl(glied(anfrage, "ziel_G")).value_or(470.0);
  if (!g.plaetze.contains("magnet") || !(ziel >= 1.0 && ziel <= 5000.0)) {
    throw ZuzazidFehler("Magnet oder Zielfeld fehlt");
  }
  const auto feld = [&](double abstand) {
    g.plaetze["magnet"]["abstand_mm"] = abstand;
    const nlohmann::json ergebnis = uebersetze(g.plaetze, g.setze, "keine", tisch);
    return wert(glied(ergebnis, "rechenwerte"), "feld_G");
  };
  double nah = naechsterAbstand(g, katalog(tisch.wurzel));
  double fern = std::max(600.0, nah);
  if (feld(nah) < ziel) throw ZuzazidFehler("Dieser Magnet erreicht das Feld auch ganz nah am Stein nicht.");
  // A field that does not fall below the wanted one at the far end does not depend on the distance (an
  // ideal magnet, or a distance forced by hand): the search would answer an end of its range as a success.
  if (!(feld(fern) < ziel)) {
    throw ZuzazidFehler("Dieser Magnet lässt sich über den Abstand nicht auf das Zielfeld stellen.");
  }
  for (int schritt = 0; schritt < 26; ++schritt) {
    const double mitte = (nah + fern) * 0.5;
    if (ziel < feld(mitte)) {
      nah = mitte;
    } else {
      fern = mitte;
    }
  }
  return {{"abstand_mm", std::round((nah + fern) * 0.5 * 100.0) / 100.0}};
}

}  // namespace Werkbank
