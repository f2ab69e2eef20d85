#include "labor/werkbank_rechnung.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "labor/werkbank.h"
#include "labor/werkbank_aufbau.h"
#include "labor/werkbank_testhilfe.h"
#include "labor/zuzazid_fehler.h"
#include "labor/zuzazid_zahltext.h"
#include "zuzazid/steinaufbau/biot_savart_testhilfe.h"

namespace Werkbank {
namespace {

namespace fs = std::filesystem;

nlohmann::json startAufbau() { return *Zuzazidlabor::json("zuzazid/aufbauten/nachbau-guenstig.json", gelieferteZuzazidwurzel()); }

nlohmann::json aufbauAus(const std::string& datei) {
  std::ifstream ein(std::string(PH_TESTDATA) + "/werkbank/" + datei);
  return nlohmann::json::parse(ein);
}

Lieferung post(const std::string& weg, const nlohmann::json& anfrage, const Tisch& tisch = Tisch{gelieferteZuzazidwurzel()}) {
  return antwort("POST", weg, anfrage.dump(), tisch);
}

std::string fehlerVon(const Lieferung& l) {
  const nlohmann::json j = koerper(l);
  return l.status == 400 && j.contains("fehler") ? j["fehler"].get<std::string>() : "(kein Fehler: " + l.daten.substr(0, 200) + ")";
}

// ---- with a stand-in engine: exact job lines, counts and figures -------------------------------------

// The real steinaufbau beside a stand-in steinrechner that keeps every job text it is given and answers
// each ZUSTAND, LINIEN and LIES line with a record of fixed numbers (the line's centre from ERSATZ_LINIE).
class Ersatzrechner {
 public:
  Ersatzrechner() {
    fs::create_directories(ordner_);
    fs::create_symlink(Zuzazidlabor::helfer() / "steinaufbau", ordner_ / "steinaufbau");
    std::ofstream(ordner_ / "steinrechner") << R"(#!/bin/sh
ordner=$(dirname "$0")
n=$(ls "$ordner" | grep -c '^auftrag-')
cat > "$ordner/auftrag-$n"
awk -v achse="${ERSATZ_LEUCHTEN_ACHSE:-1.6}" -v linie="${ERSATZ_LINIE:-1552.25}" '
BEGIN { printf "{\"implementation\":\"ersatz\",\"threads\":1,\"ergebnisse\":["; n = 0 }
$1 == "ZUSTAND" { z++; if (n++) printf ","; printf "{\"art\":\"zustand\",\"ms\":1,\"kernspin_in_ms0\":0.25,\"elektron_in_ms0\":0.75,\"leuchten\":%s}", (z == 1 ? "2" : achse) }
$1 == "LINIEN" { if (n++) printf ","; printf "{\"art\":\"linien\",\"ms\":1,\"elektronlinie\":[1.5,%s,1554]}", linie }
$1 == "LIES" { if (n++) printf ","; printf "{\"art\":\"lies\",\"ms\":1,\"photonen\":%d}", (n == 1 ? 200 : 100 + n) }
END { printf "],\"sekunden\":0}\n" }' "$ordner/auftrag-$n"
)";
    fs::permissions(ordner_ / "steinrechner", fs::perms::owner_all);
  }
  ~Ersatzrechner() {
    std::error_code egal;
    fs::remove_all(ordner_, egal);
  }
  std::vector<std::string> auftrag(int n) const {
    std::ifstream ein(ordner_ / ("auftrag-" + std::to_string(n)));
    std::vector<std::string> zeilen;
    for (std::string z; std::getline(ein, z);) zeilen.push_back(z);
    return zeilen;
  }
  int auftraege() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(ordner_)) n += e.path().filename().string().rfind("auftrag-", 0) == 0;
    return n;
  }
  Tisch tisch() { return Tisch{gelieferteZuzazidwurzel(), &programme}; }

 private:
  fs::path ordner_ = fs::temp_directory_path() / ("werkbank-ersatz-" + std::to_string(std::random_device()()) +
                                                  std::to_string(std::random_device()()));

 public:
  Programme programme{ordner_};
};

