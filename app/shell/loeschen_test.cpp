#include "shell/loeschen.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "labor/messplatz.h"
#include "plattform/hauptschleife_testhilfe.h"

namespace {

using json = nlohmann::json;

// The measurement station's page asks its routes as the scheme handler does: the reply's status and JSON.
std::pair<int, json> frage(Messplatz& platz, const std::string& methode, const std::string& weg,
                           const std::optional<std::string>& koerper = std::nullopt) {
  const Lieferung l = platz.antwort(methode, weg, koerper);
  return {l.status, json::parse(l.daten, nullptr, false)};
}

// The threads of this process.
std::size_t faeden() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The closing alert: "Gelöscht" only when nothing stayed; otherwise each path with its cause, and no more
// than ten paths by name.
TEST(LoeschenBericht, NamesWhatStaysAtMostTenByName) {
  EXPECT_EQ(loeschen::bericht({}),
            std::make_pair(std::string("Gelöscht"), std::string("Die gemerkten Angaben sind entfernt.")));

  std::vector<plattform::Geblieben> geblieben = {{"/platte/Tempo/letzter.json", "schreibgeschütztes Dateisystem"},
                                                 {"/heim/.config/phasenhof/vorgaben.ini", "keine Berechtigung"}};
  EXPECT_EQ(loeschen::bericht(geblieben),
            std::make_pair(std::string("Nicht alles gelöscht"),
                           std::string("Dies ließ sich nicht löschen und bleibt:\n"
                                       "„/platte/Tempo/letzter.json“ (schreibgeschütztes Dateisystem)\n"
                                       "„/heim/.config/phasenhof/vorgaben.ini“ (keine Berechtigung)\n\n"
                                       "Die übrigen gemerkten Angaben sind entfernt.")));

  geblieben.clear();
  for (int i = 1; i <= 12; ++i) geblieben.push_back({"/v/" + std::to_string(i) + ".json", "keine Berechtigung"});
  const std::string text = loeschen::bericht(geblieben).second;
  EXPECT_NE(text.find("„/v/10.json“ (keine Berechtigung)\nund 2 weitere\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("11.json"), std::string::npos) << text;
}


// The measurement station's page shows from the station's memory the current run, the logbook of finished
// runs and the controller's exchange log. After the deletion its routes answer as at a fresh start, and a
// run under way (its controller in the middle of a command that would take hours) has ended, its threads
// with it; the station measures again afterwards.
TEST(LoeschenGespeichertes, TheMeasurementStationForgetsItsRunLogbookAndLog) {
  Messplatz& platz = Messplatz::shared();
  platz.frage("GEDACHT TEMPO 0");
  const auto fertig = [&] {
    return plattform::warteBis([&] { return frage(platz, "GET", "/api/lauf").second["laeuft"] == false; }, 120000);
  };
  // A filed run, and a status with the converter's reading.
  const auto [status, start] = frage(platz, "POST", "/api/messen", R"({"punkte": 11, "paare": 1})");
  ASSERT_EQ(status, 200) << start;
  ASSERT_TRUE(fertig());
  const std::string id = start["id"];
  ASSERT_EQ(frage(platz, "GET", "/api/logbuch").second["messungen"].size(), 1u);
  ASSERT_EQ(frage(platz, "GET", "/api/messung/" + id).first, 200);
  ASSERT_TRUE(frage(platz, "GET", "/api/zustand").second.contains("wandler_V"));

  // A run that would take hours: its controller waits a thousandfold in each command.
  std::mutex schutz;
  std::vector<std::string> gesendet;
  platz.setzeMitschrift([&](const std::string& zeile) {
    std::lock_guard<std::mutex> halte(schutz);
    gesendet.push_back(zeile);
  });
  const std::size_t vorher = faeden();
  platz.frage("GEDACHT TEMPO 1000");
  ASSERT_EQ(frage(platz, "POST", "/api/messen", R"({"punkte": 401, "paare": 1000})").first, 200);
  ASSERT_TRUE(plattform::warteBis([&] {
    std::lock_guard<std::mutex> halte(schutz);
    return !gesendet.empty() && gesendet.back().rfind("FREQ ", 0) == 0;
  }, 60000)) << "the run did not reach its first frequency";
  EXPECT_EQ(frage(platz, "GET", "/api/lauf").second["laeuft"], true);

  loeschen::gespeichertes();
  EXPECT_EQ(frage(platz, "GET", "/api/lauf").second, json::parse(R"({"leer": true})"));
  EXPECT_EQ(frage(platz, "GET", "/api/logbuch").second, json::parse(R"({"messungen": []})"));
  EXPECT_EQ(frage(platz, "GET", "/api/messung/" + id).first, 404);
  // A run still waiting would hold the controller for hours.
  ASSERT_TRUE(plattform::warteBis([&] { return faeden() <= vorher; }, 60000))
      << "threads before the run: " << vorher << ", now: " << faeden();
  platz.setzeMitschrift(nullptr);
  platz.frage("GEDACHT TEMPO 0");
  // Only what came after the deletion: the tempo just set.
  const json protokoll = frage(platz, "GET", "/api/protokoll").second["zeilen"];
  ASSERT_EQ(protokoll.size(), 1u) << protokoll.dump(1);
  EXPECT_EQ(protokoll[0]["hin"], "GEDACHT TEMPO 0");
  const json zustand = frage(platz, "GET", "/api/zustand").second;
  EXPECT_EQ(zustand["laeuft"], false) << zustand;
  EXPECT_EQ(zustand["kernlinie"], nullptr) << zustand;
  EXPECT_EQ(zustand["radiowelle"], nullptr) << zustand;
  EXPECT_FALSE(zustand.contains("fehler")) << zustand;

  // The station measures again, at the tempo it was given.
  ASSERT_EQ(frage(platz, "POST", "/api/messen", R"({"punkte": 11, "paare": 1})").first, 200);
  ASSERT_TRUE(fertig());
  EXPECT_EQ(frage(platz, "GET", "/api/logbuch").second["messungen"].size(), 1u);
}

}  // namespace
