// The measurement station's page in the main window: a resonance scan started through the form, its
// points on the chart, the sentence, figures and logbook; the nuclear line, calibration and Bell run in
// turn, with where Bell took its line and pulse from; refusals; the page after "Gelöscht"; snapshots of the
// page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "labor/messplatz.h"
#include "seiten_testhilfe.h"

namespace {

class MessplatzSeite : public gui::Seite {
 protected:
  // Numbers of the result written with a decimal point (the page writes a comma).
  nlohmann::json deutscheZahlen() {
    return wert(R"(const t = ["#satz", "#kennzahlen"].map((s) => document.querySelector(s).innerText).join("\n");
                   return t.match(/\d\.\d+/g) || [];)");
  }
  // Chooses `versuch` in the form (its defaults come with it), starts it and waits for its end.
  bool messe(const std::string& versuch) {
    if (!tue("const f = document.getElementById('form'); f.elements.versuch.value = '" + versuch + "';"
             "f.elements.versuch.dispatchEvent(new Event('change')); document.getElementById('starten').click();")) {
      return false;
    }
    return warteAufText("#lauf-kopf", versuch + " · fertig", 120000);
  }

  void SetUp() override {
    gui::Seite::SetUp();
    ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/messplatz/labor/"));
    ASSERT_TRUE(warteAufText("#zustand", "ze-roro"));
  }
};

TEST_F(MessplatzSeite, ScanThroughTheForm) {
  EXPECT_EQ(text("h1"), "Messplatz");
  EXPECT_EQ(wert("return document.querySelector('[name=mitte_MHz]').value;"), "1555.02");
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.punkte.value = '41'; f.elements.paare.value = '2';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "fertig, 41 Punkte", 120000)) << text("#lauf-kopf") << text("#meldung");
  EXPECT_EQ(anzahl("#kurve circle.punkt"), 41);
  EXPECT_GT(anzahl("#kurve path.rechnung"), 0);  // the computed curve of the level under the points
  EXPECT_EQ(text("#fehler"), "");
  // Found or not, the evaluation speaks a sentence, shows its figures and the run is filed.
  EXPECT_NE(text("#satz"), "");
  EXPECT_NE(text("#kennzahlen").find("Linie"), std::string::npos) << text("#kennzahlen");
  EXPECT_TRUE(warteAufText("#logbuch tbody", "resonanz")) << text("#logbuch");
  EXPECT_EQ(deutscheZahlen(), nlohmann::json::array());
  EXPECT_TRUE(warteAufText("#protokoll", "PAAR 2 100"));
  const std::filesystem::path bild = schnappschuss("messplatz-seite");
  ASSERT_FALSE(bild.empty());
  EXPECT_GT(std::filesystem::file_size(bild), 10000u);
}

// The nuclear spin's sequence on the page: the line search and the radio-wave calibration feed the Bell run,
// and the status and the result say where it took its line and pulse from.
TEST_F(MessplatzSeite, LineCalibrationAndBell) {
  Messplatz::shared().frage("GEDACHT TEMPO 0");
  EXPECT_TRUE(warteAufText("#zustand", "Bell und die Eichung nehmen die gerechnete Linie (5086,")) << text("#zustand");
  EXPECT_TRUE(warteAufText("#zustand", "Bell nimmt den gerechneten Halbpuls (100 µs)")) << text("#zustand");

  ASSERT_TRUE(messe("kernlinie")) << text("#lauf-kopf") << text("#meldung") << text("#fehler");
  EXPECT_NE(text("#satz"), "");
  EXPECT_NE(text("#kennzahlen").find("Abstand zur Rechnung"), std::string::npos) << text("#kennzahlen");
  EXPECT_TRUE(warteAufText("#zustand", "Bell und die Eichung nehmen diese Linie.")) << text("#zustand");

  ASSERT_TRUE(messe("kernrabi")) << text("#lauf-kopf") << text("#fehler");
  EXPECT_NE(text("#satz").find("Die Radiowelle dreht den Kernspin mit"), std::string::npos) << text("#satz");
  EXPECT_TRUE(warteAufText("#zustand", "Bell und die Kernliniensuche nehmen diesen Puls.")) << text("#zustand");

  ASSERT_TRUE(messe("bell")) << text("#lauf-kopf") << text("#fehler");
  EXPECT_EQ(text("#fehler"), "");
  EXPECT_NE(text("#satz"), "");
  const nlohmann::json zeilen = wert(
      "return [...document.querySelectorAll('#kennzahlen tbody tr')].map((r) => [...r.cells].map((c) => c.textContent));");
  ASSERT_TRUE(zeilen.is_array()) << zeilen;
  std::map<std::string, nlohmann::json> nachName;
  for (const auto& z : zeilen) nachName[z[0].get<std::string>()] = z;
  ASSERT_TRUE(nachName.contains("Phasenabstand")) << zeilen;
  EXPECT_NE(nachName["Phasenabstand"][1], "–");
  EXPECT_EQ(nachName["Kernlinie genommen"][2], "gemessen") << zeilen;
  EXPECT_EQ(nachName["Halbpuls genommen"][2], "gemessen") << zeilen;
  EXPECT_EQ(deutscheZahlen(), nlohmann::json::array());
  EXPECT_TRUE(warteAufText("#logbuch tbody", "bell")) << text("#logbuch");
  const std::filesystem::path bild = schnappschuss("messplatz-bell");
  ASSERT_FALSE(bild.empty());
}