TEST(WerkbankRechnung, StateJobAndFigures) {
  const EigenesTmp tmp;
  Ersatzrechner e;
  const nlohmann::json d = zustand(nlohmann::json{{"plaetze", startAufbau()["plaetze"]}}, "keine", e.tisch());
  const nlohmann::json& rw = d["rechenwerte"];
  EXPECT_EQ(e.auftrag(0), (std::vector<std::string>{
                              "PHASENHOF_ZUZAZID_V1", "WERT feld_G " + zuzazid::auftragsZahl(rw["feld_G"]),
                              "WERT winkel_grad " + zuzazid::auftragsZahl(rw["fehlwinkel_grad"]),
                              "WERT pumpe " + zuzazid::auftragsZahl(rw["anregungsrate_je_us"]), "START stationaer", "ZUSTAND",
                              "WERT winkel_grad 0.0", "START stationaer", "ZUSTAND"}));
  EXPECT_EQ(d["zustand"], nlohmann::json::parse(
                              R"({"kernspin_in_ms0": 0.25, "elektron_in_ms0": 0.75, "leuchten": 2, "leuchten_relativ": 1.25})"));
  EXPECT_FALSE(d.contains("auslese"));
  EXPECT_TRUE(d["rechenweg"].is_array());

  // A state that does not glow on the axis: the ratio is no number, and the reply still is one.
  setenv("ERSATZ_LEUCHTEN_ACHSE", "0", 1);
  const Lieferung l = post("/api/zustand", nlohmann::json{{"plaetze", startAufbau()["plaetze"]}}, e.tisch());
  unsetenv("ERSATZ_LEUCHTEN_ACHSE");
  EXPECT_EQ(l.status, 200);
  EXPECT_TRUE(koerper(l)["zustand"]["leuchten_relativ"].is_null()) << l.daten.substr(0, 300);
  EXPECT_TRUE(tmp.dateien().empty());
}

