// The workbench page as a person fills it in: numbers typed with a decimal comma or point at the places, by
// hand and in the computations' own fields reach the programs as numbers; a value the page cannot read is
// refused beside its field and nothing is computed; an impossible value comes back as the translator's
// refusal, shown on the page.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "seiten_testhilfe.h"

namespace {

class WerkbankEingabe : public gui::Seite {
 protected:
  void SetUp() override {
    gui::Seite::SetUp();
    ASSERT_TRUE(oeffne("phasenhof://app/zuzazid/werkbank/labor/"));
    ASSERT_EQ(wert("await window.werkbankBereit; return true;", 90000), true);
  }

  // Types `text` into the field (CSS selector) through the X server, as a person would, over what it held.
  bool tippe(const std::string& selektor, const std::string& text) {
    const std::string s = nlohmann::json(selektor).dump();
    if (!tue("const f = document.querySelector(" + s + "); f.scrollIntoView({ block: 'center' }); f.focus(); f.select();"))
      return false;
    if (!gui::tastatur(*steuerung->fenster(), "type --delay 60 -- '" + text + "'")) return false;
    return gui::warteBis([&] { return wert("return document.querySelector(" + s + ").value;") == text; }, 20000);
  }

  // Presses a computing button and waits until the page says how it ended.
  std::string drueckeUndWarte(const std::string& knopf) {
    if (!tue("document.getElementById('rechnung-status').textContent = '';"
             "document.getElementById('" + knopf + "').click();")) {
      return "(Klick gescheitert)";
    }
    gui::warteBis([&] {
      const std::string s = text("#rechnung-status");
      return !s.empty() && s.find("die Werkbank rechnet") == std::string::npos;
    }, 120000);
    return text("#rechnung-status");
  }
};

constexpr const char* kAbstand = "tr[data-platz=magnet] input[data-wert=abstand_mm]";

TEST_F(WerkbankEingabe, DecimalCommaAndPointReachTheTranslator) {
  // The start setup's 12 mm (the catalogue's 20 mm when the field is empty) typed over with 3,0: 3 mm, about
  // 4336 G, whichever separator.
  ASSERT_TRUE(tippe(kAbstand, "3,0"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), "Zustand: fertig.") << text("#rechnung-status");
  EXPECT_NE(text("#ergebnis").find("magnet.abstand_mm (am Tisch eingestellt) = 3 [Aufbau]"), std::string::npos)
      << text("#ergebnis").substr(0, 2000);
  EXPECT_NE(text("#ergebnis").find("4.335,5 G"), std::string::npos) << text("#ergebnis").substr(0, 2000);
  ASSERT_TRUE(tue("document.querySelector('tr[data-platz=magnet] input[data-wert=abstand_mm]').value = '3.0';"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), "Zustand: fertig.");
  EXPECT_NE(text("#ergebnis").find("magnet.abstand_mm (am Tisch eingestellt) = 3 [Aufbau]"), std::string::npos);

  // A value set by hand, with a comma, takes precedence over the table's.
  ASSERT_TRUE(tippe("#setze", "magnet.abstand_mm = 2,5"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), "Zustand: fertig.");
  EXPECT_NE(text("#ergebnis").find("magnet.abstand_mm (von Hand gesetzt) = 2.5 mm [Aufbau]"), std::string::npos)
      << text("#ergebnis").substr(0, 2000);

  // An impossible distance is the translator's to refuse; the page shows its text, naming the value.
  ASSERT_TRUE(tue("document.getElementById('setze').value = '';"));
  ASSERT_TRUE(tippe(kAbstand, "-3"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"),
            "steinaufbau: Wert muss größer als 0 sein: magnet.abstand_mm (am Tisch eingestellt) = -3");
  EXPECT_EQ(wert("return document.getElementById('rechnung-status').classList.contains('fehler');"), true);
  EXPECT_EQ(text("#ergebnis"), "");
}

// A magnet whose face lies inside the stone is the translator's to refuse; its text, naming the values, stands in
// the status and beside the distance's field, and nothing is computed.
TEST_F(WerkbankEingabe, AMagnetInsideTheStoneIsRefusedBesideTheDistance) {
  const auto beiDerEntfernung = [&] {
    return wert(std::string("const f = document.querySelector('") + kAbstand + "'); const m = f.nextElementSibling;"
                "return [f.getAttribute('aria-invalid'), m && m.classList.contains('feld-fehler') ? m.textContent : '',"
                "document.querySelectorAll('.feld-fehler').length];");
  };
  ASSERT_TRUE(tippe(kAbstand, "0,05"));
  const std::string drinnen =
      "steinaufbau: Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 0.05, "
      "stein.dicke_mm = 0.5 mm";
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), drinnen);
  EXPECT_EQ(text("#ergebnis"), "");
  EXPECT_EQ(beiDerEntfernung(), nlohmann::json({"true", drinnen, 1}));
  ASSERT_FALSE(schnappschuss("werkbank-magnet-im-stein").empty());

