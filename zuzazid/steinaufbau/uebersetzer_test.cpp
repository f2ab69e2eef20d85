/*
 * Tests the translation from parts and places to the experiment's values, with the trail, hints,
 * price and refusals that go with them. Before each test the fixture writes its parts as JSON
 * files into a folder of its own; each translation then reads that folder anew and works on a
 * setup built in memory. Many tests change one value by override and compare with the unchanged
 * run, so the effect of that value stands alone. Failures are compared as whole texts, and an
 * empty text stands for success.
 */
#include "zuzazid/steinaufbau/uebersetzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "zuzazid/steinaufbau/biot_savart_testhilfe.h"
#include "zuzazid/steinaufbau/ordner_testhilfe.h"

namespace zuzazid {
namespace {

// A small catalogue with every value the steps read, and a setup that uses it.
class UebersetzerTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so no test sees another's files. The origins
  // differ on purpose, because the tests of the trail read the rank of a step from them. Changing
  // a value, an origin or a price here changes expected numbers further down.
  void SetUp() override {
    teil("laser", "laser", R"("leistung_mW":{"wert":50,"herkunft":"Datenblatt","einheit":"mW"},
        "wellenlaenge_nm":{"wert":532,"herkunft":"Datenblatt","einheit":"nm"},
        "schwankung":{"wert":0.02,"herkunft":"Schätzung"})", 10);
    teil("fokus", "fokus", R"("fleck_um":{"wert":10,"herkunft":"Näherung","einheit":"µm"})", 5);
    teil("stein", "stein", R"("lichtquerschnitt_cm2":{"wert":3e-17,"herkunft":"Veröffentlichung"},
        "nv_ppb":{"wert":100,"herkunft":"Datenblatt"},"dicke_mm":{"wert":0.5,"herkunft":"Datenblatt"},
        "t2stern_us":{"wert":0.5,"herkunft":"Messung"},"brechungsindex":{"wert":2.4,"herkunft":"Naturkonstante"})",
         100);
    teil("ideal", "magnet_ideal", R"("feld_G":{"wert":100,"herkunft":"Eichung","einheit":"G"},
        "fehlwinkel_grad":{"wert":1,"herkunft":"Messung"})", 20);
    teil("zylinder", "magnet_zylinder", R"("remanenz_T":{"wert":1.3,"herkunft":"Datenblatt"},
        "durchmesser_mm":{"wert":10,"herkunft":"Datenblatt"},"hoehe_mm":{"wert":5,"herkunft":"Datenblatt"},
        "abstand_mm":{"wert":15,"herkunft":"Aufbau"},"fehlwinkel_grad":{"wert":1,"herkunft":"Schätzung"})", 3);
    teil("quelle", "mw_quelle", R"("leistung_dBm":{"wert":10,"herkunft":"Datenblatt"})", 25);
    teil("verstaerker", "mw_verstaerker", R"("verstaerkung_dB":{"wert":30,"herkunft":"Datenblatt"},
        "saettigung_dBm":{"wert":33,"herkunft":"Datenblatt"})", 40);
    teil("antenne", "mw_antenne", R"("radius_mm":{"wert":0.5,"herkunft":"Aufbau"},
        "abstand_mm":{"wert":0.5,"herkunft":"Aufbau"},"feldstreuung":{"wert":0.1,"herkunft":"Annahme"})", 1);
    teil("spule", "rf_spule", R"("windungen":{"wert":10,"herkunft":"Aufbau"},"radius_mm":{"wert":3,"herkunft":"Aufbau"},
        "abstand_mm":{"wert":2,"herkunft":"Aufbau"},"strom_A":{"wert":0.5,"herkunft":"Aufbau"})", 2);
    teil("optik", "sammeloptik", R"("apertur":{"wert":0.5,"herkunft":"Datenblatt"})", 15);
    teil("filter", "filter", R"("durchlass":{"wert":0.9,"herkunft":"Datenblatt"})", 20);
    // The negative price makes teil() leave the price out, so the standard setup has exactly one
    // part without one.
    teil("diode", "photodiode", R"("empfindlichkeit_A_je_W":{"wert":0.45,"herkunft":"Datenblatt"})", -1);
    // The second photodiode gives its quantum efficiency directly instead of a sensitivity, which
    // leads the readout step down its other branch.
    teil("diode_qe", "photodiode", R"("quantenausbeute":{"wert":0.8,"herkunft":"Messung"})", 2);
    teil("referenz", "referenzdiode", R"("restschwankung":{"wert":0.001,"herkunft":"Schätzung"})", 2);
    teil("tia", "signalverstaerker", R"("stromrauschen_A_je_wurzelHz":{"wert":1e-13,"herkunft":"Datenblatt"})", 8);
  }

  // Writes one part as a file named after its identifier. A price below zero means no price member
  // at all, which differs from a price of 0. std::to_string writes six decimals, exact for the
  // whole prices used here.
  void teil(const std::string& kennung, const std::string& art, const std::string& werte, double preis) {
    std::string text = "{\"kennung\":\"" + kennung + "\",\"art\":\"" + art + "\",\"werte\":{" + werte + "}";
    if (preis >= 0) text += ",\"preis_eur\":{\"wert\":" + std::to_string(preis) + "}";
    ordner_.datei(kennung + ".json", text + "}");
  }

