/*
 * Drives a Messplatz from the outside: a test builds one on a folder of data files, starts an
 * experiment with a JSON request and compares the run's record, the lines sent to the controller
 * and the logbook. Starting returns while the run still goes on, so the tests poll its record
 * until it says the run has ended, and start the next one after that, since a busy station
 * refuses. The evaluation is replaced by a callback with fixed findings, which makes it visible
 * what later runs take over from earlier ones. Races, cancelling, deadlines and forgetting are
 * checked with slowed commands and with hooks that act while a line is being sent.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "labor/zuzazid_testhilfe.h"
#include "labor/messplatz.h"
#include "labor/zuzazid_fehler.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Records what the station evaluated and answers with a made-up result.
struct Auswerter {
  // Guards aufrufe, which the callback fills while a run is going on.
  std::mutex schutz;
  std::vector<std::pair<std::string, std::size_t>> aufrufe;
  // Goes into each result as "tiefe", so a logbook entry shows which evaluation it came from: the
  // first gives 1, the 61st gives 61.
  std::atomic<int> zaehler{0};
  bool gefunden = true;

  // The callback holds this, so the Auswerter has to outlive the station; the tests declare it
  // first, which destroys it last. A tempo of 0 is the default so that runs pass quickly; tests
  // that must catch a run under way pass 1.
  Messplatz::Aufbau aufbau(const std::filesystem::path& wurzel, double tempo = 0) {
    Messplatz::Aufbau a;
    a.wurzel = wurzel;
    a.tempo = tempo;
    a.saat = 11;
    a.auswertung = [this](const std::string& versuch, const std::vector<json>& punkte, const json&) {
      std::lock_guard<std::mutex> halte(schutz);
      aufrufe.emplace_back(versuch, punkte.size());
      const int nr = ++zaehler;
      json e = {{"gefunden", gefunden}, {"punkte", punkte.size()}, {"satz", "gemacht"}, {"tiefe", nr}};
      // Differs on purpose from the 5.086 of the supplied data, so a later run shows whether it
      // took the found line or the calculated one. The 101.0 and 2.47 below differ in the same way
      // from 100.0 and 2.5.
      if (versuch == "kernlinie") e["kernlinie_MHz"] = 5.0866;
      if (versuch == "kernrabi") {
        e["rfhalb_us"] = 101.0;
        e["rabi_kHz"] = 2.47;
      }
      return e;
    };
    return a;
  }
};

// Records every line sent to the controller.
struct Mitschrift {
  std::mutex schutz;
  std::vector<std::string> zeilen;
  // Optional hook for a test to act in the middle of a run: it may block, or call the station,
  // while the line is being sent. Set it before the run starts.
  std::function<void(const std::string&)> auch;

  // Attach before starting, or the first lines are missed. The callback holds this, so the
  // Mitschrift must stay alive while a run can still send.
  void an(Messplatz& platz) {
    platz.setzeMitschrift([this](const std::string& zeile) {
      {
        std::lock_guard<std::mutex> halte(schutz);
        zeilen.push_back(zeile);
      }
      // Called after the lock is released: a hook that blocks would otherwise also block alle() in
      // the test's thread.
      if (auch) auch(zeile);
    });
  }
  // Returns a copy taken under the lock, so the caller can search it while more lines arrive.
  std::vector<std::string> alle() {
    std::lock_guard<std::mutex> halte(schutz);
    return zeilen;
  }
};

// Polls the record until "laeuft" is false and returns that copy. After 120 seconds it notes a
// failure and returns an empty object; ADD_FAILURE is used because FAIL() would need a function
// that returns void.
json fertig(Messplatz& platz) {
  const auto ende = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < ende) {
    const std::optional<json> l = platz.lauf();
    // There is no record before the first accepted start, hence the check for an empty optional.
    if (l && (*l)["laeuft"] == false) return *l;
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "the run did not end";
  return json::object();
}

// The threads of this process.
std::size_t faeden() {
  // Linux lists one directory per thread of the process here, so counting the entries counts the
  // threads, including the calling one.
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Waits until the process has no more threads than `vorher`.
bool nichtMehrFaeden(std::size_t vorher) {
  // Polls because a run's record can say it has ended shortly before its threads are gone. Returns
  // false after 60 seconds, leaving it to the caller to report both counts.
  const auto ende = std::chrono::steady_clock::now() + 60s;
  while (faeden() > vorher) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Turns a start into a comparable text: the message of the refusal, or "(gestartet)". An accepted
// run is waited for, because the next start would otherwise be refused as busy rather than for its
// own reason.
std::string refusal(Messplatz& platz, const json& anfrage) {
  try {
    platz.starte(anfrage);
  } catch (const ZuzazidFehler& f) {
    return f.text;
  }
  fertig(platz);
  return "(gestartet)";
}

TEST(MessplatzStart, RefusalsInTheirOrder) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  const std::string bereich = "Wert außerhalb des Bereichs: ";
  const std::string verstaerker = "Mit Verstärker nur Stufe 1 oder 2 (Quelle auf -1 oder +2 dBm).";
  // The cases pin the order as well as the limits: the last three have several faults and expect
  // the centre to be reported before the level, and the level before the experiment. "rabi" alone
  // fails because the level defaults to 3. A level of -0.5 is refused although cutting it to an
  // integer would give the permitted 0, so the range is checked before the cut.
  const struct {
    const char* anfrage;
    std::string text;
  } faelle[] = {
      {R"({"mitte_MHz": 34.9})", bereich + "mitte_MHz"},
      {R"({"mitte_MHz": "1555"})", bereich + "mitte_MHz"},
      {R"({"mitte_MHz": null})", bereich + "mitte_MHz"},
      {R"({"mitte_MHz": true})", bereich + "mitte_MHz"},
      {R"({"spanne_MHz": 0.1})", bereich + "spanne_MHz"},
      {R"({"spanne_MHz": 40.5})", bereich + "spanne_MHz"},
      {R"({"punkte": 402})", bereich + "punkte"},
      {R"({"punkte": 10.9})", bereich + "punkte"},
      {R"({"punkte": "50"})", bereich + "punkte"},
      {R"({"paare": 0})", bereich + "paare"},
      {R"({"paare": 1001})", bereich + "paare"},
      {R"({"stufe": 4})", bereich + "stufe"},
      {R"({"stufe": -0.5})", bereich + "stufe"},
      {R"({"versuch": "RABI"})", "Unbekannter Versuch."},
      {R"({"versuch": "rabi"})", verstaerker},
      {R"({"versuch": "echo", "stufe": 0})", verstaerker},
      {R"({"versuch": "bell", "stufe": 2, "punkte": 300})", bereich + "punkte"},
      {R"({"versuch": "bell", "stufe": 2, "verstimmung_kHz": 0.1})", bereich + "verstimmung_kHz"},
      {R"({"versuch": "bell", "stufe": 2, "bis_us": 5001})", bereich + "bis_us"},
      {R"({"versuch": "rabi", "stufe": 1, "bis_us": 0.1})", bereich + "bis_us"},
      {R"({"versuch": "ramsey", "stufe": 1, "verstimmung_MHz": 3.5})", bereich + "verstimmung_MHz"},
      {R"({"versuch": "kernlinie", "stufe": 2, "staerke_kHz": 3})", "Stärke der Radiowelle: 2,5 oder 5 kHz."},
      {R"({"versuch": "kernlinie", "stufe": 2, "spanne_kHz": 50})", bereich + "spanne_kHz"},
      {R"({"versuch": "kernrabi", "stufe": 2, "punkte": 20})", bereich + "punkte"},
      {R"({"mitte_MHz": 1, "stufe": 9, "versuch": "x"})", bereich + "mitte_MHz"},
      {R"({"stufe": 9, "versuch": "x"})", bereich + "stufe"},
      {R"({"versuch": "x", "stufe": 1})", "Unbekannter Versuch."},
  };
  for (const auto& f : faelle) EXPECT_EQ(refusal(*platz, json::parse(f.anfrage)), f.text) << f.anfrage;
  EXPECT_FALSE(platz->lauf());  // no refusal made a record

  // An empty folder: these three experiments are refused at the start when their file is missing,
  // before any run exists.
  ZuzazidWurzel leer;
  auto ohne = Messplatz::erzeuge(a.aufbau(leer.pfad()));
  EXPECT_EQ(refusal(*ohne, {{"versuch", "bell"}, {"stufe", 2}}), "Die Rechnung für Bell fehlt (rechnung-bell.json).");
  EXPECT_EQ(refusal(*ohne, {{"versuch", "kernlinie"}, {"stufe", 1}}),
            "Die Rechnung für die Suche fehlt (rechnung-kernlinie.json).");
  EXPECT_EQ(refusal(*ohne, {{"versuch", "kernrabi"}, {"stufe", 2}}),
            "Die Rechnung für die Eichung fehlt (rechnung-kernrabi.json).");
  // The pulse series start without their file; the controller refuses them during the run.
  leer.schreibe("rechnung.json", json{{"linien_MHz", {1554.996}}});
  auto ohneQubit = Messplatz::erzeuge(a.aufbau(leer.pfad()));
  EXPECT_EQ(refusal(*ohneQubit, {{"versuch", "rabi"}, {"stufe", 2}}), "(gestartet)");
  // A refusal by the controller comes after the start was accepted, so it appears in the record's
  // "fehler" and is not thrown.
  EXPECT_EQ((*ohneQubit->lauf())["fehler"], "Für Pulse fehlt die Rechnung (rechnung-qubit.json)");
}

TEST(MessplatzStart, SettingsCompletedAndForced) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  const json antwort = platz->starte(json::object());
  json lauf = fertig(*platz);
  EXPECT_EQ(antwort["id"], lauf["id"]);
  // The full set of defaults. 121 points over 6 MHz make 120 steps of 0.05 MHz.
  EXPECT_EQ(lauf["einst"], json::parse(R"({"mitte_MHz":1555.02,"spanne_MHz":6.0,"punkte":121,"paare":10,"stufe":3,
      "zweite":false,"magnet":true,"fein":false,"versuch":"resonanz"})"));
  // Checked separately because the JSON comparison above treats 121 and 121.0 as equal.
  EXPECT_TRUE(lauf["einst"]["punkte"].is_number_integer());
  EXPECT_EQ(lauf["trockenlauf"], true);
  const std::string id = lauf["id"], zeit = lauf["zeit"];
  // Eight digits of date, a hyphen and six digits of time: 8 + 1 + 6 = 15.
  ASSERT_EQ(id.size(), 15u);
  EXPECT_EQ(id[8], '-');
  ASSERT_EQ(zeit.size(), 19u);  // dd.MM.yyyy HH:mm:ss of the same reading
  // Puts year, month and day, at offsets 6, 3 and 0, into the order of the id. Both must come from
  // one clock reading, or they could differ by a second.
  EXPECT_EQ(zeit.substr(6, 4) + zeit.substr(3, 2) + zeit.substr(0, 2), id.substr(0, 8));
  EXPECT_EQ(zeit.substr(11, 2) + zeit.substr(14, 2) + zeit.substr(17, 2), id.substr(9, 6));

  // Each case lists just the settings it is about. Fractions are cut, so 11.5 points become 11 and
  // 1.9 pairs become 1. Values of the wrong type fall back to the default for "versuch", "zweite"
  // and "staerke_kHz", whereas a text for "mitte_MHz" is refused. Bell forces the second diode off
  // and the magnet on, whatever was asked.
  const struct {
    const char* anfrage;
    const char* erwartet;
  } faelle[] = {
      {R"({"punkte": 11.5, "paare": 1.9})", R"({"punkte": 11, "paare": 1})"},
      {R"({"punkte": 401, "paare": 1, "spanne_MHz": 40})", R"({"punkte": 401})"},
      {R"({"versuch": 7, "punkte": 11, "zweite": "ja", "fein": true})",
       R"({"versuch": "resonanz", "zweite": false, "fein": true})"},
      {R"({"versuch": "bell", "stufe": 2, "zweite": true, "magnet": false, "punkte": 11})",
       R"({"zweite": false, "magnet": true, "punkte": 11, "paare": 100, "bis_us": 3000.0, "verstimmung_kHz": 0.5,
           "mitte_MHz": 1555.02, "kernlinie_quelle": "gerechnet", "rfhalb_quelle": "gerechnet",
           "kernlinie_MHz": 5.086, "rfhalb_us": 100.0})"},
      {R"({"versuch": "kernlinie", "stufe": 2, "staerke_kHz": "5", "punkte": 11, "paare": 1})",
       R"({"staerke_kHz": 2.5, "spanne_kHz": 20.0, "rfhalb_us": 100.0, "rfhalb_quelle": "gerechnet"})"},
      {R"({"versuch": "kernrabi", "stufe": 1})", R"({"punkte": 101, "paare": 30, "bis_us": 1000.0})"},
      {R"({"versuch": "ramsey", "stufe": 1, "verstimmung_MHz": 2, "punkte": 11})",
       R"({"verstimmung_MHz": 2.0, "bis_us": 4.0, "paare": 100, "punkte": 11})"},
  };
  for (const auto& f : faelle) {
    platz->starte(json::parse(f.anfrage));
    lauf = fertig(*platz);
    const json erwartet = json::parse(f.erwartet);
    // Walks the expected keys, so settings not named in a case go unchecked.
    for (const auto& [k, v] : erwartet.items()) EXPECT_EQ(lauf["einst"][k], v) << f.anfrage << " " << k;
  }
}

TEST(MessplatzLauf, DefaultScanSendsItsLinesAndIsFiled) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  Mitschrift m;
  m.an(*platz);
  platz->starte(json::object());
  const json lauf = fertig(*platz);
  std::vector<std::string> erwartet = {"GEDACHT MAGNET 1", "STUFE 3"};
  // The scan starts half a span below the centre, 1555.02 - 3 = 1552.02, and includes both ends: i
  // = 120 gives 1558.02. Each frequency is followed by one measurement with the 10 pairs of the
  // settings.
  for (int i = 0; i < 121; ++i) {
    char zeile[32];
    std::snprintf(zeile, sizeof zeile, "FREQ %.4f", 1552.02 + 0.05 * i);
    erwartet.push_back(zeile);
    erwartet.push_back("PAAR 10 100");
  }
  erwartet.push_back("MW 0");
  EXPECT_EQ(m.alle(), erwartet);
  ASSERT_EQ(lauf["punkte"].size(), 121u);
  EXPECT_EQ(lauf["punkte"][120]["f"], 1558.02);
  for (const char* k : {"v", "s", "ein", "aus"}) EXPECT_TRUE(lauf["punkte"][7][k].is_number()) << k;
  EXPECT_EQ(lauf["abgebrochen"], false);
  EXPECT_TRUE(lauf["fehler"].is_null());
  EXPECT_EQ(lauf["erste"], true);
  const std::vector<json> buch = platz->logbuch();
  ASSERT_EQ(buch.size(), 1u);
  EXPECT_EQ(buch[0]["erste"], true);
  EXPECT_EQ(buch[0]["dBm"], 5);
  EXPECT_EQ(buch[0]["punkte"], 121);
  EXPECT_EQ(a.aufrufe.back(), (std::pair<std::string, std::size_t>{"resonanz", 121}));

  // A second found scan is not the first; a fine scan never is.
  platz->starte({{"punkte", 11}});
  // The run's record leaves the key out altogether, while the logbook entry carries it as false.
  EXPECT_FALSE(fertig(*platz).contains("erste"));
  EXPECT_EQ(platz->logbuch()[0]["erste"], false);
}

TEST(MessplatzLauf, WithTheSecondDiodeThePointsTakeItsReadings) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  Mitschrift m;
  std::vector<json> antworten;
  platz->starte({{"punkte", 11}, {"zweite", true}, {"magnet", false}, {"stufe", 1}});
  const json lauf = fertig(*platz);
  const std::vector<json> log = platz->protokoll();
  // The last PAAR reply of the log belongs to the last point.
  std::string letzte;
  // Runs through the whole log and overwrites on each match, so the last one remains.
  for (const json& e : log) {
    if (e["hin"].get<std::string>().rfind("PAAR", 0) == 0) letzte = e["her"];
  }
  const json werte = Messplatz::deuteAntwort(letzte);
  // With "zweite" set, the point's v and s are the reply's vr and sr.
  EXPECT_EQ(lauf["punkte"][10]["v"], werte["vr"]);
  EXPECT_EQ(lauf["punkte"][10]["s"], werte["sr"]);
  EXPECT_EQ(log.front()["hin"], "GEDACHT MAGNET 0");
  EXPECT_EQ(log[1]["hin"], "STUFE 1");
}

// The hook cancels from inside the sending of the fifth PAAR. The point under way is still
// completed and kept, so there are five points, the end step is sent, and the evaluation runs on
// what was measured.
TEST(MessplatzLauf, CancelAfterFivePoints) {
  Auswerter a;
  a.gefunden = true;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  Mitschrift m;
  int paare = 0;
  m.auch = [&](const std::string& zeile) {
    if (zeile.rfind("PAAR", 0) == 0 && ++paare == 5) platz->antwort("POST", "/api/abbrechen", std::nullopt);
  };
  m.an(*platz);
  platz->starte(json::object());
  const json lauf = fertig(*platz);
  EXPECT_EQ(lauf["punkte"].size(), 5u);
  EXPECT_EQ(m.alle().back(), "MW 0");
  EXPECT_EQ(lauf["abgebrochen"], true);
  EXPECT_EQ(lauf["ergebnis"]["punkte"], 5);
  EXPECT_TRUE(lauf["fehler"].is_null());
  EXPECT_TRUE(platz->logbuch().empty());  // 5 points are too few to file
}

// The start checks the centre and the span separately, so 4398 with a span of 6 is accepted
// although its upper end is 4401. From 4395 in steps of 0.05, the 101st point is exactly 4400 and
// passes; the next, 4400.05, is refused. The measured points stay in the record, but a failed run
// is neither evaluated nor filed.
TEST(MessplatzLauf, AScanBeyondTheSourceFailsAtTheFirstRefusedFrequency) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  Mitschrift m;
  m.an(*platz);
  platz->starte({{"mitte_MHz", 4398}, {"spanne_MHz", 6}});
  const json lauf = fertig(*platz);
  EXPECT_EQ(lauf["fehler"], "Frequenz außerhalb von 35 bis 4400 MHz");
  EXPECT_EQ(lauf["punkte"].size(), 101u);
  EXPECT_TRUE(lauf["ergebnis"].is_null());
  EXPECT_EQ(m.alle().back(), "FREQ 4400.0500");  // no "MW 0" after a failure
  EXPECT_TRUE(a.aufrufe.empty());
  EXPECT_TRUE(platz->logbuch().empty());
}

// The files exist but lack a key. Unlike a missing file, this does not stop the start; it ends the
// run with an error naming the key and the file.
TEST(MessplatzLauf, MissingDataKeysEndTheRunWithTheirName) {
  Auswerter a;
  ZuzazidWurzel wurzel;
  wurzel.schreibe("rechnung.json", json{{"strom_nA", 20}});
  wurzel.schreibe("rechnung-bell.json", json{{"elektronlinie_mI0_MHz", 1552.836}, {"rf_halbpuls_us", 100}});
  wurzel.schreibe("rechnung-kernrabi.json", json{{"elektronlinie_mI0_MHz", 1552.836}});
  auto platz = Messplatz::erzeuge(a.aufbau(wurzel.pfad()));
  Mitschrift m;
  m.an(*platz);
  platz->starte({{"versuch", "rabi"}, {"stufe", 2}});
  EXPECT_EQ(fertig(*platz)["fehler"], "In der Rechnung fehlt linien_MHz (rechnung.json).");
  platz->starte({{"versuch", "bell"}, {"stufe", 2}});
  EXPECT_EQ(fertig(*platz)["fehler"], "In der Rechnung fehlt kernlinie_MHz (rechnung-bell.json).");
  EXPECT_EQ(m.alle().back(), "RF 0");  // the radio wave goes off after a failure too
  platz->starte({{"versuch", "kernrabi"}, {"stufe", 2}});
  EXPECT_EQ(fertig(*platz)["fehler"], "In der Rechnung fehlt kernlinie_MHz (rechnung-kernrabi.json).");
}

TEST(MessplatzLauf, TheControllerRefusesTheRadioWaveBesideTheStonesLine) {
  ZuzazidWurzel leer;
  Messplatz::Aufbau aufbau;
  aufbau.wurzel = gelieferteZuzazidwurzel();
  aufbau.tempo = 0;
  auto platz = Messplatz::erzeuge(aufbau);
  platz->starte({{"versuch", "kernrabi"}, {"stufe", 2}, {"punkte", 21}});
  const json lauf = fertig(*platz);
  // The controller refuses the radio wave 0.6 kHz beside the stone's line: first search the line.
  EXPECT_EQ(lauf["fehler"],
            "Die Radiowelle steht -0,6 kHz neben der Kernlinie des gedachten Steins. Erst die Kernlinie suchen");
}

// A chain in which each run feeds the next, so the order matters: the search finds the line, the
// calibration needs it and measures the pulse, and Bell and a second search use both.
TEST(MessplatzLauf, LaterRunsTakeTheFoundLineAndTheMeasuredPulse) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  Mitschrift m;
  m.an(*platz);
  platz->starte({{"versuch", "kernlinie"}, {"stufe", 2}, {"staerke_kHz", 5}, {"punkte", 11}, {"paare", 1}});
  fertig(*platz);
  // Copied now, because the transcript goes on collecting the lines of the later runs.
  const std::vector<std::string> zeilen = m.alle();
  // The half pulse shrinks as the strength grows: 100 us at 2.5 kHz become 50 us at 5 kHz, sent as
  // 50000.
  EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), "RFHALB 50000"), zeilen.end());
  EXPECT_EQ(zeilen.back(), "RF 0");
  ASSERT_TRUE(platz->gefundeneKernlinie());
  EXPECT_EQ((*platz->gefundeneKernlinie())["MHz"], 5.0866);

  platz->starte({{"versuch", "kernrabi"}, {"stufe", 2}, {"punkte", 21}, {"paare", 1}});
  const json eichung = fertig(*platz);
  EXPECT_EQ(eichung["einst"]["kernlinie_MHz"], 5.0866);
  EXPECT_EQ(eichung["einst"]["kernlinie_quelle"], "gemessen");
  EXPECT_TRUE(eichung["fehler"].is_null()) << eichung["fehler"];
  ASSERT_TRUE(platz->gemesseneRfhalb());

  platz->starte({{"versuch", "bell"}, {"stufe", 2}, {"punkte", 11}, {"paare", 1}, {"bis_us", 200}});
  const json bell = fertig(*platz);
  EXPECT_EQ(bell["einst"]["kernlinie_quelle"], "gemessen");
  EXPECT_EQ(bell["einst"]["rfhalb_quelle"], "gemessen");
  EXPECT_EQ(bell["einst"]["rfhalb_us"], 101.0);
  platz->starte({{"versuch", "kernlinie"}, {"stufe", 2}, {"punkte", 11}, {"paare", 1}});
  const json suche = fertig(*platz);
  // No strength was asked for, so the measured 2.47 replaces the default of 2.5.
  EXPECT_EQ(suche["einst"]["staerke_kHz"], 2.47);
  EXPECT_EQ(suche["einst"]["rfhalb_quelle"], "gemessen");
}

// One run more than the logbook holds. The evaluations are numbered 1 to 61, so the newest entry
// has 61, number 1 has dropped out and the oldest left is 2.
TEST(MessplatzLauf, TheLogbookKeepsSixtyNewestFirst) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  for (int i = 0; i < 61; ++i) {
    platz->starte({{"punkte", 11}, {"paare", 1}, {"fein", true}});
    fertig(*platz);
  }
  const std::vector<json> buch = platz->logbuch();
  ASSERT_EQ(buch.size(), 60u);
  EXPECT_EQ(buch.front()["tiefe"], 61);
  EXPECT_EQ(buch.back()["tiefe"], 2);
  EXPECT_EQ(buch.front()["erste"], false);  // fine scans never carry the mark
}

// Needs tempo 1: at 0 the first run could be over before the second start arrives, and both would
// be accepted.
TEST(MessplatzLauf, TwoStartsRacingStartOneRun) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel(), 1));
  std::atomic<int> gestartet{0}, abgelehnt{0};
  std::promise<void> los;
  // Holds both threads until los is set, so that their starts come as close together as possible.
  std::shared_future<void> signal = los.get_future().share();
  // Hides the function faeden() inside this test.
  std::vector<std::thread> faeden;
  for (int i = 0; i < 2; ++i) {
    faeden.emplace_back([&] {
      signal.wait();
      try {
        platz->starte(json::object());
        ++gestartet;
      } catch (const ZuzazidFehler& f) {
        EXPECT_EQ(f.text, "Gerade läuft schon eine Messung. Danach ist der Messplatz wieder frei.");
        ++abgelehnt;
      }
    });
  }
  los.set_value();
  // Both threads must be done before the counters are compared, and they use locals of this test
  // by reference.
  for (auto& f : faeden) f.join();
  EXPECT_EQ(gestartet, 1);
  EXPECT_EQ(abgelehnt, 1);
  platz->antwort("POST", "/api/abbrechen", std::nullopt);
  EXPECT_EQ(fertig(*platz)["abgebrochen"], true);
}

TEST(MessplatzLauf, StatusDuringARunAsksNothing) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel(), 1));
  Mitschrift m;
  m.an(*platz);
  platz->starte({{"paare", 1}});
  const auto ende = std::chrono::steady_clock::now() + 60s;
  // Before there is a record, the empty object yields a null "punkte" of size 0, so the loop goes
  // on waiting.
  while (platz->lauf().value_or(json::object())["punkte"].size() < 3 && std::chrono::steady_clock::now() < ende) {
    std::this_thread::sleep_for(5ms);
  }
  const json status = platz->zustand();
  EXPECT_EQ(status["laeuft"], true);
  bool gefunden = false;
  // Fetched after the status on purpose: points are added meanwhile, so the one the status took
  // its reading from is in this later copy.
  const json jetzt = *platz->lauf();
  for (const json& p : jetzt["punkte"]) gefunden = gefunden || p["aus"] == status["wandler_V"];
  EXPECT_TRUE(gefunden) << status.dump() << jetzt["punkte"].dump();
  platz->antwort("POST", "/api/abbrechen", std::nullopt);
  fertig(*platz);
  // Checked after the run has ended and before the idle status below, which does send this line.
  for (const std::string& z : m.alle()) EXPECT_NE(z, "MISS 50");
  // Idle, the status asks the controller.
  const json ruhig = platz->zustand();
  EXPECT_EQ(m.alle().back(), "MISS 50");
  EXPECT_TRUE(ruhig["wandler_V"].is_number());
  EXPECT_TRUE(ruhig["zweite_V"].is_number());
  EXPECT_EQ(ruhig["laeuft"], false);
}

TEST(MessplatzLauf, AShortWatchdogCancelsALongRun) {
  Auswerter a;
  Messplatz::Aufbau aufbau = a.aufbau(gelieferteZuzazidwurzel(), 1);
  // About 6.4 s for 401 points is some 16 ms each, so two seconds allow roughly 125. The bounds
  // below are wide to allow for slow machines.
  aufbau.hoechstens = 2s;
  auto platz = Messplatz::erzeuge(aufbau);
  platz->starte({{"punkte", 401}, {"paare", 1}});  // about 6.4 s at tempo 1
  const json lauf = fertig(*platz);
  EXPECT_EQ(lauf["abgebrochen"], true);
  EXPECT_GT(lauf["punkte"].size(), 8u);
  EXPECT_LT(lauf["punkte"].size(), 401u);
  // Cancelled runs are filed too if they got far enough; the one stopped after five points was
  // not.
  ASSERT_EQ(platz->logbuch().size(), 1u);
  EXPECT_EQ(platz->logbuch()[0]["abgebrochen"], true);
}

// The times must interlock: the first run's deadline is 2 s after t0, the second run starts 1 s
// after t0 at the earliest, so its own deadline is not before 3 s. Holding it until 2.5 s keeps it
// going past the first deadline and short of its own.
TEST(MessplatzLauf, TheWatchdogOfAFinishedRunLeavesTheNextAlone) {
  Auswerter a;
  Messplatz::Aufbau aufbau = a.aufbau(gelieferteZuzazidwurzel(), 0);
  aufbau.hoechstens = 2s;
  auto platz = Messplatz::erzeuge(aufbau);
  const auto t0 = std::chrono::steady_clock::now();
  platz->starte({{"punkte", 11}});
  const std::string erste = fertig(*platz)["id"];
  // The next run gets another id (another second) and is still going when the first run's watchdog fires.
  const std::time_t sekunde = std::time(nullptr);
  while (std::chrono::steady_clock::now() < t0 + 1s || std::time(nullptr) == sekunde) std::this_thread::sleep_for(10ms);
  std::promise<void> frei;
  std::shared_future<void> warte = frei.get_future().share();
  Mitschrift m;
  // Blocks the second run at its first line. Once frei is set, waiting returns at once, so the
  // later lines pass freely.
  m.auch = [warte](const std::string&) { warte.wait(); };
  m.an(*platz);
  platz->starte({{"punkte", 11}});
  std::this_thread::sleep_until(t0 + 2500ms);
  frei.set_value();
  const json zweite = fertig(*platz);
  EXPECT_NE(zweite["id"], erste);
  EXPECT_EQ(zweite["abgebrochen"], false);
  EXPECT_EQ(zweite["punkte"].size(), 11u);
}

// A run's threads, the run's own and its watchdog, end with the run: none waits out the watchdog's deadline.
TEST(MessplatzLauf, ARunLeavesNoThreadBehind) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  // Counted after the station is built, so threads it may keep for itself belong to the baseline.
  const std::size_t vorher = faeden();
  platz->starte({{"punkte", 11}, {"paare", 1}});
  fertig(*platz);
  EXPECT_TRUE(nichtMehrFaeden(vorher)) << "threads before the run: " << vorher << ", now: " << faeden();
}

// Forgetting drops a run in the middle of a command that would take hours: the command ends at once, the
// run sends its end step (the microwave goes off), and its threads end before the call returns. Then the run
// record, the logbook, the last readings and the exchange log are empty, and the station measures again.
TEST(MessplatzLauf, ForgettingDropsARunUnderWayAndWhatThePageShows) {
  Auswerter a;
  auto platz = Messplatz::erzeuge(a.aufbau(gelieferteZuzazidwurzel()));
  platz->starte({{"punkte", 11}, {"paare", 1}});
  ASSERT_EQ(fertig(*platz)["laeuft"], false);
  // The first run fills the record, the logbook and the readings; without it, finding them empty
  // later would prove nothing.
  ASSERT_EQ(platz->logbuch().size(), 1u);
  ASSERT_TRUE(platz->zustand().contains("wandler_V"));

  // Each command now waits a thousandfold: the first frequency two seconds, the first point hours.
  platz->frage("GEDACHT TEMPO 1000");
  Mitschrift m;
  std::promise<void> frequenz;
  std::atomic<bool> gesehen{false};
  m.auch = [&](const std::string& zeile) {
    // The exchange lets the first frequency alone set the promise; setting it a second time would
    // throw.
    if (zeile.rfind("FREQ ", 0) == 0 && !gesehen.exchange(true)) frequenz.set_value();
  };
  m.an(*platz);
  const std::size_t vorher = faeden();
  platz->starte({{"punkte", 401}, {"paare", 1000}});
  // Waits until the run is really inside its commands, so that forgetting meets it at work and not
  // before its first frequency.
  ASSERT_EQ(frequenz.get_future().wait_for(120s), std::future_status::ready) << "the run sent no frequency";

  platz->vergessen();
  const std::vector<std::string> gesendet = m.alle();
  ASSERT_FALSE(gesendet.empty());
  EXPECT_EQ(gesendet.back(), "MW 0");
  // Forgetting may arrive before or after the first measurement is sent, so none or one is right;
  // a second would mean the run had gone on.
  EXPECT_LE(std::count_if(gesendet.begin(), gesendet.end(), [](const std::string& z) { return z.rfind("PAAR ", 0) == 0; }), 1);
  EXPECT_FALSE(platz->lauf());
  EXPECT_TRUE(platz->logbuch().empty());
  // A run still waiting would hold the controller for hours. (A joined thread may still be listed for a moment.)
  ASSERT_TRUE(nichtMehrFaeden(vorher)) << "threads before the run: " << vorher << ", now: " << faeden();
  // Has to come before the next command, which is logged again.
  EXPECT_TRUE(platz->protokoll().empty());
  // Takes back the thousandfold waiting, which would otherwise slow down the status query and the
  // run below.
  platz->frage("GEDACHT TEMPO 0");
  const json zustand = platz->zustand();  // asks the controller anew
  EXPECT_EQ(zustand["laeuft"], false) << zustand;
  EXPECT_TRUE(zustand.contains("wandler_V")) << zustand;
  // The two exchanges since forgetting: the tempo command and the status query.
  EXPECT_EQ(platz->protokoll().size(), 2u);

  platz->starte({{"punkte", 11}, {"paare", 1}});
  const json lauf = fertig(*platz);
  EXPECT_EQ(lauf["punkte"].size(), 11u);
  EXPECT_EQ(lauf["abgebrochen"], false);
  // One entry, not two: the run filed before forgetting has not come back.
  EXPECT_EQ(platz->logbuch().size(), 1u);
}

}  // namespace
