// The station's experiments end to end through its routes at tempo 0, on the shipped data: the default
// resonance scan on the qubit line; the nuclear line search, the radio-wave calibration on it and the Bell run that takes both; the three pulse series;
// and the controller's refusals before the line is known. Each test has a station of its own at tempo 0.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "labor/zuzazid_testhilfe.h"
#include "labor/messplatz.h"

namespace {

using nlohmann::json;

std::shared_ptr<Messplatz> station() {
  Messplatz::Aufbau aufbau;
  aufbau.wurzel = gelieferteZuzazidwurzel();
  aufbau.tempo = 0;
  return Messplatz::erzeuge(aufbau);
}

json anfrage(Messplatz& m, const std::string& methode, const std::string& weg, const std::string& koerper = "") {
  const Lieferung l = m.antwort(methode, weg, koerper.empty() ? std::nullopt : std::optional(koerper));
  EXPECT_EQ(l.status, 200) << weg << " " << l.daten;
  return json::parse(l.daten);
}

// Starts a run with `einst` and waits for its end; the finished run record.
json messe(Messplatz& m, const json& einst) {
  const json start = anfrage(m, "POST", "/api/messen", einst.dump());
  EXPECT_TRUE(start.contains("id")) << start.dump();
  const auto bis = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (;;) {
    json lauf = anfrage(m, "GET", "/api/lauf");
    if (lauf["laeuft"] == false || std::chrono::steady_clock::now() > bis) return lauf;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class MessplatzFolge : public ::testing::Test {
 protected:
  std::shared_ptr<Messplatz> m = station();
};

TEST_F(MessplatzFolge, DefaultScanFindsTheQubitLineEveryTime) {
  for (int runde = 0; runde < 20; ++runde) {
    SCOPED_TRACE("round " + std::to_string(runde));
    const json lauf = messe(*m, json::object());
    ASSERT_TRUE(lauf["fehler"].is_null()) << lauf["fehler"];
    const json& e = lauf["ergebnis"];
    ASSERT_EQ(e["gefunden"], true) << e.dump();
    const double f0 = e["f0_MHz"].get<double>();
    EXPECT_NEAR(f0, 1554.996, 0.05) << e.dump();
    EXPECT_EQ(e["urteil"], "im_band") << e["satz"];
    EXPECT_EQ(e["satz"], "Der Einbruch liegt im Band der Rechnung.");
    EXPECT_DOUBLE_EQ(e["feld_G"].get<double>(), (2872.165 - f0) / 2.8025);
    EXPECT_NEAR(e["feld_G"].get<double>(), 470, 0.05 / 2.8025 + 0.1);
    // Only the first filed scan of the station is its first.
    EXPECT_EQ(lauf.contains("erste"), runde == 0) << lauf.dump();
  }
  const json buch = anfrage(*m, "GET", "/api/logbuch")["messungen"];
  ASSERT_EQ(buch.size(), 20u);
  EXPECT_EQ(buch[19]["erste"], true);
  EXPECT_EQ(buch[0]["erste"], false);
}

TEST_F(MessplatzFolge, LineThenPulseThenBell) {
  for (int runde = 0; runde < 20; ++runde) {
    SCOPED_TRACE("round " + std::to_string(runde));
    const json linie = messe(*m, {{"versuch", "kernlinie"}, {"stufe", 2}});
    ASSERT_TRUE(linie["fehler"].is_null()) << linie["fehler"];
    const json& l = linie["ergebnis"];
    ASSERT_EQ(l["gefunden"], true) << l.dump();
    EXPECT_NEAR(l["mitte_kHz"].get<double>(), 0.6, 0.1) << l.dump();
    EXPECT_EQ(l["urteil"], "im_band") << l["satz"];

    const json puls = messe(*m, {{"versuch", "kernrabi"}, {"stufe", 2}});
    ASSERT_TRUE(puls["fehler"].is_null()) << puls["fehler"];
    EXPECT_EQ(puls["einst"]["kernlinie_quelle"], "gemessen");
    const json& p = puls["ergebnis"];
    ASSERT_EQ(p["gefunden"], true) << p.dump();
    EXPECT_NEAR(p["rabi_kHz"].get<double>(), 2.5, 0.1) << p.dump();
    EXPECT_EQ(p["urteil"], "im_band") << p["satz"];

    const json bell = messe(*m, {{"versuch", "bell"}, {"stufe", 2}});
    ASSERT_TRUE(bell["fehler"].is_null()) << bell["fehler"];
    EXPECT_EQ(bell["einst"]["kernlinie_quelle"], "gemessen");
    EXPECT_EQ(bell["einst"]["rfhalb_quelle"], "gemessen");
    const json& b = bell["ergebnis"];
    ASSERT_EQ(b["gefunden"], true) << b.dump();
    EXPECT_EQ(b["urteil"], "im_band") << b["satz"];
  }
  // The status names where the next Bell run takes its line and pulse from.
  const json zustand = anfrage(*m, "GET", "/api/zustand");
  EXPECT_TRUE(zustand["kernlinie"]["MHz"].is_number());
  EXPECT_TRUE(zustand["radiowelle"]["us"].is_number());
}

TEST_F(MessplatzFolge, PulseSeriesOnTheElectronSpin) {
  struct Fall {
    json einst;
    bool urteil;
  };
  const Fall faelle[] = {
      {{{"versuch", "rabi"}, {"stufe", 2}}, true},
      {{{"versuch", "ramsey"}, {"stufe", 2}, {"verstimmung_MHz", 2}}, true},
      {{{"versuch", "echo"}, {"stufe", 2}, {"bis_us", 1500}}, false},
  };
  for (const Fall& fall : faelle) {
    const json lauf = messe(*m, fall.einst);
    ASSERT_TRUE(lauf["fehler"].is_null()) << lauf["fehler"];
    const json& e = lauf["ergebnis"];
    EXPECT_EQ(e["gefunden"], true) << e.dump();
    if (fall.urteil) {
      EXPECT_EQ(e["urteil"], "im_band") << e["satz"];
    }
  }
}

TEST_F(MessplatzFolge, BeforeTheLineIsFoundTheRadioWaveMissesIt) {
  const json bell = messe(*m, {{"versuch", "bell"}, {"stufe", 2}});
  EXPECT_EQ(bell["fehler"], "Die Radiowelle steht -0,1 kHz über der Kernlinie des gedachten Steins. Gerechnet sind 0; "
                            "0,5; 0,75; 1; 1,5 und 2 kHz. Erst die Kernlinie suchen");
  EXPECT_TRUE(bell["ergebnis"].is_null());
  const json puls = messe(*m, {{"versuch", "kernrabi"}, {"stufe", 2}});
  EXPECT_EQ(puls["fehler"], "Die Radiowelle steht -0,6 kHz neben der Kernlinie des gedachten Steins. Erst die "
                            "Kernlinie suchen");
  // A Bell detuning between the computed cases ends cleanly at the first pulse.
  const json zwischen = messe(*m, {{"versuch", "bell"}, {"stufe", 2}, {"verstimmung_kHz", 0.3}});
  EXPECT_NE(zwischen["fehler"].get<std::string>().find("Erst die Kernlinie suchen"), std::string::npos);
  EXPECT_EQ(zwischen["laeuft"], false);
}

}  // namespace