// The log shows the controller's last 60 exchanges and the status probe adds one every few seconds: the run's own
// exchange is kept apart, readable however many probes follow it.
TEST_F(MessplatzSeite, RunsExchangeStaysReadableAfterTheProbes) {
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.punkte.value = '41'; f.elements.paare.value = '2';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "fertig, 41 Punkte", 120000)) << text("#lauf-kopf") << text("#meldung");
  // Filed in the logbook: the page has taken the run's last exchanges by then.
  ASSERT_TRUE(warteAufText("#logbuch tbody", "resonanz")) << text("#logbuch");
  ASSERT_TRUE(warteAufText("#protokoll-lauf", "> MW 0")) << text("#protokoll-lauf");
  // As minutes of probing would: more probes than the log shows.
  Messplatz::shared().frage("GEDACHT TEMPO 0");
  for (int i = 0; i < 70; ++i) Messplatz::shared().zustand();
  EXPECT_TRUE(gui::warteBis([&] { return text("#protokoll").find("PAAR 2 100") == std::string::npos; }))
      << text("#protokoll");
  const std::string lauf = text("#protokoll-lauf");
  EXPECT_NE(lauf.find("> FREQ "), std::string::npos) << lauf;
  EXPECT_NE(lauf.find("> PAAR 2 100"), std::string::npos) << lauf;
  // The run's exchange ends with its last command: no probe after the run joined it.
  EXPECT_EQ(lauf.substr(lauf.rfind("> ")).substr(0, 6), "> MW 0") << lauf;
  EXPECT_NE(text("#lauf-gespraech-kopf").find("resonanz"), std::string::npos) << text("#lauf-gespraech-kopf");
  ASSERT_TRUE(tue("document.getElementById('protokoll-teil').scrollIntoView();"));
  ASSERT_FALSE(schnappschuss("messplatz-gespraech").empty());
}

// Before the nuclear line is found the controller refuses the radio wave of a Bell run and of the calibration
// with their defaults: the run ends before its first point, and its header says so, with the message where the
// chart would be.
TEST_F(MessplatzSeite, ARefusedRunSaysSoWhereItsChartWouldBe) {
  Messplatz::shared().frage("GEDACHT TEMPO 0");
  for (const std::string versuch : {"bell", "kernrabi"}) {
    SCOPED_TRACE(versuch);
    ASSERT_TRUE(tue("const f = document.getElementById('form'); f.elements.versuch.value = '" + versuch + "';"
                    "f.elements.versuch.dispatchEvent(new Event('change')); document.getElementById('starten').click();"));
    // The run's header once it has ended.
    ASSERT_TRUE(gui::warteBis([&] {
      const std::string kopf = text("#lauf-kopf");
      return kopf.find(" · " + versuch + " · ") != std::string::npos && kopf.find("läuft") == std::string::npos;
    }, 120000)) << text("#lauf-kopf") << text("#meldung");
    EXPECT_NE(text("#fehler").find("Erst die Kernlinie suchen"), std::string::npos) << text("#fehler");
    EXPECT_NE(text("#fehler").find("Die Radiowelle steht "), std::string::npos) << text("#fehler");
    const std::string kopf = text("#lauf-kopf");
    EXPECT_NE(kopf.find(versuch + " · abgelehnt, kein Punkt gemessen"), std::string::npos) << kopf;
    EXPECT_EQ(kopf.find("fertig"), std::string::npos) << kopf;
    EXPECT_EQ(text("#meldung"), "");  // the start itself was accepted
    // Under the run's heading: the message, in the chart's place, and no empty chart.
    const nlohmann::json ort = wert(R"(const r = (s) => document.querySelector(s).getBoundingClientRect();
        const kopf = r("#lauf-teil h2"), meldung = r("#fehler"), kurve = r("#kurve"), satz = r("#satz");
        return {abstand: meldung.top - kopf.bottom, hoehe: meldung.height, breite: meldung.width,
                kurve: kurve.height, unterDerMeldung: satz.top - meldung.bottom};)");
    ASSERT_TRUE(ort.is_object()) << ort;
    EXPECT_GE(ort["abstand"].get<double>(), 0) << ort;
    EXPECT_LT(ort["abstand"].get<double>(), 40) << ort;
    EXPECT_GE(ort["hoehe"].get<double>(), 60) << ort;
    EXPECT_GE(ort["breite"].get<double>(), 300) << ort;
    EXPECT_EQ(ort["kurve"].get<double>(), 0) << ort;
    EXPECT_GE(ort["unterDerMeldung"].get<double>(), 0) << ort;
  }
  ASSERT_TRUE(tue("document.getElementById('lauf-teil').scrollIntoView();"));
  const std::filesystem::path bild = schnappschuss("messplatz-abgelehnt");
  ASSERT_FALSE(bild.empty());

  // The next run that measures shows its chart again and no message.
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.versuch.value = 'resonanz'; f.elements.versuch.dispatchEvent(new Event('change'));"
                  "f.elements.punkte.value = '21'; f.elements.paare.value = '1';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "fertig, 21 Punkte", 120000)) << text("#lauf-kopf") << text("#meldung");
  EXPECT_EQ(anzahl("#kurve circle.punkt"), 21);
  EXPECT_EQ(wert("return [document.getElementById('fehler').hidden, document.getElementById('kurve').hasAttribute('hidden')];"),
            nlohmann::json::parse("[true, false]"));
}