  // The standard setup; `ersatz` replaces or adds places by name (their JSON object text).
  J aufbau(std::map<std::string, std::string> ersatz = {}) const {
    // The map sorts by name, so the places enter the JSON text alphabetically and not in the order
    // written here. No test may rely on the order of this list.
    std::map<std::string, std::string> p = {
        {"laser", R"({"teil":"laser"})"},        {"fokus", R"({"teil":"fokus"})"},
        {"stein", R"({"teil":"stein"})"},        {"magnet", R"({"teil":"ideal"})"},
        {"mw_quelle", R"({"teil":"quelle"})"},   {"mw_verstaerker", R"({"teil":"verstaerker"})"},
        {"mw_antenne", R"({"teil":"antenne"})"}, {"rf_spule", R"({"teil":"spule"})"},
        {"sammeloptik", R"({"teil":"optik"})"},  {"filter", R"({"teil":"filter"})"},
        {"photodiode", R"({"teil":"diode"})"},   {"signalverstaerker", R"({"teil":"tia"})"},
    };
    for (const auto& [k, v] : ersatz) {
      // An empty replacement takes the place out of the setup altogether. Other text goes in
      // unchanged, even when it is no object, so that tests can also build broken setups such as
      // "stein":7.
      if (v.empty()) {
        p.erase(k);
      } else {
        p[k] = v;
      }
    }
    std::string text = "{\"name\":\"Test\",\"plaetze\":{";
    bool erstes = true;
    for (const auto& [k, v] : p) {
      text += (erstes ? "\"" : ",\"") + k + "\":" + v;
      erstes = false;
    }
    text += "}}";
    JsonLeser l(text);
    return l.wert();
  }

  // The translator keeps references to the catalogue and the setup. Both outlive the temporary
  // object here, and the record is returned by value, so nothing in the result points back to
  // them.
  Rechenwerte rechne(const J& a, std::map<std::string, double> setze = {}) {
    const Katalog k(ordner_.pfad());
    return Uebersetzer(k, a, std::move(setze)).rechne();
  }