TEST(WerkbankRechnung, SpectrumJobsPointCountsAndLimits) {
  const EigenesTmp tmp;
  const struct {
    nlohmann::json punkte, anteil;
    size_t anzahl;
    double rabiAnteil;
  } faelle[] = {
      {nullptr, nullptr, 121, 0.1}, {5, 0.001, 21, 0.01}, {1000, 7, 201, 1.0}, {50.7, 0.5, 50, 0.5}, {"80", true, 121, 0.1},
  };
  for (const auto& f : faelle) {
    Ersatzrechner e;
    nlohmann::json anfrage = {{"plaetze", startAufbau()["plaetze"]}};
    if (!f.punkte.is_null()) anfrage["punkte"] = f.punkte;
    if (!f.anteil.is_null()) anfrage["mw_anteil"] = f.anteil;
    const nlohmann::json d = spektrum(anfrage, e.tisch());
    ASSERT_EQ(e.auftraege(), 3);
    const nlohmann::json& s = d["spektrum"];
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s["frequenz_MHz"].size(), f.anzahl) << f.punkte;
    EXPECT_EQ(s["signal"].size(), f.anzahl);
    EXPECT_EQ(s["mitte_MHz"], 1552.25);
    EXPECT_EQ(s["linienabstand_MHz"], 2.165);
    const double R = d["rechenwerte"]["mikrowelle_rabi_hoechstens_MHz"], T = d["rechenwerte"]["t2stern_us"];
    const double rabi = std::max(f.rabiAnteil * R, 0.02);
    EXPECT_EQ(s["rabi_MHz"], rabi);
    EXPECT_EQ(s["pulsdauer_us"], 1.0 / (2.0 * rabi));
    const double breite = rabi + 1.0 / (2.0 * M_PI * T);
    const double halb = std::max(std::min(12.0 * breite, 400.0), 4.0);
    EXPECT_EQ(s["halbe_spanne_MHz"], halb);
    EXPECT_EQ(s["linienbreite_MHz"], 2 * breite);
    EXPECT_EQ(s["frequenz_MHz"].front(), 1552.25 - halb);
    EXPECT_EQ(s["frequenz_MHz"].back(), (1552.25 - halb) + 2 * halb);
    EXPECT_EQ(s["rauschen_je_punkt"], d["auslese"]["rauschen_je_schusspaar"]);
    // Signal: (background + photons of the point) / (background + reference photons).
    const double a = d["auslese"]["anteil_andere_ausrichtungen"], b = d["auslese"]["photonen_je_fehlstelle_hell"];
    const double u = a * b / (1 - a);
    EXPECT_EQ(s["signal"][0], (u + 102) / (u + 200));
    EXPECT_TRUE(d["zustand"].is_object());

    const std::vector<std::string> linien = e.auftrag(1), punkte = e.auftrag(2);
    const std::vector<std::string> gemeinsam(linien.begin(), linien.end() - 1);
    ASSERT_EQ(gemeinsam.size(), 6u);
    EXPECT_EQ(gemeinsam[4], "OPTION exakt 1");
    EXPECT_EQ(gemeinsam[5], "MITTEL " + zuzazid::auftragsZahl(T) + " 41 0.0");
    EXPECT_EQ(linien.back(), "LINIEN");
    ASSERT_EQ(punkte.size(), 6 + 5 + 3 * f.anzahl);
    EXPECT_TRUE(std::equal(gemeinsam.begin(), gemeinsam.end(), punkte.begin()));
    const std::string lies = "LIES " + zuzazid::auftragsZahl(std::max(d["auslese"]["fenster_us"].get<double>(), 0.5)) + " " +
                             zuzazid::auftragsZahl(std::max(d["auslese"]["fenster_us"].get<double>(), 0.5) / 300);
    EXPECT_EQ(std::vector<std::string>(punkte.begin() + 6, punkte.begin() + 11),
              (std::vector<std::string>{"START stationaer", "DUNKEL 10.0", "PULS 0.0 1552.25 0 0 0 0 0", "MERKE start", lies}));
    EXPECT_EQ(punkte[11], "HOLE start");
    EXPECT_EQ(punkte[12], "PULS " + zuzazid::auftragsZahl(1.0 / (2.0 * rabi)) + " " + zuzazid::auftragsZahl(1552.25 - halb) + " " +
                              zuzazid::auftragsZahl(rabi) + " 0 0 0 0");
    EXPECT_EQ(punkte[13], lies);
  }
  EXPECT_TRUE(tmp.dateien().empty());
}

// Beyond the crossing of ms = 0 and ms = -1 (about 1024 G) the engine's line is negative: the spectrum is swept
// and shown at its magnitude, the frequency a source is set to, and the engine's pulses keep its sign. A line so
// near the crossing that the sweep would reach 0 MHz is refused with a text that names the crossing.
TEST(WerkbankRechnung, SpectrumBeyondTheLevelCrossing) {
  const EigenesTmp tmp;
  const nlohmann::json anfrage = {{"plaetze", startAufbau()["plaetze"]}, {"punkte", 21}};
  {
    Ersatzrechner e;
    setenv("ERSATZ_LINIE", "-9280.25", 1);
    const nlohmann::json d = spektrum(anfrage, e.tisch());
    unsetenv("ERSATZ_LINIE");
    const nlohmann::json& s = d["spektrum"];
    const double halb = s["halbe_spanne_MHz"];
    EXPECT_EQ(s["mitte_MHz"], 9280.25);
    ASSERT_EQ(s["frequenz_MHz"].size(), 21u);
    EXPECT_EQ(s["frequenz_MHz"].front(), 9280.25 - halb);
    EXPECT_EQ(s["frequenz_MHz"].back(), (9280.25 - halb) + 2 * halb);
    const std::vector<std::string> punkte = e.auftrag(2);
    ASSERT_EQ(punkte.size(), 6 + 5 + 3 * 21u);
    EXPECT_EQ(punkte[8], "PULS 0.0 -9280.25 0 0 0 0 0");
    const double rabi = s["rabi_MHz"];
    for (size_t i = 0; i < 21; ++i) {
      EXPECT_EQ(punkte[12 + 3 * i], "PULS " + zuzazid::auftragsZahl(1.0 / (2.0 * rabi)) + " " +
                                        zuzazid::auftragsZahl(-s["frequenz_MHz"][i].get<double>()) + " " +
                                        zuzazid::auftragsZahl(rabi) + " 0 0 0 0")
          << i;
    }
  }
  for (const char* linie : {"-3.5", "3.5"}) {
    Ersatzrechner e;
    setenv("ERSATZ_LINIE", linie, 1);
    const Lieferung l = post("/api/spektrum", anfrage, e.tisch());
    unsetenv("ERSATZ_LINIE");
    EXPECT_EQ(l.status, 400);
    const std::string fehler = fehlerVon(l);
    EXPECT_NE(fehler.find(" liegt die Linie mit 3,5 MHz so nah an der Kreuzung der Niveaus ms = 0 und ms = −1 (bei 1024 G)"),
              std::string::npos)
        << fehler;
    EXPECT_EQ(e.auftraege(), 2) << linie;  // state and lines; no sweep
  }
  EXPECT_TRUE(tmp.dateien().empty());
}