// A run under way and a finished one in the logbook; on the start page "Gespeicherte Angaben löschen …" from
// the menu: after "Gelöscht" the station's page shows no run, an empty logbook and no exchange of either
// run, as at a first start, and the run has ended.
TEST_F(MessplatzSeite, AfterTheDeletionThePageStartsAfresh) {
  Messplatz::shared().frage("GEDACHT TEMPO 0");
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.punkte.value = '11'; f.elements.paare.value = '1';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "fertig, 11 Punkte", 120000)) << text("#lauf-kopf") << text("#meldung");
  ASSERT_TRUE(warteAufText("#logbuch tbody", "resonanz")) << text("#logbuch");
  // The next run would take hours: each command waits a hundredfold.
  Messplatz::shared().frage("GEDACHT TEMPO 100");
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.punkte.value = '401'; f.elements.paare.value = '100';"
                  "document.getElementById('starten').click();"));
  ASSERT_TRUE(warteAufText("#lauf-kopf", "läuft")) << text("#lauf-kopf") << text("#meldung");
  ASSERT_FALSE(schnappschuss("messplatz-vor-dem-loeschen").empty());

  ASSERT_TRUE(oeffne(Steuerung::startseite));
  Gtk::MessageDialog* alarm = loeschenUeberDasMenue();
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->property_text().get_value().raw(), "Gelöscht");
  gui::klicken(gui::knopf(*alarm, "OK"));
  EXPECT_FALSE(Messplatz::shared().lauf());

  ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/messplatz/labor/"));
  // The status shows once the page has asked for its run and logbook.
  ASSERT_TRUE(warteAufText("#zustand", "ze-roro"));
  EXPECT_EQ(text("#lauf-kopf"), "");
  EXPECT_EQ(anzahl("#logbuch tbody tr"), 0) << text("#logbuch");
  ASSERT_TRUE(gui::warteAufSchritt([&] { return text("#protokoll").find("MISS 50") != std::string::npos; }, 60000,
                                   "das Gespräch mit dem Pico steht auf der Seite"));
  EXPECT_EQ(text("#protokoll").find("PAAR"), std::string::npos) << text("#protokoll");
  EXPECT_EQ(text("#protokoll").find("FREQ"), std::string::npos) << text("#protokoll");
  ASSERT_FALSE(schnappschuss("messplatz-nach-dem-loeschen").empty());
  Messplatz::shared().frage("GEDACHT TEMPO 0");
}

TEST_F(MessplatzSeite, RefusalsShowOnThePage) {
  ASSERT_TRUE(tue("const f = document.getElementById('form');"
                  "f.elements.versuch.value = 'rabi'; f.elements.versuch.dispatchEvent(new Event('change'));"
                  "f.elements.stufe.value = '3'; document.getElementById('starten').click();"));
  EXPECT_TRUE(warteAufText("#meldung", "Mit Verstärker nur Stufe 1 oder 2"));
  // The experiment's own defaults came with the choice.
  EXPECT_EQ(wert("return document.querySelector('[name=paare]').value;"), "100");
  EXPECT_EQ(wert("return document.querySelector('fieldset.fuer.resonanz').hidden;"), true);
}

}  // namespace