  // Turns a refusal into its text and success into an empty string, so one table can hold refused
  // and accepted cases side by side.
  std::string fehler(const J& a, std::map<std::string, double> setze = {}) {
    try {
      rechne(a, std::move(setze));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // Returns a reference into `r`, so the caller must keep the record in a variable of its own and
  // not pass a temporary. An unknown name throws, which ends the test with that name instead of
  // reading a missing step.
  static const Schritt& schritt(const Rechenwerte& r, const std::string& name) {
    for (const Schritt& s : r.rechenweg) {
      if (s.name == name) return s;
    }
    throw std::runtime_error("kein Schritt " + name);
  }

  TestOrdner ordner_;
};

// The laser power exists at all three levels in turn: 50 in the catalogue, 40 at the table and 3
// by hand. The value from the table shows no unit, while the override takes over the catalogue's
// mW.
TEST_F(UebersetzerTest, VorrangVonHandVorTischVorKatalog) {
  const J a = aufbau({{"laser", R"({"teil":"laser","leistung_mW":40})"}});
  const Rechenwerte tisch = rechne(a);
  const Schritt& katalog = schritt(tisch, "anregungsrate");
  EXPECT_EQ(katalog.aus[0], "laser.leistung_mW (am Tisch eingestellt) = 40 [Aufbau]");
  EXPECT_EQ(katalog.aus[1], "laser.wellenlaenge_nm = 532 nm [Datenblatt]");
  EXPECT_EQ(katalog.aus[2], "fokus.fleck_um = 10 µm [Näherung]");
  // Rank 2 comes from the spot size, a "Näherung". Once that value is set by hand its origin is
  // "Aufbau", and the rank falls to 0.
  EXPECT_EQ(katalog.belegt, 2);

  const Rechenwerte r = rechne(a, {{"laser.leistung_mW", 3}, {"fokus.fleck_um", 20}});
  const Schritt& hand = schritt(r, "anregungsrate");
  EXPECT_EQ(hand.aus[0], "laser.leistung_mW (von Hand gesetzt) = 3 mW [Aufbau]");
  EXPECT_EQ(hand.aus[2], "fokus.fleck_um (von Hand gesetzt) = 20 µm [Aufbau]");
  EXPECT_EQ(hand.belegt, 0);
  // The rate is proportional to power over spot area: the power falls to 3/40, and the doubled
  // spot has four times the area, which gives a ratio of 0.01875.
  EXPECT_NEAR(hand.wert / katalog.wert, (3.0 / 40) / 4, 1e-15);
}

TEST_F(UebersetzerTest, ZeilenformatUndSchwaechsterRang) {
  const Rechenwerte r = rechne(aufbau(), {{"laser.leistung_mW", 1234567}, {"stein.nv_ppb", 0.001}});
  // The trail shows six significant digits, so 1234567 appears as 1.23457e+06. This rounding
  // concerns only the text; the calculation uses the full value.
  EXPECT_EQ(schritt(r, "anregungsrate").aus[0], "laser.leistung_mW (von Hand gesetzt) = 1.23457e+06 mW [Aufbau]");
  EXPECT_EQ(schritt(r, "fehlstellen_im_licht").aus[0], "stein.nv_ppb (von Hand gesetzt) = 0.001 [Aufbau]");
  // Annahme (rank 3) among the inputs decides the rank of the step.
  EXPECT_EQ(schritt(r, "mikrowelle_feldstreuung").belegt, 3);
  EXPECT_EQ(schritt(r, "mikrowelle_rabi_hoechstens").belegt, 2);
  EXPECT_EQ(schritt(r, "radiowelle_rabi_hoechstens").belegt, 0);
}

TEST_F(UebersetzerTest, SetzeSchluesselWerdenGeprueft) {
  const struct {
    const char* schluessel;
    const char* fehler;
  } faelle[] = {
      {"laser", "--setze braucht platz.wert=zahl"},
      {"laser..leistung_mW", "--setze braucht platz.wert=zahl"},
      {".leistung_mW", "--setze braucht platz.wert=zahl"},
      {"laser.", "--setze braucht platz.wert=zahl"},
      {"laser.leistung_mW.", "--setze braucht platz.wert=zahl"},
      {"kamera.pixel", "Platz fehlt im Aufbau: kamera"},
      {"laser.unbenutzt", ""},
  };
  // An empty name is refused at the front, in the middle and at the end. The last case passes,
  // because its place exists and a value name that no step reads has no effect.
  for (const auto& f : faelle) EXPECT_EQ(fehler(aufbau(), {{f.schluessel, 1}}), f.fehler) << f.schluessel;
}

TEST_F(UebersetzerTest, FehlendeWerteUndPlaetze) {
  // The three filter cases fail at successive points of one lookup: the part exists but lacks the
  // value, the place has no part name that is a text, and the name is not in the catalogue.
  EXPECT_EQ(fehler(aufbau({{"filter", R"({"teil":"laser"})"}})), "Wert fehlt: filter.durchlass (Bauteil laser)");
  EXPECT_EQ(fehler(aufbau({{"filter", R"({"teil":5})"}})), "Platz ohne Bauteil: filter");
  EXPECT_EQ(fehler(aufbau({{"filter", R"({"teil":"gibt_es_nicht"})"}})), "Bauteil nicht im Katalog: gibt_es_nicht");
  EXPECT_EQ(fehler(aufbau({{"stein", ""}})), "Platz fehlt im Aufbau: stein");
  // A place that is a plain number is treated like a missing one, with the same message.
  EXPECT_EQ(fehler(aufbau({{"stein", "7"}})), "Platz fehlt im Aufbau: stein");
  // The magnet kind is tested only after the misalignment was looked up.
  EXPECT_EQ(fehler(aufbau({{"magnet", R"({"teil":"laser"})"}})), "Wert fehlt: magnet.fehlwinkel_grad (Bauteil laser)");
  EXPECT_EQ(fehler(aufbau({{"magnet", R"({"teil":"laser"})"}}), {{"magnet.fehlwinkel_grad", 0}}),
            "unbekannte Magnetart: laser");
}

// A value at the table that is there but is no number is refused with its name, in every lookup (the plain one,
// the optional ones and the price's piece count), also where an override would replace it. Before, each was
// passed over: "abstand_mm": "12" computed with the catalogue's distance without a word.
TEST_F(UebersetzerTest, WerteDieKeineZahlSindWerdenAbgelehnt) {
  // The cases go through text, object, array, truth value and null. Only a text is repeated in the
  // message. Null counts as present, so "paar":null is refused and not taken as "no pair". Values
  // such as paar or kabelverlust_dB have no catalogue entry in this fixture and reach the check
  // through the optional lookups.
  const struct {
    const char* platz;
    const char* inhalt;
    std::map<std::string, double> setze;
    const char* fehler;
  } faelle[] = {
      {"magnet", R"({"teil":"zylinder","abstand_mm":"12"})", {},
       "Wert ist keine Zahl: magnet.abstand_mm (am Tisch eingestellt) = \"12\""},
      {"magnet", R"({"teil":"zylinder","abstand_mm":"12"})", {{"magnet.abstand_mm", 12}},
       "Wert ist keine Zahl: magnet.abstand_mm (am Tisch eingestellt) = \"12\""},
      {"laser", R"({"teil":"laser","wellenlaenge_nm":"x"})", {}, "Wert ist keine Zahl: laser.wellenlaenge_nm (am Tisch eingestellt) = \"x\""},
      {"stein", R"({"teil":"stein","dicke_mm":{"wert":0.5}})", {}, "Wert ist keine Zahl: stein.dicke_mm (am Tisch eingestellt)"},
      {"magnet", R"({"teil":"ideal","feld_G":[100]})", {}, "Wert ist keine Zahl: magnet.feld_G (am Tisch eingestellt)"},
      {"fokus", R"({"teil":"fokus","durchlass":true})", {}, "Wert ist keine Zahl: fokus.durchlass (am Tisch eingestellt)"},
      {"magnet", R"({"teil":"zylinder","paar":null})", {}, "Wert ist keine Zahl: magnet.paar (am Tisch eingestellt)"},
      {"magnet", R"({"teil":"zylinder","versatz_quer_mm":"5"})", {},
       "Wert ist keine Zahl: magnet.versatz_quer_mm (am Tisch eingestellt) = \"5\""},
      {"stein", R"({"teil":"stein","ausrichtungen":false})", {}, "Wert ist keine Zahl: stein.ausrichtungen (am Tisch eingestellt)"},
      {"mw_antenne", R"({"teil":"antenne","kabelverlust_dB":"2 dB"})", {},
       "Wert ist keine Zahl: mw_antenne.kabelverlust_dB (am Tisch eingestellt) = \"2 dB\""},
      {"filter", R"({"teil":"filter","stueck":"3"})", {}, "Wert ist keine Zahl: filter.stueck (am Tisch eingestellt) = \"3\""},
      // What no step reads may be anything; numbers pass as before.
      {"magnet", R"({"teil":"zylinder","notiz":"neu geklebt","abstand_mm":12})", {}, ""},
      {"filter", R"({"teil":"filter","stueck":3})", {}, ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(fehler(aufbau({{f.platz, f.inhalt}}), f.setze), f.fehler) << f.inhalt;
}

TEST_F(UebersetzerTest, NullWoEsTeilerIstWirdAbgelehnt) {
  EXPECT_EQ(fehler(aufbau(), {{"fokus.fleck_um", 0}}),
            "Wert muss größer als 0 sein: fokus.fleck_um (von Hand gesetzt) = 0 µm");
  EXPECT_EQ(fehler(aufbau(), {{"laser.wellenlaenge_nm", -532}}),
            "Wert muss größer als 0 sein: laser.wellenlaenge_nm (von Hand gesetzt) = -532 nm");
  // The number of orientations and the nuclear spin's decay time are optional and absent from the
  // catalogue. They are checked once set, and their messages carry no unit because there is no
  // catalogue entry to take one from.
  EXPECT_EQ(fehler(aufbau(), {{"stein.ausrichtungen", 0}}),
            "Wert muss größer als 0 sein: stein.ausrichtungen (von Hand gesetzt) = 0");
  EXPECT_EQ(fehler(aufbau(), {{"stein.kernspin_t2_us", 0}}),
            "Wert muss größer als 0 sein: stein.kernspin_t2_us (von Hand gesetzt) = 0");
  EXPECT_EQ(fehler(aufbau(), {{"mw_antenne.radius_mm", 0}}),
            "Wert muss größer als 0 sein: mw_antenne.radius_mm (von Hand gesetzt) = 0");
  EXPECT_EQ(fehler(aufbau(), {{"stein.brechungsindex", 0}}),
            "Wert muss größer als 0 sein: stein.brechungsindex (von Hand gesetzt) = 0");
}

// Values outside their physical range are refused with the value named, wherever they come from; the edge of
// each range is accepted. Without the checks a magnet 3 mm behind the stone's centre gave a field and a negative
// laser power a negative pump rate.
TEST_F(UebersetzerTest, WerteAusserhalbIhresBereichsWerdenAbgelehnt) {
  // The cylinder is needed here because the ideal magnet has no distance, height or remanence to
  // check. Values the magnet does not touch are tested on the same setup.
  const J zylinder = aufbau({{"magnet", R"({"teil":"zylinder"})"}});
  const struct {
    const char* schluessel;
    double wert;
    const char* fehler;
  } faelle[] = {
      {"magnet.abstand_mm", -3, "Wert muss größer als 0 sein: magnet.abstand_mm (von Hand gesetzt) = -3"},
      {"magnet.abstand_mm", 0, "Wert muss größer als 0 sein: magnet.abstand_mm (von Hand gesetzt) = 0"},
      {"magnet.abstand_mm", 0.5, ""},
      {"magnet.hoehe_mm", 0, "Wert muss größer als 0 sein: magnet.hoehe_mm (von Hand gesetzt) = 0"},
      {"magnet.remanenz_T", -1.3, "Wert darf nicht negativ sein: magnet.remanenz_T (von Hand gesetzt) = -1.3"},
      {"stein.t2stern_us", 0, "Wert muss größer als 0 sein: stein.t2stern_us (von Hand gesetzt) = 0"},
      {"stein.dicke_mm", -0.5, "Wert darf nicht negativ sein: stein.dicke_mm (von Hand gesetzt) = -0.5"},
      {"stein.dicke_mm", 0, ""},
      {"stein.nv_ppb", -1, "Wert darf nicht negativ sein: stein.nv_ppb (von Hand gesetzt) = -1"},
      {"stein.lichtquerschnitt_cm2", -3e-17,
       "Wert darf nicht negativ sein: stein.lichtquerschnitt_cm2 (von Hand gesetzt) = -3e-17"},
      {"laser.leistung_mW", -5, "Wert darf nicht negativ sein: laser.leistung_mW (von Hand gesetzt) = -5 mW"},
      {"laser.leistung_mW", 0, ""},
      {"laser.schwankung", -0.1, "Wert darf nicht negativ sein: laser.schwankung (von Hand gesetzt) = -0.1"},
      {"fokus.durchlass", 1.2, "Wert muss zwischen 0 und 1 liegen: fokus.durchlass (von Hand gesetzt) = 1.2"},
      {"fokus.durchlass", 1, ""},
      {"mw_antenne.abstand_mm", -1, "Wert darf nicht negativ sein: mw_antenne.abstand_mm (von Hand gesetzt) = -1"},
      {"mw_antenne.abstand_mm", 0, ""},
      {"mw_antenne.feldstreuung", -0.1,
       "Wert darf nicht negativ sein: mw_antenne.feldstreuung (von Hand gesetzt) = -0.1"},
      {"rf_spule.windungen", -10, "Wert darf nicht negativ sein: rf_spule.windungen (von Hand gesetzt) = -10"},
      {"rf_spule.abstand_mm", -2, "Wert darf nicht negativ sein: rf_spule.abstand_mm (von Hand gesetzt) = -2"},
      {"rf_spule.strom_A", -0.5, "Wert darf nicht negativ sein: rf_spule.strom_A (von Hand gesetzt) = -0.5"},
      {"rf_spule.strom_A", 0, ""},
      {"filter.durchlass", -0.1, "Wert muss zwischen 0 und 1 liegen: filter.durchlass (von Hand gesetzt) = -0.1"},
      {"filter.durchlass", 0, ""},
      {"sammeloptik.durchlass", 2, "Wert muss zwischen 0 und 1 liegen: sammeloptik.durchlass (von Hand gesetzt) = 2"},
      {"sammeloptik.apertur", -0.5, "Wert darf nicht negativ sein: sammeloptik.apertur (von Hand gesetzt) = -0.5"},
      {"sammeloptik.apertur", 2.5,
       "Die Apertur ist größer als die Brechzahl des Steins: sammeloptik.apertur (von Hand gesetzt) = 2.5, "
       "stein.brechungsindex = 2.4"},
      {"sammeloptik.apertur", 2.4, ""},
      {"sammeloptik.sammelanteil", 1.5,
       "Wert muss zwischen 0 und 1 liegen: sammeloptik.sammelanteil (von Hand gesetzt) = 1.5"},
      {"photodiode.empfindlichkeit_A_je_W", -0.45,
       "Wert darf nicht negativ sein: photodiode.empfindlichkeit_A_je_W (von Hand gesetzt) = -0.45"},
      {"signalverstaerker.stromrauschen_A_je_wurzelHz", -1e-13,
       "Wert darf nicht negativ sein: signalverstaerker.stromrauschen_A_je_wurzelHz (von Hand gesetzt) = -1e-13"},
  };
  // One override per run, so each refusal has a single cause. The empty texts mark the accepted
  // edges, such as an aperture of 2.4 equal to the stone's refractive index.
  for (const auto& f : faelle) EXPECT_EQ(fehler(zylinder, {{f.schluessel, f.wert}}), f.fehler) << f.schluessel << " " << f.wert;

  // The same check for a value set at the table, and for the ideal magnet's stone.
  EXPECT_EQ(fehler(aufbau({{"magnet", R"({"teil":"zylinder","abstand_mm":-3})"}})),
            "Wert muss größer als 0 sein: magnet.abstand_mm (am Tisch eingestellt) = -3");
  EXPECT_EQ(fehler(aufbau(), {{"stein.t2stern_us", -0.5}}),
            "Wert muss größer als 0 sein: stein.t2stern_us (von Hand gesetzt) = -0.5");
  EXPECT_EQ(fehler(aufbau({{"photodiode", R"({"teil":"diode_qe","quantenausbeute":1.1})"}})),
            "Wert muss zwischen 0 und 1 liegen: photodiode.quantenausbeute (am Tisch eingestellt) = 1.1");
  EXPECT_EQ(fehler(aufbau({{"referenzdiode", R"({"teil":"referenz","restschwankung":-0.001})"}})),
            "Wert darf nicht negativ sein: referenzdiode.restschwankung (am Tisch eingestellt) = -0.001");
  // The piece count is read apart from the other values, and its message names the place and value
  // without the note about the table.
  EXPECT_EQ(fehler(aufbau({{"filter", R"({"teil":"filter","stueck":-2})"}})),
            "Wert darf nicht negativ sein: filter.stueck = -2");
}

// The distance runs from the stone's centre to the magnet's face. A face that, moved with the offset along the
// axis, lies inside the 0.5 mm stone or beyond its centre is refused with every value it depends on; before,
// 0.05 mm gave some 9,000 G and an offset of -20 mm at 12 mm some 2,000 G.
TEST_F(UebersetzerTest, MagnetImSteinWirdAbgelehnt) {
  const J zylinder = aufbau({{"magnet", R"({"teil":"zylinder"})"}});
  // This local setup hides the function am_tisch inside the test. Its distance of 12 mm is set at
  // the table, so the messages can show a table value and an override together.
  const J am_tisch = aufbau({{"magnet", R"({"teil":"zylinder","abstand_mm":12})"}});
  // The face must stay further from the centre than half the stone's thickness. For 0.5 mm that is
  // 0.25, so a distance of 0.25 is refused and 0.26 accepted. An offset of -11.8 on 12 mm leaves
  // 0.2 and is refused; -11.7 leaves 0.3 and passes. The offset is named in the message only where
  // it was set.
  const struct {
    const J* aufbau;
    std::map<std::string, double> setze;
    const char* fehler;
  } faelle[] = {
      {&zylinder, {{"magnet.abstand_mm", 0.05}},
       "Der Magnet reicht bis in den Stein: magnet.abstand_mm (von Hand gesetzt) = 0.05, stein.dicke_mm = 0.5"},
      {&zylinder, {{"magnet.abstand_mm", 0.25}},
       "Der Magnet reicht bis in den Stein: magnet.abstand_mm (von Hand gesetzt) = 0.25, stein.dicke_mm = 0.5"},
      {&zylinder, {{"magnet.abstand_mm", 0.26}}, ""},
      {&zylinder, {{"magnet.abstand_mm", 0.05}, {"stein.dicke_mm", 0}}, ""},
      {&am_tisch, {{"magnet.versatz_laengs_mm", -20}},
       "Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 12, "
       "magnet.versatz_laengs_mm (von Hand gesetzt) = -20, stein.dicke_mm = 0.5"},
      {&am_tisch, {{"magnet.versatz_laengs_mm", -11.8}, {"stein.dicke_mm", 0.4}},
       "Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 12, "
       "magnet.versatz_laengs_mm (von Hand gesetzt) = -11.8, stein.dicke_mm (von Hand gesetzt) = 0.4"},
      {&am_tisch, {{"magnet.versatz_laengs_mm", -11.7}}, ""},
      // A pair's second magnet faces the stone from the other side: a positive offset brings it nearer.
      {&am_tisch, {{"magnet.versatz_laengs_mm", 11.8}}, ""},
      {&am_tisch, {{"magnet.versatz_laengs_mm", 11.8}, {"magnet.paar", 1}},
       "Der zweite Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 12, "
       "magnet.versatz_laengs_mm (von Hand gesetzt) = 11.8, stein.dicke_mm = 0.5"},
      {&am_tisch, {{"magnet.versatz_laengs_mm", 11.7}, {"magnet.paar", 1}}, ""},
      {&am_tisch, {{"magnet.versatz_laengs_mm", -11.8}, {"magnet.paar", 1}},
       "Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 12, "
       "magnet.versatz_laengs_mm (von Hand gesetzt) = -11.8, stein.dicke_mm = 0.5"},
  };
  for (const auto& f : faelle) {
    std::string was;
    // Lists the overrides of the case, because several cases share the same setup and a failed
    // comparison would not show which one it was.
    for (const auto& [k, v] : f.setze) was += k + "=" + std::to_string(v) + " ";
    EXPECT_EQ(fehler(*f.aufbau, f.setze), f.fehler) << was;
    // Being accepted is not enough: close to the limit the field and the decay time must still be
    // finite numbers.
    if (*f.fehler == '\0') {
      const Rechenwerte r = rechne(*f.aufbau, f.setze);
      EXPECT_TRUE(std::isfinite(r.feld_G) && std::isfinite(r.t2stern_us)) << was;
    }
  }
  // The ideal magnet has no face.
  EXPECT_EQ(fehler(aufbau(), {{"magnet.versatz_laengs_mm", -20}}), "");
}

TEST_F(UebersetzerTest, LichtSchritt) {
  const Rechenwerte r = rechne(aufbau());
  // The fixture's stone gives neither the number of orientations nor the nuclear spin's decay
  // time, so 0.25 and 2000 are the defaults of Rechenwerte.
  EXPECT_EQ(r.name, "Test");
  EXPECT_EQ(r.anteil_ausrichtung, 0.25);
  EXPECT_EQ(r.kernspin_t2_dunkel_us, 2000);
  const Rechenwerte halb = rechne(aufbau(), {{"fokus.durchlass", 0.5}, {"stein.ausrichtungen", 1},
                                             {"stein.kernspin_t2_us", 300}});
  // Half the transmission gives half the rate. The transmission then counts as a fourth input in
  // the trail, and a single orientation raises the share from 0.25 to 1.
  EXPECT_NEAR(halb.anregungsrate_je_us, r.anregungsrate_je_us / 2, 1e-15 * r.anregungsrate_je_us);
  EXPECT_EQ(schritt(halb, "anregungsrate").aus.size(), 4u);
  EXPECT_EQ(halb.anteil_ausrichtung, 1);
  EXPECT_EQ(halb.kernspin_t2_dunkel_us, 300);
}

TEST_F(UebersetzerTest, IdealerMagnet) {
  const Rechenwerte r = rechne(aufbau());
  // The ideal magnet passes its values through unchanged, so exact comparison is right. Span,
  // width and largest angle stay 0 and no hint appears, because its field is the same along the
  // whole light path.
  EXPECT_EQ(r.feld_G, 100);
  EXPECT_EQ(r.fehlwinkel_grad, 1);
  EXPECT_EQ(r.t2stern_us, 0.5);
  EXPECT_EQ(r.feldspanne_G, 0);
  EXPECT_EQ(r.feldbreite_MHz, 0);
  EXPECT_EQ(r.feldwinkel_max_grad, 0);
  EXPECT_TRUE(r.hinweise.empty());
  // Steps 0 and 1 belong to the light, so the magnet's begin at index 2. The assertion stops the
  // test before a shorter trail is read past its end.
  ASSERT_GE(r.rechenweg.size(), 5u);
  EXPECT_EQ(r.rechenweg[2].name, "feld_am_stein");
  EXPECT_EQ(r.rechenweg[3].name, "fehlwinkel");
  EXPECT_EQ(r.rechenweg[4].name, "linienbreite_als_t2stern");
  EXPECT_EQ(r.rechenweg[4].formel, "nur der Stein");
  EXPECT_EQ(r.rechenweg[2].belegt, 1);
}

TEST_F(UebersetzerTest, ZylindermagnetAufDerAchse) {
  // With the beam along the field axis the path never leaves the axis. This keeps the largest
  // angle at exactly 0 and lets the closed formula below serve as the reference.
  const J a = aufbau({{"magnet", R"({"teil":"zylinder","strahl_zur_feldachse_grad":0})"}});
  const Rechenwerte r = rechne(a);
  EXPECT_EQ(r.feldwinkel_max_grad, 0);
  EXPECT_EQ(r.fehlwinkel_grad, 1);
  EXPECT_GT(r.feldspanne_G, 0);
  ASSERT_EQ(r.hinweise.size(), 1u);
  EXPECT_EQ(r.hinweise[0].rfind("Das Magnetfeld ist über den Lichtweg ungleichmäßiger", 0), 0u);
  EXPECT_EQ(r.rechenweg[2].formel.rfind("ein Zylindermagnet, Feld auf der Achse exakt", 0), 0u);
  EXPECT_EQ(r.rechenweg[2].belegt, 2);
  EXPECT_EQ(r.rechenweg[4].aus.size(), 2u);

  // Field on the axis of one magnet, 15 mm in front of its face; the path runs along the axis, so
  // the mean is that of the on-axis field over 41 points of the 0.5 mm path.
  const auto f = [](double x) {
    // Half the remanence of 1.3 T is 6500 G; the magnet is 5 mm high and its radius of 5 mm gives
    // the 25 under the roots. At 15 mm the formula yields about 139.5 G.
    return 6500 * ((5 + x) / std::sqrt((5 + x) * (5 + x) + 25) - x / std::sqrt(x * x + 25));
  };
  double einer = 0, zwei = 0;
  // The points run from -0.25 to +0.25 mm with both ends included, which makes 41 points for 40
  // intervals. The second magnet of a pair faces the stone from the other side, so a step away
  // from one is a step towards the other.
  for (int k = 0; k <= 40; ++k) {
    const double z = (k / 40.0 - 0.5) * 0.5;
    einer += f(15 + z) / 41;
    zwei += (f(15 + z) + f(15 - z)) / 41;
  }
  EXPECT_NEAR(r.feld_G, einer, 1e-9);
  // The field falls steadily with distance, so the span is the difference between the two ends of
  // the path.
  EXPECT_NEAR(r.feldspanne_G, f(14.75) - f(15.25), 1e-9);

  const Rechenwerte paar = rechne(a, {{"magnet.paar", 1}});
  EXPECT_NEAR(paar.feld_G, zwei, 1e-9);
  EXPECT_EQ(paar.rechenweg[2].formel.rfind("zwei gleiche Zylindermagnete", 0), 0u);
}

TEST_F(UebersetzerTest, ZylindermagnetDuennerSteinUndSchraegerStrahl) {
  const J a = aufbau({{"magnet", R"({"teil":"zylinder"})"}});
  // Thickness 0 shrinks the light path to one point, so there is no spread to widen the line and
  // the stone's own 0.5 µs remains. The comparison allows for rounding, because the value passes
  // through a calculation.
  const Rechenwerte duenn = rechne(a, {{"stein.dicke_mm", 0}});
  EXPECT_EQ(duenn.feldspanne_G, 0);
  EXPECT_EQ(duenn.feldbreite_MHz, 0);
  EXPECT_EQ(duenn.feldwinkel_max_grad, 0);
  EXPECT_NEAR(duenn.t2stern_us, 0.5, 1e-15);
  EXPECT_TRUE(duenn.hinweise.empty());

  // Without an angle given in the setup the beam runs at a slant to the axis. At 2 mm the field
  // bends noticeably along that path, which raises the misalignment above the given 1 degree and
  // adds the second hint.
  const Rechenwerte schraeg = rechne(a, {{"magnet.abstand_mm", 2}});
  EXPECT_GT(schraeg.feldwinkel_max_grad, 0.25);
  EXPECT_GT(schraeg.fehlwinkel_grad, 1);
  ASSERT_EQ(schraeg.hinweise.size(), 2u);
  EXPECT_EQ(schraeg.hinweise[1].rfind("Das Feld steht am Rand des Lichtwegs bis zu ", 0), 0u);
  // The ending is 14 bytes long but 13 characters, since ä takes two bytes in UTF-8.
  EXPECT_EQ(schraeg.hinweise[1].substr(schraeg.hinweise[1].size() - 14), " Grad schräg.");
}

// The field answered beside the axis against the brute-force field of the magnets' surface current, sampled
// along the same light path: one magnet and a pair 12 mm away, offsets across the axis of 0 to 100 mm, a stone
// of thickness 0 (one point) and 0.5 and 2 mm thick (41 points), and a magnet 3 mm away whose light path runs
// from near the axis to well beside it. Each answer lies within 5 % of the brute-force one; where that is near
// zero (the field changes sign 10 to 20 mm beside one magnet) a floor of 0.05 G stands in for the 5 %, a fifth
// of the line width the stone alone gives (0.8 MHz, 0.28 G), and 0.05 degrees for the angles. Before, one magnet
// at 10 mm beside the axis gave -39 G for 79 G, a pair at 100 mm -54,610 G.
TEST_F(UebersetzerTest, FeldNebenDerAchseWieDasNumerischeFeld) {
  struct Fall {
    double abstand;
    bool paar;
    double dicke, quer, laengs;
  };
  // Two arrangements times three thicknesses times eight offsets give 48 cases, and the two near
  // ones per arrangement bring the total to 52.
  std::vector<Fall> faelle;
  for (const bool paar : {false, true}) {
    for (const double dicke : {0.0, 0.5, 2.0}) {
      for (const double quer : {0.0, 2.0, 5.0, 8.0, 10.0, 20.0, 50.0, 100.0}) faelle.push_back({12, paar, dicke, quer, 0});
    }
    faelle.push_back({3, paar, 1.5, 0.3, 0});
    faelle.push_back({3, paar, 1.5, 3, 0.5});
  }
  bool genau_benannt = false;
  for (const Fall& f : faelle) {
    // Distance and pair go in as table values, the rest as overrides, so both ways of setting a
    // value take part in the comparison.
    const J a = aufbau({{"magnet", R"({"teil":"zylinder","abstand_mm":)" + std::to_string(f.abstand) +
                                       R"(,"paar":)" + (f.paar ? "1" : "0") + "}"}});
    const Rechenwerte r = rechne(a, {{"stein.dicke_mm", f.dicke}, {"magnet.versatz_quer_mm", f.quer},
                                     {"magnet.versatz_laengs_mm", f.laengs}});
    // The magnet of the fixture: 1.3 T, 10 mm across, 5 mm high; its misalignment of 1 degree.
    const test::Lichtweg e = test::lichtweg_biot_savart(1.3, 10, 5, f.abstand, f.paar, f.dicke, f.quer, f.laengs, 1);
    const std::string fall = std::string(f.paar ? "Paar" : "ein Magnet") + " bei " + std::to_string(f.abstand) +
                             " mm, Dicke " + std::to_string(f.dicke) + ", quer " + std::to_string(f.quer) + ", längs " +
                             std::to_string(f.laengs);
    // Four quantities are compared for each case, since a correct mean field alone could hide a
    // wrong spread or direction along the path. The message repeats the whole geometry, because
    // the loop otherwise gives no hint of which case failed.
    EXPECT_TRUE(test::nahe_genug(r.feld_G, e.feld, 0.05)) << fall << ": " << r.feld_G << " G statt " << e.feld;
    EXPECT_TRUE(test::nahe_genug(r.feldspanne_G, e.spanne, 0.05)) << fall << ": Spanne " << r.feldspanne_G << " statt " << e.spanne;
    EXPECT_TRUE(test::nahe_genug(r.feldwinkel_max_grad, e.winkel_max, 0.05))
        << fall << ": größter Winkel " << r.feldwinkel_max_grad << " statt " << e.winkel_max;
    EXPECT_TRUE(test::nahe_genug(r.fehlwinkel_grad, e.fehlwinkel, 0.05)) << fall << ": Fehlwinkel " << r.fehlwinkel_grad << " statt "
                                                             << e.fehlwinkel;
    // The trail says how the field was found: the expansion alone (a light path near the axis) keeps its text.
    const std::string& formel = schritt(r, "feld_am_stein").formel;
    // The text of the pure expansion is demanded only for the thin stone centred at 12 mm. For the
    // 2 mm stone or the near magnet the test leaves open which method answers.
    if (f.quer == 0 && f.abstand == 12 && f.dicke <= 0.5) {
      EXPECT_NE(formel.find(", Feld auf der Achse exakt, daneben Entwicklung bis zur zweiten Ordnung; "), std::string::npos);
    }
    // From 5 mm on, the offset reaches the magnet's own radius, and there the trail must name the
    // exact calculation.
    if (f.quer >= 5) {
      EXPECT_NE(formel.find("weiter außen exakt aus dem Strombelag des Mantels"), std::string::npos) << fall;
      genau_benannt = true;
    }
  }
  // Guards the test itself: if the list of cases lost its far offsets, the demand above would
  // never be checked.
  EXPECT_TRUE(genau_benannt);
}

TEST_F(UebersetzerTest, MikrowelleSaettigungKabelUndWinkel) {
  const Rechenwerte r = rechne(aufbau());
  // 10 dBm + 30 dB would be 40 dBm; the amplifier saturates at 33 dBm.
  const Rechenwerte ohne_saettigung = rechne(aufbau(), {{"mw_verstaerker.saettigung_dBm", 50}});
  // Without saturation the antenna gets 7 dB more power. The Rabi frequency follows the field,
  // which grows with the root of the power, so the exponent is 7/20 and the factor about 2.24.
  EXPECT_NEAR(ohne_saettigung.mikrowelle_rabi_hoechstens_MHz / r.mikrowelle_rabi_hoechstens_MHz,
              std::pow(10.0, 7.0 / 20), 1e-12);
  const Rechenwerte kabel = rechne(aufbau(), {{"mw_antenne.kabelverlust_dB", 2}});
  // The loss counts after the amplifier: taken off before it, 38 dBm would still saturate at 33
  // and nothing would change. The full 2 dB show up as a factor of about 0.794.
  EXPECT_NEAR(kabel.mikrowelle_rabi_hoechstens_MHz / r.mikrowelle_rabi_hoechstens_MHz, std::pow(10.0, -2.0 / 20),
              1e-12);
  const Rechenwerte quer = rechne(aufbau(), {{"mw_antenne.zur_achse_grad", 0}});
  // An antenna field along the axis drives nothing, so the result is exactly 0. The angle belongs
  // to the antenna alone and leaves the radio wave unchanged.
  EXPECT_EQ(quer.mikrowelle_rabi_hoechstens_MHz, 0);
  EXPECT_EQ(quer.radiowelle_rabi_hoechstens_MHz, r.radiowelle_rabi_hoechstens_MHz);
  EXPECT_EQ(r.mikrowelle_feldstreuung, 0.1);
  EXPECT_GT(r.radiowelle_verstaerkung, 1);
}

TEST_F(UebersetzerTest, AuslesekettenVarianten) {
  const Rechenwerte r = rechne(aufbau());
  // Sensitivity times h times c, divided by charge and wavelength; the divisor is 1.602e-19 times
  // 7e-7. The 0.45 A/W become an efficiency of about 0.797.
  EXPECT_NEAR(r.quantenausbeute, 0.45 * 6.626e-34 * 2.998e8 / 1.1214e-25, 1e-15);
  EXPECT_EQ(r.laserrauschen, 0.02);
  EXPECT_EQ(schritt(r, "laserrauschen").formel, "Schwankung des Lasers von Schuss zu Schuss, ohne Normierung");
  EXPECT_EQ(schritt(r, "stromrauschen_der_elektronik").einheit, "A/Wurzel Hz");

  // The laser's place holds the spot's part, which has no fluctuation value; power and wavelength
  // are set at the table instead. The run succeeds because, with a reference diode present, the
  // noise comes from that diode's residual fluctuation.
  const J andere = aufbau({{"laser", R"({"teil":"fokus","leistung_mW":50,"wellenlaenge_nm":532})"},
                           {"referenzdiode", R"({"teil":"referenz"})"},
                           {"photodiode", R"({"teil":"diode_qe"})"}});
  const Rechenwerte v = rechne(andere, {{"sammeloptik.sammelanteil", 0.05}});
  EXPECT_EQ(v.laserrauschen, 0.001);
  EXPECT_EQ(schritt(v, "laserrauschen").formel, "mit zweiter Photodiode am Laser normiert");
  EXPECT_EQ(v.quantenausbeute, 0.8);
  EXPECT_EQ(schritt(v, "quantenausbeute").formel, "direkt vorgegeben");
  // A collected share given directly replaces the one worked out from the aperture, and the step
  // then rests only on a value set by hand, so its rank is 0.
  EXPECT_EQ(v.sammelanteil, 0.05);
  EXPECT_EQ(schritt(v, "sammelanteil").belegt, 0);
}

TEST_F(UebersetzerTest, Preise) {
  const Rechenwerte r = rechne(aufbau());
  EXPECT_EQ(r.teile_ohne_preis, 1);  // the photodiode has none
  // The sum is 246 and leaves out the photodiode. Whole numbers of this size are exact in a
  // double, so the comparison needs no tolerance.
  EXPECT_EQ(r.preis_eur, 10 + 5 + 100 + 20 + 25 + 40 + 1 + 2 + 15 + 20 + 8);
  const Rechenwerte mehr = rechne(aufbau({{"filter", R"({"teil":"filter","stueck":3})"}, {"notiz", "\"nur Text\""}}));
  // Three filters at 20 each add two more to the one already counted, hence 40. The note is a
  // plain text and not an object, so it is neither priced nor refused.
  EXPECT_EQ(mehr.preis_eur, r.preis_eur + 40);
  // An object without a part is refused even though no step reads that place: the price goes
  // through all places of the setup.
  EXPECT_EQ(fehler(aufbau({{"gehaeuse", R"({"stueck":1})"}})), "Platz ohne Bauteil: gehaeuse");
}

}  // namespace
}  // namespace zuzazid