// ---- with the real programs ---------------------------------------------------------------------------

TEST(WerkbankRechnungEcht, StateOfTheStartSetup) {
  const EigenesTmp tmp;
  const Lieferung l = post("/api/zustand", {{"plaetze", startAufbau()["plaetze"]}});
  ASSERT_EQ(l.status, 200) << l.daten.substr(0, 300);
  const nlohmann::json z = koerper(l)["zustand"];
  for (const char* name : {"kernspin_in_ms0", "elektron_in_ms0", "leuchten", "leuchten_relativ"}) {
    EXPECT_TRUE(z[name].is_number()) << name;
  }
  // At about 470 G, near the excited state's level crossing, the 2° misalignment costs a share of the light.
  EXPECT_GT(z["leuchten_relativ"].get<double>(), 0.5);
  EXPECT_LE(z["leuchten_relativ"].get<double>(), 1.0);
  EXPECT_TRUE(tmp.dateien().empty());
}

std::string befehlAusgabe(const std::string& befehl) {
  FILE* p = popen(befehl.c_str(), "r");
  std::string aus;
  char puffer[4096];
  size_t n;
  while (p && (n = fread(puffer, 1, sizeof puffer, p)) > 0) aus.append(puffer, n);
  if (p) pclose(p);
  return aus;
}

// The spectrum's reply through the workbench, compared with the independent computation. The runner's limits
// are its own tests' matter: here each child may take 120 s, so a sanitizer build or a loaded machine can
// compute the default size too.
void spektrumVergleichen(const nlohmann::json& anfrage, size_t punkte, std::optional<double> mitteEtwa = std::nullopt) {
  const EigenesTmp tmp;
  Programme geduldig(Zuzazidlabor::helfer(), {std::chrono::seconds(20), std::chrono::seconds(120), {}});
  const Lieferung l = post("/api/spektrum", anfrage, Tisch{gelieferteZuzazidwurzel(), &geduldig});
  ASSERT_EQ(l.status, 200) << l.daten.substr(0, 300);
  const nlohmann::json s = koerper(l)["spektrum"];
  ASSERT_EQ(s["signal"].size(), punkte);
  // The frequencies a source is set to: above 0 and rising.
  for (size_t i = 0; i < punkte; ++i) {
    EXPECT_GT(s["frequenz_MHz"][i].get<double>(), i == 0 ? 0.0 : s["frequenz_MHz"][i - 1].get<double>()) << i;
  }
  if (mitteEtwa) {
    EXPECT_NEAR(s["mitte_MHz"].get<double>(), *mitteEtwa, 5.0);
  }
  const fs::path datei = fs::temp_directory_path() / ("werkbank-anfrage-" + std::to_string(getpid()) + ".json");
  std::ofstream(datei) << anfrage.dump();
  const std::string nachgerechnet = befehlAusgabe(
      "/usr/bin/python3 '" + PH_TESTDATA + "/werkbank/spektrum_nachrechnen.py' '" + Zuzazidlabor::helfer().string() + "' '" +
      (gelieferteZuzazidwurzel() / "zuzazid/katalog").string() + "' '" + datei.string() + "' " + threads());
  fs::remove(datei);
  EXPECT_EQ(s, nlohmann::json::parse(nachgerechnet, nullptr, false)) << nachgerechnet.substr(0, 300);
  // The dip: the lowest signal lies within one point spacing of one of the three hyperfine lines (at this
  // field the light pumps the nucleus, so the line beside the centre may be the deepest).
  const auto& f = s["frequenz_MHz"];
  const auto& sig = s["signal"];
  size_t tief = 0;
  for (size_t i = 1; i < sig.size(); ++i) {
    if (sig[i].get<double>() < sig[tief].get<double>()) tief = i;
  }
  const double abstand = f[1].get<double>() - f[0].get<double>();
  double naechste = 1e9;
  for (int k = -1; k <= 1; ++k) {
    naechste = std::min(naechste, std::fabs(f[tief].get<double>() - s["mitte_MHz"].get<double>() - k * 2.165));
  }
  EXPECT_LE(naechste, abstand * 1.0000001);
  EXPECT_LT(sig[tief].get<double>(), 0.999);
  EXPECT_TRUE(tmp.dateien().empty());
}

