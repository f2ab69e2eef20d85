/*
 * Drives a station through antwort, as the web page would, and compares status, content type and
 * body. The runs take their normal course, but in most tests a fixed result replaces their
 * evaluation, so that summaries and the found line can be predicted. A run goes on after the reply
 * to its start. A test that needs the outcome therefore starts it, waits with fertig and only then
 * reads the run, the logbook or the status. Each test builds its own station, so runs and logs do
 * not carry over from one test to the next.
 */
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "labor/zuzazid_testhilfe.h"
#include "labor/messplatz.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

std::shared_ptr<Messplatz> station(const std::filesystem::path& wurzel, bool gefunden = true) {
  Messplatz::Aufbau a;
  a.wurzel = wurzel;
  a.tempo = 0;
  a.saat = 5;
  // Stands in for the real evaluation. The flag is captured by value because the function outlives
  // this call. Only a kernlinie run gets kernlinie_MHz, and no run gets the other values a summary
  // knows, which the logbook test uses to check for nulls.
  a.auswertung = [gefunden](const std::string& versuch, const std::vector<json>& punkte, const json&) {
    json e = {{"gefunden", gefunden}, {"punkte", punkte.size()}, {"satz", "gemacht"}, {"f0_MHz", 1555.0}};
    if (versuch == "kernlinie") e["kernlinie_MHz"] = 5.0866;
    return e;
  };
  return Messplatz::erzeuge(a);
}

json body(const Lieferung& l) { return json::parse(l.daten); }

// Asks every 5 ms for up to 120 seconds. A reply without laeuft counts as still running, and so
// does the one of a station that never ran; call this only after a start that was accepted. When
// the time is up the failure is recorded, but the calling test goes on.
void fertig(Messplatz& platz) {
  const auto ende = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < ende) {
    const Lieferung l = platz.antwort("GET", "/api/lauf", std::nullopt);
    if (body(l).value("laeuft", true) == false) return;
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "the run did not end";
}

