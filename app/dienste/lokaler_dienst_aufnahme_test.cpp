// Replays a recorded set of requests to every route of the local service (testdata/dienst/aufnahme.json)
// over real sockets, with the real library and job service, and holds each reply to the recorded bytes.
// Values that differ from run to run or machine to machine (times, dates, job ids, the library's
// capabilities and the machine record) are masked alike in the record and the reply; every other byte of
// head and body must match. PH_AUFNAHME_SCHREIBEN=1 records the replies into the file instead.
#include <cstdlib>
#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/aufnahme_testhilfe.h"
#include "dienste/dienst_netz_testhilfe.h"
#include "dienste/lokaler_dienst.h"
#include "kern/kern.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string kDatei = PH_TESTDATA + "/dienst/aufnahme.json";

using aufnahme::ersetzt;
using aufnahme::istId;
using aufnahme::maskieren;

// The reply with its volatile parts masked: the body's length (after checking it) and the values that
// aufnahme::maskieren masks. A JSON body must be compact with sorted keys, as the service writes it; then only
// the masked values differ.
std::string maskiert(const std::string& roh) {
  const size_t ende = roh.find("\r\n\r\n");
  if (ende == std::string::npos) return roh;
  std::string kopf = roh.substr(0, ende + 4);
  const std::string koerper = roh.substr(ende + 4);
  const std::regex laenge("Content-Length: ([0-9]+)\r\n");
  std::smatch m;
  if (std::regex_search(kopf, m, laenge)) {
    EXPECT_EQ(std::stoul(m[1].str()), koerper.size()) << kopf;
    kopf = std::regex_replace(kopf, laenge, "Content-Length: «laenge»\r\n");
  }
  json wert = json::parse(koerper, nullptr, false);
  if (wert.is_discarded()) return kopf + koerper;
  EXPECT_EQ(wert.dump(), koerper) << "not compact with sorted keys";
  maskieren(wert);
  return kopf + wert.dump();
}

// A job's record is asked again until the job has ended.
bool laeuftNoch(const std::string& roh) { return roh.find("\"status\":\"running\"") != std::string::npos; }

TEST(DienstAufnahme, EveryRouteAnswersAsRecorded) {
  json faelle = aufnahme::lesen(kDatei.c_str());
  ASSERT_TRUE(faelle.is_array()) << kDatei;
  const bool schreiben = std::getenv("PH_AUFNAHME_SCHREIBEN") != nullptr;

  const uint16_t erster = testnetz::freierBlock(10);
  ASSERT_NE(erster, 0);
  LokalerDienst::Optionen o;
  o.ersterPort = erster;
  o.melden = [](std::function<void()> f) { f(); };
  LokalerDienst dienst(o);
  std::promise<std::optional<std::string>> gestartet;
  dienst.starten([&](std::optional<std::string> f) { gestartet.set_value(f); });
  ASSERT_EQ(gestartet.get_future().get(), std::nullopt);
  const std::string port = std::to_string(dienst.port());

  std::string id;  // the last job's id, for «id» in later requests
  for (json& fall : faelle) {
    std::string anfrage = ersetzt(ersetzt(fall["anfrage"].get<std::string>(), "«port»", port), "«id»", id);
    if (const size_t k = anfrage.find("\r\n\r\n"); k != std::string::npos)
      anfrage = ersetzt(anfrage, "Content-Length: «laenge»", "Content-Length: " + std::to_string(anfrage.size() - k - 4));
    SCOPED_TRACE(anfrage.substr(0, anfrage.find("\r\n")));
    testnetz::Antwort a = testnetz::fragen(dienst.port(), anfrage);
    if (fall.value("bisFertig", false)) {
      for (auto bis = std::chrono::steady_clock::now() + 600s; laeuftNoch(a.roh) && std::chrono::steady_clock::now() < bis;) {
        std::this_thread::sleep_for(20ms);
        a = testnetz::fragen(dienst.port(), anfrage);
      }
    }
    if (a.json.is_object() && a.json.contains("id") && a.json["id"].is_string() && istId(a.json["id"].get<std::string>()))
      id = a.json["id"].get<std::string>();
    const std::string bekommen = maskiert(a.roh);
    if (schreiben) {
      fall["antwort"] = bekommen;
    } else {
      EXPECT_EQ(bekommen, fall["antwort"].get<std::string>());
    }
  }
  if (schreiben) {
    aufnahme::schreiben(kDatei.c_str(), faelle);
  }
}

}  // namespace