TEST(WerkbankRechnungEcht, SpectrumEqualsAnIndependentComputation) {
  spektrumVergleichen({{"plaetze", startAufbau()["plaetze"]}, {"punkte", 21}, {"mw_anteil", 0.2}}, 21);
}

// The magnet 3 mm from the stone gives about 4335.5 G, far beyond the crossing of ms = 0 and ms = -1: the line
// lies at |2870 - 2.8025 · 4335.5| MHz, about 9280 MHz, and the dip of the sweep sits there.
TEST(WerkbankRechnungEcht, SpectrumBeyondTheLevelCrossing) {
  nlohmann::json plaetze = startAufbau()["plaetze"];
  plaetze["magnet"]["abstand_mm"] = 3;
  const Geprueft g = pruefe(nlohmann::json{{"plaetze", plaetze}}, gelieferteZuzazidwurzel());
  const double feldG = uebersetze(g.plaetze, g.setze, "keine", Tisch{gelieferteZuzazidwurzel()})["rechenwerte"]["feld_G"];
  EXPECT_NEAR(feldG, 4335.5, 0.05);
  spektrumVergleichen({{"plaetze", plaetze}, {"punkte", 21}}, 21, 2.8025 * feldG - 2870);
}

TEST(WerkbankRechnungEcht, SpectrumOfDefaultSize) { spektrumVergleichen({{"plaetze", startAufbau()["plaetze"]}}, 121); }

// The field steinaufbau gives for a request (its places and forced values) with the magnet at that distance.
double feldVon(const nlohmann::json& anfrage, double abstand) {
  nlohmann::json a = anfrage;
  a["plaetze"]["magnet"]["abstand_mm"] = abstand;
  const Geprueft g = pruefe(a, gelieferteZuzazidwurzel());
  return uebersetze(g.plaetze, g.setze, "keine", Tisch{gelieferteZuzazidwurzel()})["rechenwerte"]["feld_G"];
}

double feld(const nlohmann::json& plaetze, double abstand) { return feldVon({{"plaetze", plaetze}}, abstand); }

// The shipped curves are the programs' own: the steady light over the field, computed again from the start
// setup by the engine of this build, is the shipped curve (so a changed model cannot leave stale curves).
TEST(WerkbankRechnungEcht, ShippedFieldCurveIsTheEngines) {
  const nlohmann::json geliefert = *Zuzazidlabor::json("nachbau/kurven-dauerbetrieb.json", gelieferteZuzazidwurzel());
  const nlohmann::json& y = geliefert["reihen"][0]["y"];
  ASSERT_EQ(y.size(), 121u);
  const Tisch tisch{gelieferteZuzazidwurzel()};
  const Geprueft g = pruefe({{"plaetze", startAufbau()["plaetze"]}}, tisch.wurzel);
  const nlohmann::json dokument = uebersetze(g.plaetze, g.setze, "auslese", tisch);
  std::vector<std::string> zeilen = kopf(dokument["rechenwerte"]);
  zeilen.push_back("OPTION exakt 1");
  zeilen.push_back("KURVE feld_G 0.0 1200.0 121");
  const nlohmann::json kurve = engine(zeilen, tisch)[0];
  const nlohmann::json& leuchten = kurve["leuchten"];
  ASSERT_EQ(leuchten.size(), 121u);
  for (size_t i = 0; i < y.size(); ++i) {
    EXPECT_NEAR(y[i].get<double>(), leuchten[i].get<double>() / leuchten[0].get<double>(), 2e-6) << i;
  }
}