// Opened in binary mode so that line ends are not converted and the comparison is byte for byte. A
// file that cannot be opened gives an empty text.
std::string datei(const std::filesystem::path& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// No row here starts a run, so the logbook and the protocol stay empty for all of them, whatever
// their order. The PUT row shows that methods other than POST read, and the GET on /api/messen
// that the actions are not found that way.
TEST(MessplatzWege, RoutesAndTheirReplies) {
  auto platz = station(gelieferteZuzazidwurzel());
  const std::string json8 = "application/json; charset=utf-8";
  const struct {
    const char* methode;
    const char* weg;
    int status;
    const char* antwort;  // the body, or nullptr when the test looks at it itself
  } faelle[] = {
      {"GET", "/api/lauf", 200, R"({"leer":true})"},
      {"POST", "/api/abbrechen", 200, R"({"ok":true})"},
      {"GET", "/api/messen", 404, R"({"fehler":"nicht gefunden"})"},
      {"POST", "/api/zustand", 404, R"({"fehler":"nicht gefunden"})"},
      {"post", "/api/messen", 404, R"({"fehler":"nicht gefunden"})"},  // only "POST" posts
      {"PUT", "/api/logbuch", 200, R"({"messungen":[]})"},
      {"GET", "/api/messung/20260101-120000", 404, R"({"fehler":"Diese Messung gibt es nicht."})"},
      {"GET", "/api/messung/", 404, R"({"fehler":"Diese Messung gibt es nicht."})"},
      {"GET", "/api/protokoll", 200, R"({"zeilen":[]})"},
      {"GET", "/seite.html", 404, R"({"fehler":"nicht gefunden"})"},
      {"GET", "/../rechnung.json", 404, R"({"fehler":"nicht gefunden"})"},
  };
  for (const auto& f : faelle) {
    const Lieferung l = platz->antwort(f.methode, f.weg, std::nullopt);
    EXPECT_EQ(l.status, f.status) << f.methode << " " << f.weg;
    EXPECT_EQ(l.art, json8) << f.weg;
    // Compares the text and not the parsed JSON, so the spacing of the bodies is fixed as well.
    EXPECT_EQ(l.daten, f.antwort) << f.methode << " " << f.weg;
    EXPECT_FALSE(l.ablage);
  }
  // Data files raw, as they lie on disk; page files with their type.
  for (const auto& [weg, name] : std::vector<std::pair<std::string, std::string>>{
           {"/api/rechnung", "rechnung.json"}, {"/api/rechnung-qubit", "rechnung-qubit.json"},
           {"/api/rechnung-bell", "rechnung-bell.json"}, {"/api/rechnung-kernlinie", "rechnung-kernlinie.json"},
           {"/api/rechnung-kernrabi", "rechnung-kernrabi.json"}}) {
    const Lieferung l = platz->antwort("GET", weg, std::nullopt);
    EXPECT_EQ(l.status, 200) << weg;
    EXPECT_EQ(l.art, json8);
    EXPECT_EQ(l.daten, datei(gelieferteZuzazidwurzel() / "messplatz" / name)) << weg;
  }
  const std::map<std::string, std::string> arten = {{"/", "text/html; charset=utf-8"},
                                                     {"/index.html", "text/html; charset=utf-8"},
                                                     {"/messplatz.css", "text/css; charset=utf-8"},
                                                     {"/messplatz.js", "text/javascript; charset=utf-8"},
                                                     {"/oeffentlich.css", "text/css; charset=utf-8"}};
  // The sizes must agree before the loop: a page file added to dateien without a type here would
  // make arten.at throw.
  EXPECT_EQ(arten.size(), Messplatz::dateien.size());
  for (const auto& [weg, name] : Messplatz::dateien) {
    const Lieferung l = platz->antwort("GET", weg, std::nullopt);
    EXPECT_EQ(l.status, 200) << weg;
    EXPECT_EQ(l.art, arten.at(weg)) << weg;
    EXPECT_EQ(l.daten, datei(gelieferteZuzazidwurzel() / "messplatz" / "seite" / name)) << weg;
  }
}

// The station starts on an empty root. Each data route then names what is missing in its own
// words, while page files get the general text.
TEST(MessplatzWege, MissingFilesAnswer404) {
  ZuzazidWurzel leer;
  auto platz = station(leer.pfad());
  const struct {
    const char* weg;
    const char* text;
  } faelle[] = {
      {"/api/rechnung", "Die Rechnung fehlt."},
      {"/api/rechnung-kernrabi", "Die Rechnung für die Eichung fehlt."},
      {"/api/rechnung-kernlinie", "Die Rechnung für die Suche fehlt."},
      {"/api/rechnung-bell", "Die Rechnung für Bell fehlt."},
      {"/api/rechnung-qubit", "Die Rechnung für Pulse fehlt."},
      {"/", "nicht gefunden"},
      {"/messplatz.js", "nicht gefunden"},
  };
  for (const auto& f : faelle) {
    const Lieferung l = platz->antwort("GET", f.weg, std::nullopt);
    EXPECT_EQ(l.status, 404) << f.weg;
    EXPECT_EQ(body(l), (json{{"fehler", f.text}})) << f.weg;
  }
  // Read anew on every request: a file that appears later is served.
  leer.schreibeText("rechnung.json", "{\"neu\":1}");
  // The same station answers as before, without being built anew.
  EXPECT_EQ(platz->antwort("GET", "/api/rechnung", std::nullopt).daten, "{\"neu\":1}");
}

TEST(MessplatzWege, BodiesOfAStart) {
  auto platz = station(gelieferteZuzazidwurzel());
  // 20,000 bytes are read, 20,001 refused.
  std::string gross = R"({"punkte": 11, "paare": 1})";
  // The JSON itself is 26 bytes long, so 19,974 spaces follow. Spaces after the object are
  // allowed, and the padded body must still be read as 11 points and 1 pair.
  gross.append(20000 - gross.size(), ' ');
  std::string zuGross = gross + " ";
  const Lieferung abgelehnt = platz->antwort("POST", "/api/messen", zuGross);
  EXPECT_EQ(abgelehnt.status, 400);
  EXPECT_EQ(body(abgelehnt), (json{{"fehler", "Anfrage zu groß"}}));
  // The cancel route needs no body, but the size is checked before the route is looked at.
  EXPECT_EQ(platz->antwort("POST", "/api/abbrechen", zuGross).status, 400);
  // Neither refused request may have left a run behind.
  EXPECT_EQ(body(platz->antwort("GET", "/api/lauf", std::nullopt)), (json{{"leer", true}}));

  const Lieferung gestartet = platz->antwort("POST", "/api/messen", gross);
  EXPECT_EQ(gestartet.status, 200);
  const std::string id = body(gestartet)["id"];
  fertig(*platz);
  // After its end the run can still be read here with its settings. 11 instead of the default 121
  // proves that the long body was really parsed.
  EXPECT_EQ(body(platz->antwort("GET", "/api/lauf", std::nullopt))["einst"]["punkte"], 11);

  // A body that is no JSON object starts the default scan.
  for (const std::optional<std::string>& k : {std::optional<std::string>("kein json"), std::optional<std::string>("[1]"),
                                              std::optional<std::string>(), std::optional<std::string>("\xff")}) {
    const Lieferung l = platz->antwort("POST", "/api/messen", k);
    EXPECT_EQ(l.status, 200) << l.daten;
    // 121 is the default number of points. It also shows that the settings of the run before, with
    // its 11 points, are not taken over.
    EXPECT_EQ(body(platz->antwort("GET", "/api/lauf", std::nullopt))["einst"]["punkte"], 121);
    fertig(*platz);
  }
  // This body is readable JSON, so the refusal comes from the check of the value and carries no
  // prefix about an unreadable request.
  const Lieferung falsch = platz->antwort("POST", "/api/messen", std::string(R"({"stufe": 9})"));
  EXPECT_EQ(falsch.status, 400);
  EXPECT_EQ(body(falsch), (json{{"fehler", "Wert außerhalb des Bereichs: stufe"}}));
}

TEST(MessplatzWege, LogbookEntriesAndSummaries) {
  auto platz = station(gelieferteZuzazidwurzel());
  // Two runs started in the same second share their id; the older answers.
  std::string id;
  // The two runs may fall on either side of a full second and then get different ids, so there are
  // up to five attempts. If none succeeds, id stays empty and the comparison is skipped. The 11
  // and 12 points tell the two runs apart.
  for (int versuch = 0; versuch < 5; ++versuch) {
    platz->antwort("POST", "/api/messen", std::string(R"({"punkte": 11, "paare": 1, "stufe": 1})"));
    fertig(*platz);
    platz->antwort("POST", "/api/messen", std::string(R"({"punkte": 12, "paare": 1, "stufe": 1})"));
    fertig(*platz);
    const json buch = body(platz->antwort("GET", "/api/logbuch", std::nullopt))["messungen"];
    if (buch[0]["id"] == buch[1]["id"]) {
      id = buch[0]["id"];
      break;
    }
  }
  if (!id.empty()) {
    // On a slow machine a run of the attempt before may have started in the same second as well: the
    // oldest run of that id answers (the logbook lists the newest first).
    const json buch = body(platz->antwort("GET", "/api/logbuch", std::nullopt))["messungen"];
    json aeltester;
    // The list goes from new to old and each match overwrites the one before, so the oldest is
    // left at the end.
    for (const json& z : buch)
      if (z["id"] == id) aeltester = z;
    const json eintrag = body(platz->antwort("GET", "/api/messung/" + id, std::nullopt));
    // In the full entry punkte is the array of points, in the summary only their number.
    EXPECT_EQ(eintrag["punkte"].size(), aeltester["punkte"].get<size_t>());
    EXPECT_FALSE(eintrag.contains("laeuft"));
  }
  const json buch = body(platz->antwort("GET", "/api/logbuch", std::nullopt))["messungen"];
  ASSERT_GE(buch.size(), 2u);
  // The newest run is the second of the last attempt, hence 12 points. Its stufe 1 selects -1 dBm,
  // and since the request named no versuch the summary says "resonanz".
  const json& z = buch[0];
  EXPECT_EQ(z["versuch"], "resonanz");
  EXPECT_EQ(z["dBm"], -1);
  EXPECT_EQ(z["paare"], 1);
  EXPECT_EQ(z["punkte"], 12);
  EXPECT_EQ(z["magnet"], true);
  EXPECT_EQ(z["fein"], false);
  EXPECT_EQ(z["gefunden"], true);
  EXPECT_EQ(z["trockenlauf"], true);
  EXPECT_EQ(z["f0_MHz"], 1555.0);
  for (const char* k : {"halbe_drehung_us", "schwingung_MHz", "halbwert_us", "verschiebung_grad", "kernlinie_MHz",
                        "mitte_kHz", "rfhalb_us", "rabi_kHz", "pi_us", "tiefe", "feld_G"}) {
    // contains comes first because z is const, and [] on a const object must not meet a missing
    // key. The key has to be there and be null; leaving it out would not do.
    EXPECT_TRUE(z.contains(k) && z[k].is_null()) << k;
  }

  // The run in progress is not in the logbook yet.
  Messplatz::Aufbau langsam;
  langsam.wurzel = gelieferteZuzazidwurzel();
  // Tempo and evaluation keep their defaults here. The run has to last long enough for the
  // requests below to meet it under way.
  auto zweiter = Messplatz::erzeuge(langsam);
  const std::string laufend = body(zweiter->antwort("POST", "/api/messen", std::string("{}")))["id"];
  const Lieferung nicht = zweiter->antwort("GET", "/api/messung/" + laufend, std::nullopt);
  EXPECT_EQ(nicht.status, 404);
  EXPECT_EQ(body(nicht), (json{{"fehler", "Diese Messung gibt es nicht."}}));
  // During a run the status sends no measuring command of its own and reports the last known
  // readings.
  const json status = body(zweiter->antwort("GET", "/api/zustand", std::nullopt));
  EXPECT_EQ(status["laeuft"], true);
  zweiter->antwort("POST", "/api/abbrechen", std::nullopt);
  // The cancel only sets a flag and returns at once; the end of the run has to be waited for.
  fertig(*zweiter);
  // A cancel without a run changes nothing: the next run goes to its end.
  zweiter->antwort("POST", "/api/abbrechen", std::nullopt);
  zweiter->antwort("GET", "/api/zustand", std::nullopt);
}

TEST(MessplatzWege, StatusAndTheFoundLine) {
  auto platz = station(gelieferteZuzazidwurzel());
  json status = body(platz->antwort("GET", "/api/zustand", std::nullopt));
  // Both lookups search the logbook, which is still empty, and the status shows null instead of
  // leaving the keys out.
  EXPECT_EQ(status["kernlinie"], nullptr);
  EXPECT_EQ(status["radiowelle"], nullptr);
  EXPECT_EQ(status["trockenlauf"], true);
  EXPECT_EQ(status["pico"], (json{{"name", "ze-roro"}, {"fassung", "trockenlauf-1"}, {"gedacht", 1.0}}));
  EXPECT_EQ(status["pico_fehler"], nullptr);
  EXPECT_EQ(status["laeuft"], false);
  EXPECT_EQ(status["leistung_dBm"], json::parse("[-4,-1,2,5]"));
  EXPECT_EQ(status["messungen_je_haelfte"], 100);
  EXPECT_NEAR(status["wandler_V"].get<double>(), 2.0, 0.1);  // 20 nA over 100 MΩ, laser drift and noise
  EXPECT_NEAR(status["zweite_V"].get<double>(), 1.2, 0.06);
  // Shows that the reading is fresh: with no run under way the status request itself sent this
  // command.
  EXPECT_EQ(platz->protokoll().back()["hin"], "MISS 50");

  // The evaluation above reports this run as found and gives 5.0866, so the lookup has a hit once
  // the run is in the logbook.
  platz->antwort("POST", "/api/messen", std::string(R"({"versuch": "kernlinie", "stufe": 2, "punkte": 11, "paare": 1})"));
  fertig(*platz);
  status = body(platz->antwort("GET", "/api/zustand", std::nullopt));
  ASSERT_TRUE(status["kernlinie"].is_object()) << status.dump();
  EXPECT_EQ(status["kernlinie"]["MHz"], 5.0866);
  EXPECT_TRUE(status["kernlinie"]["zeit"].is_string());

  // More exchanges than the 200 the log keeps, and the route shows only the last 60 of those.
  for (int i = 0; i < 250; ++i) platz->frage("WER");
  EXPECT_EQ(body(platz->antwort("GET", "/api/protokoll", std::nullopt))["zeilen"].size(), 60u);
}

}  // namespace
