// Replays a recorded set of requests to the scheme handler (testdata/schema/aufnahme.json) with the
// application's own services, web pages and lab data of the build tree and the real library, and holds
// each reply to the recorded one: status, Content-Type, download name and body. A JSON body as the
// services write it (compact, sorted keys) is compared with the values that differ from run to run or
// machine to machine masked (times, dates, job ids, the library's capabilities, the machine record); any
// other body, a file among them, by its length and FNV-1a digest. PH_AUFNAHME_SCHREIBEN=1 records the replies instead.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/aufnahme_testhilfe.h"
#include "dienste/werkstatt.h"
#include "plattform/ressourcen.h"
#include "shell/schema.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string kDatei = PH_TESTDATA + "/schema/aufnahme.json";

using aufnahme::ersetzt;
using aufnahme::istId;
using aufnahme::maskieren;

std::string fnv1a(const std::string& daten) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : daten) h = (h ^ c) * 0x100000001b3ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

json aufgezeichnet(const Lieferung& l) {
  json a = {{"status", l.status}, {"art", l.art}, {"ablage", l.ablage ? json(*l.ablage) : json(nullptr)}};
  // The services' replies are written compact with sorted keys; a data file served as it lies is not.
  json wert = json::parse(l.daten, nullptr, false);
  if (!wert.is_discarded() && wert.dump() == l.daten) {
    maskieren(wert);
    a["json"] = wert;
  } else {
    a["laenge"] = l.daten.size();
    a["fnv1a"] = fnv1a(l.daten);
  }
  return a;
}

TEST(SchemaAufnahme, EveryRouteAnswersAsRecorded) {
  json faelle = aufnahme::lesen(kDatei.c_str());
  ASSERT_TRUE(faelle.is_array()) << kDatei;
  const bool schreiben = std::getenv("PH_AUFNAHME_SCHREIBEN") != nullptr;

  const Schema schema(plattform::ressource("web"));
  std::string id;  // the last job's id, for «id» in later requests
  for (json& fall : faelle) {
    const std::string methode = fall["methode"].get<std::string>();
    const std::string pfad = ersetzt(Schema::pfadAus(fall["uri"].get<std::string>()), "«id»", id);
    const Schema::Koerper koerper =
        fall.contains("koerper") ? Schema::Koerper(ersetzt(fall["koerper"].get<std::string>(), "«id»", id)) : std::nullopt;
    SCOPED_TRACE(methode + " " + pfad);
    Lieferung l = schema.beantworten(methode, pfad, koerper);
    if (fall.value("bisFertig", false)) {
      for (auto bis = std::chrono::steady_clock::now() + 120s;
           l.daten.find("\"status\":\"running\"") != std::string::npos && std::chrono::steady_clock::now() < bis;) {
        std::this_thread::sleep_for(20ms);
        l = schema.beantworten(methode, pfad, koerper);
      }
    }
    const json wert = json::parse(l.daten, nullptr, false);
    if (wert.is_object() && wert.contains("id") && wert["id"].is_string() && istId(wert["id"].get<std::string>()))
      id = wert["id"].get<std::string>();
    const json bekommen = aufgezeichnet(l);
    if (schreiben) {
      fall["antwort"] = bekommen;
    } else {
      EXPECT_EQ(bekommen.dump(1), fall["antwort"].dump(1));
    }
  }
  if (schreiben) {
    aufnahme::schreiben(kDatei.c_str(), faelle);
  }
  Werkstatt::schliessen();
}

}  // namespace