TEST(WerkbankRechnungEcht, FieldSearch) {
  const EigenesTmp tmp;
  const nlohmann::json paar = startAufbau()["plaetze"];
  Lieferung l = post("/api/stelle_feld", {{"plaetze", paar}, {"ziel_G", 470}});
  ASSERT_EQ(l.status, 200) << l.daten;
  const double d = koerper(l)["abstand_mm"];
  EXPECT_EQ(std::round(d * 100) / 100, d);
  EXPECT_GE(feld(paar, d - 0.01), 470.0);
  EXPECT_LE(feld(paar, d + 0.01), 470.0);
  // Absent ziel_G means 470 G.
  EXPECT_EQ(koerper(post("/api/stelle_feld", {{"plaetze", paar}}))["abstand_mm"], d);

  const nlohmann::json einzeln = aufbauAus("einzelmagnet.json")["plaetze"];
  const nlohmann::json ideal = aufbauAus("idealer-magnet.json")["plaetze"];
  nlohmann::json ohneMagnet = paar;
  ohneMagnet.erase("magnet");
  const struct {
    nlohmann::json anfrage;
    std::string fehler;
  } faelle[] = {
      {{{"plaetze", paar}, {"ziel_G", 0.5}}, "Magnet oder Zielfeld fehlt"},
      {{{"plaetze", paar}, {"ziel_G", 6000}}, "Magnet oder Zielfeld fehlt"},
      {{{"plaetze", ohneMagnet}, {"ziel_G", 470}}, "Magnet oder Zielfeld fehlt"},
      {{{"plaetze", einzeln}, {"ziel_G", 5000}}, "Dieser Magnet erreicht das Feld auch ganz nah am Stein nicht."},
      {{{"plaetze", ideal}, {"ziel_G", 50}}, "Dieser Magnet lässt sich über den Abstand nicht auf das Zielfeld stellen."},
      {{{"plaetze", ideal}, {"ziel_G", 200}}, "Dieser Magnet erreicht das Feld auch ganz nah am Stein nicht."},
      {{{"plaetze", paar}, {"setze", {{"magnet.abstand_mm", 40}}}, {"ziel_G", 10}},
       "Dieser Magnet lässt sich über den Abstand nicht auf das Zielfeld stellen."},
  };
  for (const auto& f : faelle) EXPECT_EQ(fehlerVon(post("/api/stelle_feld", f.anfrage)), f.fehler) << f.anfrage.dump();
  EXPECT_TRUE(tmp.dateien().empty());
}