  // At 12 mm, an offset of -20 mm along the axis moves the stone behind the face.
  ASSERT_TRUE(tippe(kAbstand, "12"));
  ASSERT_TRUE(tippe("#setze", "magnet.versatz_laengs_mm = -20"));
  const std::string dahinter =
      "steinaufbau: Der Magnet reicht bis in den Stein: magnet.abstand_mm (am Tisch eingestellt) = 12, "
      "magnet.versatz_laengs_mm (von Hand gesetzt) = -20, stein.dicke_mm = 0.5 mm";
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), dahinter);
  EXPECT_EQ(beiDerEntfernung(), nlohmann::json({"true", dahinter, 1}));

  // Once the face is in front of the stone again, the refusal goes and the state is computed.
  ASSERT_TRUE(tue("document.getElementById('setze').value = '';"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), "Zustand: fertig.");
  EXPECT_EQ(anzahl(".feld-fehler"), 0);
}

// "Feld stellen" with the stone moved 0.8 mm towards the magnet along the axis: the search starts where the faces
// stay outside the stone and answers a distance; before, it answered with a refusal of its own first trial,
// "magnet.abstand_mm (am Tisch eingestellt) = 1". Beside the axis the trail says the field there is exact.
TEST_F(WerkbankEingabe, FieldSearchAndFieldBesideTheAxis) {
  ASSERT_TRUE(tippe("#setze", "magnet.versatz_laengs_mm = -0,8"));
  EXPECT_EQ(drueckeUndWarte("knopf-feld"), "Feld stellen: fertig.") << text("#rechnung-status");
  EXPECT_NE(text("#ergebnis").find("Abstand des Magneten: "), std::string::npos) << text("#ergebnis");
  EXPECT_EQ(anzahl(".feld-fehler"), 0);
  ASSERT_FALSE(schnappschuss("werkbank-feld-stellen-versetzt").empty());

  ASSERT_TRUE(tippe("#setze", "magnet.versatz_quer_mm = 10"));
  EXPECT_EQ(drueckeUndWarte("knopf-zustand"), "Zustand: fertig.");
  EXPECT_NE(text("#ergebnis").find("weiter außen exakt aus dem Strombelag des Mantels"), std::string::npos)
      << text("#ergebnis").substr(0, 2000);
  ASSERT_TRUE(tue("document.querySelectorAll('#ergebnis details').forEach(d => { d.open = true; });"));
  ASSERT_FALSE(schnappschuss("werkbank-feld-neben-der-achse").empty());
}