// The search begins at the nearest distance of whole hundredths whose faces stay outside the stone, wherever its
// thickness and the lengthwise offset come from; before, it began at 1 mm and every setup below answered 400 with
// "Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 1, …", a value the user never set.
// A refusal now names only what the user set.
TEST(WerkbankRechnungEcht, FieldSearchStartsOutsideTheStone) {
  const EigenesTmp tmp;
  const nlohmann::json paar = startAufbau()["plaetze"];
  nlohmann::json einzeln = aufbauAus("einzelmagnet.json")["plaetze"];
  nlohmann::json einzelnVersetzt = einzeln;
  einzelnVersetzt["magnet"]["versatz_laengs_mm"] = -5;
  nlohmann::json dickerStein = paar;
  dickerStein["stein"]["dicke_mm"] = 3;
  const struct {
    nlohmann::json anfrage;
    double naechster;  // the nearest distance the search may answer
    std::string fehler;
  } faelle[] = {
      {{{"plaetze", paar}, {"setze", {{"magnet.versatz_laengs_mm", -0.8}}}}, 1.06, ""},
      {{{"plaetze", paar}, {"setze", {{"magnet.versatz_laengs_mm", 0.8}}}}, 1.06, ""},
      {{{"plaetze", einzelnVersetzt}}, 5.26, ""},
      {{{"plaetze", einzeln}, {"setze", {{"magnet.versatz_laengs_mm", -5}}}, {"ziel_G", 100}}, 5.26, ""},
      {{{"plaetze", dickerStein}}, 1.51, ""},
      {{{"plaetze", paar}, {"setze", {{"stein.dicke_mm", 2.5}}}, {"ziel_G", 1000}}, 1.26, ""},
      // Beyond what the magnet gives at its nearest: the search's own refusal, no value named.
      {{{"plaetze", einzelnVersetzt}, {"ziel_G", 4800}}, 0, "Dieser Magnet erreicht das Feld auch ganz nah am Stein nicht."},
      {{{"plaetze", paar}, {"setze", {{"stein.dicke_mm", 20}}}, {"ziel_G", 4000}}, 0,
       "Dieser Magnet erreicht das Feld auch ganz nah am Stein nicht."},
      // A distance forced by hand holds for every trial: its refusal names it as the user set it.
      {{{"plaetze", paar}, {"setze", {{"magnet.abstand_mm", 0.2}}}}, 0,
       "steinaufbau: Der Magnet reicht bis in den Stein: magnet.abstand_mm (von Hand gesetzt) = 0.2 mm, stein.dicke_mm = "
       "0.5 mm"},
  };
  for (const auto& f : faelle) {
    const Lieferung l = post("/api/stelle_feld", f.anfrage);
    if (!f.fehler.empty()) {
      EXPECT_EQ(fehlerVon(l), f.fehler) << f.anfrage.dump();
      continue;
    }
    ASSERT_EQ(l.status, 200) << f.anfrage.dump() << " " << l.daten;
    const double d = koerper(l)["abstand_mm"];
    const double ziel = f.anfrage.value("ziel_G", 470.0);
    EXPECT_GE(d, f.naechster) << f.anfrage.dump();
    EXPECT_GE(feldVon(f.anfrage, std::max(d - 0.01, f.naechster)), ziel) << f.anfrage.dump() << " " << d;
    EXPECT_LE(feldVon(f.anfrage, d + 0.01), ziel) << f.anfrage.dump() << " " << d;
  }
  EXPECT_TRUE(tmp.dateien().empty());
}

// Beside the magnet's axis the workbench shows steinaufbau's field, and that is the field of the magnets: within
// 5 % of the brute-force field of their surface current along the light path (0.05 G where that is near zero).
// Before, a pair 100 mm beside the axis showed -54,610 G with status 200.
TEST(WerkbankRechnungEcht, FieldBesideTheAxisIsTheMagnetsField) {
  const EigenesTmp tmp;
  for (const bool paar : {false, true}) {
    for (const double quer : {0.0, 5.0, 10.0, 20.0, 100.0}) {
      nlohmann::json plaetze = startAufbau()["plaetze"];
      plaetze["magnet"]["paar"] = paar ? 1 : 0;
      plaetze["magnet"]["versatz_quer_mm"] = quer;
      const Lieferung l = post("/api/zustand", {{"plaetze", plaetze}});
      ASSERT_EQ(l.status, 200) << l.daten.substr(0, 300);
      const nlohmann::json rw = koerper(l)["rechenwerte"];
      // The shipped magnet: 1.3 T, 10 mm across, 5 mm high, 2 degrees misaligned; the stone 0.5 mm thick.
      const zuzazid::test::Lichtweg e = zuzazid::test::lichtweg_biot_savart(1.3, 10, 5, 12, paar, 0.5, quer, 0, 2);
      EXPECT_TRUE(zuzazid::test::nahe_genug(rw["feld_G"], e.feld, 0.05)) << paar << " " << quer << ": " << rw["feld_G"] << " G statt " << e.feld;
      EXPECT_TRUE(zuzazid::test::nahe_genug(rw["feldspanne_G"], e.spanne, 0.05)) << paar << " " << quer;
      EXPECT_TRUE(zuzazid::test::nahe_genug(rw["fehlwinkel_grad"], e.fehlwinkel, 0.05)) << paar << " " << quer;
    }
  }
  EXPECT_TRUE(tmp.dateien().empty());
}

TEST(WerkbankRechnungEcht, RefusalsOfTheTranslatorReachThePage) {
  const EigenesTmp tmp;
  nlohmann::json ohneLaser = startAufbau()["plaetze"];
  ohneLaser.erase("laser");
  EXPECT_EQ(fehlerVon(post("/api/zustand", {{"plaetze", ohneLaser}})), "steinaufbau: Platz fehlt im Aufbau: laser");
  EXPECT_EQ(fehlerVon(post("/api/zustand", {{"plaetze", startAufbau()["plaetze"]}, {"setze", {{"magnet..abstand_mm", 3}}}})),
            "steinaufbau: --setze braucht platz.wert=zahl");
  EXPECT_EQ(fehlerVon(post("/api/zustand", {{"plaetze", {{"tisch", {{"teil", "bpw34"}}}}}})), "unbekannter Platz: tisch");

  // Impossible values are the translator's to refuse, with the value named; the page shows the text as it comes.
  const struct {
    const char* platz;
    const char* name;
    double wert;
    const char* fehler;
  } unmoeglich[] = {
      {"magnet", "abstand_mm", -3, "steinaufbau: Wert muss größer als 0 sein: magnet.abstand_mm (am Tisch eingestellt) = -3"},
      {"laser", "leistung_mW", -5, "steinaufbau: Wert darf nicht negativ sein: laser.leistung_mW (am Tisch eingestellt) = -5"},
      {"rf_spule", "strom_A", -0.2, "steinaufbau: Wert darf nicht negativ sein: rf_spule.strom_A (am Tisch eingestellt) = -0.2"},
      {"rf_spule", "windungen", -20, "steinaufbau: Wert darf nicht negativ sein: rf_spule.windungen (am Tisch eingestellt) = -20"},
  };
  for (const auto& u : unmoeglich) {
    nlohmann::json p = startAufbau()["plaetze"];
    p[u.platz][u.name] = u.wert;
    EXPECT_EQ(fehlerVon(post("/api/zustand", {{"plaetze", p}})), u.fehler);
  }

  // Zero and negative values pass the workbench's own check: each reply is the translator's refusal in German
  // or a state of finite numbers, never a crash or a reply that is no JSON.
  const std::pair<const char*, const char*> werte[] = {
      {"laser", "leistung_mW"}, {"fokus", "fleck_um"}, {"magnet", "abstand_mm"}, {"stein", "t2stern_us"},
      {"filter", "durchlass"},  {"mw_antenne", "abstand_mm"},
  };
  for (const auto& [platz, name] : werte) {
    for (double x : {0.0, -1.0}) {
      nlohmann::json p = startAufbau()["plaetze"];
      p[platz][name] = x;
      const Lieferung l = post("/api/zustand", {{"plaetze", p}});
      const nlohmann::json j = koerper(l);
      ASSERT_TRUE(j.is_object()) << platz << "." << name << " " << x;
      if (l.status == 400) {
        EXPECT_EQ(j["fehler"].get<std::string>().rfind("steinaufbau: ", 0), 0u) << j["fehler"];
      } else {
        EXPECT_EQ(l.status, 200);
        // A state that does not glow at all has no light ratio: null, never a broken reply.
        for (const auto& [k, v] : j["zustand"].items()) {
          EXPECT_TRUE(v.is_number() || (k == "leuchten_relativ" && v.is_null())) << platz << "." << name << " " << x << " " << k;
        }
      }
    }
  }
  EXPECT_TRUE(tmp.dateien().empty());
}

}  // namespace
}  // namespace Werkbank