// What the page cannot read never leaves it: the refusal stands beside the field, the status says nothing was
// computed, and no request is sent. Read values go out as numbers.
TEST_F(WerkbankEingabe, UnreadableValuesAreRefusedBesideTheirField) {
  // Every computing request is kept and answered at once, so what the page sends is seen without a computation.
  ASSERT_TRUE(tue(R"(window.gesendet = [];
                     const holen = window.fetch;
                     window.fetch = (weg, optionen) => {
                       if (!optionen || optionen.method !== 'POST') return holen(weg, optionen);
                       window.gesendet.push({ weg, anfrage: JSON.parse(optionen.body) });
                       return Promise.resolve(new Response('{"fehler": "angehalten"}', { status: 400 }));
                     };)"));
  const struct {
    const char* feld;
    const char* eingabe;
    const char* knopf;
    const char* meldung;
  } faelle[] = {
      {kAbstand, "3,0x", "knopf-zustand", "„3,0x“ ist keine Zahl."},
      {kAbstand, "3,0,1", "knopf-spektrum", "„3,0,1“ ist keine Zahl."},
      {"#setze", "magnet.abstand_mm 3", "knopf-zustand", "Zeile 1: „magnet.abstand_mm 3“ hat kein „=“"},
      {"#setze", "magnet.abstand_mm = drei", "knopf-feld", "Zeile 1: „drei“ ist keine Zahl."},
      {"#setze", "= 3", "knopf-zustand", "Zeile 1: Vor dem „=“ fehlt der Name"},
      {"#mw-anteil", "0,2x", "knopf-spektrum", "„0,2x“ ist keine Zahl."},
      {"#punkte", "viele", "knopf-spektrum", "„viele“ ist keine Zahl."},
      {"#ziel-g", " ", "knopf-feld", "Bitte eine Zahl eingeben."},
      // A German thousands point or a decimal point? Refused rather than guessed.
      {"#ziel-g", "4.000", "knopf-feld", "„4.000“ ist nicht eindeutig: Bitte 4,000 oder 4000 schreiben."},
  };
  int nr = 0;
  for (const auto& f : faelle) {
    const std::string s = nlohmann::json(f.feld).dump();
    ASSERT_TRUE(tue("const f = document.querySelector(" + s + "); f.dataset.vorher = f.value; f.value = " +
                    nlohmann::json(f.eingabe).dump() + ";"));
    const std::string status = drueckeUndWarte(f.knopf);
    EXPECT_NE(status.find(": nichts gerechnet. Bitte die markierten Werte berichtigen."), std::string::npos)
        << f.eingabe << ": " << status;
    const nlohmann::json beiDemFeld = wert("const f = document.querySelector(" + s + ");"
                                           "const m = f.nextElementSibling;"
                                           "return [f.getAttribute('aria-invalid'), m && m.classList.contains('feld-fehler')"
                                           " ? m.textContent : '', document.querySelectorAll('.feld-fehler').length];");
    ASSERT_TRUE(beiDemFeld.is_array()) << f.eingabe;
    EXPECT_EQ(beiDemFeld[0], "true") << f.eingabe;
    EXPECT_NE(beiDemFeld[1].get<std::string>().find(f.meldung), std::string::npos) << f.eingabe << ": " << beiDemFeld[1];
    EXPECT_EQ(beiDemFeld[2], 1) << f.eingabe;
    EXPECT_EQ(wert("return window.gesendet.length;"), 0) << f.eingabe;
    if (++nr == 1 || nr == 3) {
      ASSERT_FALSE(schnappschuss("werkbank-eingabe-abgelehnt-" + std::to_string(nr)).empty());
    }
    ASSERT_TRUE(tue("const f = document.querySelector(" + s + "); f.value = f.dataset.vorher;"));
  }

  // Read values travel as numbers: comma, point and German thousands grouping.
  ASSERT_TRUE(tue("document.getElementById('mw-anteil').value = '0,25'; document.getElementById('punkte').value = '21';"
                  "document.getElementById('setze').value = 'laser.leistung_mW = 1.234,5\\n\\n  fokus.fleck_um=12.5 ';"
                  "document.querySelector('" + std::string(kAbstand) + "').value = '7,5';"));
  EXPECT_EQ(drueckeUndWarte("knopf-spektrum"), "angehalten");
  EXPECT_EQ(anzahl(".feld-fehler"), 0);
  const nlohmann::json gesendet = wert("return window.gesendet;");
  ASSERT_EQ(gesendet.size(), 1u) << gesendet;
  const nlohmann::json& a = gesendet[0]["anfrage"];
  EXPECT_EQ(gesendet[0]["weg"], "api/spektrum");
  EXPECT_EQ(a["mw_anteil"], 0.25);
  EXPECT_EQ(a["punkte"], 21);
  EXPECT_EQ(a["setze"], nlohmann::json({{"fokus.fleck_um", 12.5}, {"laser.leistung_mW", 1234.5}}));
  EXPECT_EQ(a["plaetze"]["magnet"]["abstand_mm"], 7.5);
  EXPECT_EQ(a["plaetze"]["magnet"]["teil"], "magnet-ndfeb-10x5");
  ASSERT_TRUE(tue("document.getElementById('ziel-g').value = '4.000,5';"));
  EXPECT_EQ(drueckeUndWarte("knopf-feld"), "angehalten");
  EXPECT_EQ(wert("return window.gesendet[1].anfrage.ziel_G;"), 4000.5);
}

}  // namespace
