// The job service on arbitrary requests and library answers, over a stand-in library. The input is read
// line by line, the first character of a line choosing what the rest is:
//   A <text>  the library's answer to every run from now on (what a job's record is built from)
//   R <body>  POST /api/run with that body          C [<body>]  POST /api/cancel (alone: the last job)
//   G [<id>]  GET /api/jobs/<id> (alone: the last job)   W  waits until the last job has ended
//   L  GET /api/runs   S  GET /api/status   M  GET /api/mac   anything else: that line as a GET path
// Every reply must be an object with one of the service's statuses and be writable as a reply; a stored
// record read back must be the job asked for, in one of the four states, with the request as cleaned when
// it was accepted; a job must end (a hang of the worker aborts); the list holds at most 20 records.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "dienste/dienst_anfrage.h"
#include "dienste/werkstatt.h"
#include "kern/kern.h"

using nlohmann::json;

namespace {

std::mutex sperre;
std::string antwortText = R"({"counts": {"1": 2048}, "compute_seconds": 0.001})";
thread_local std::string puffer;

int start(int) { return 0; }
const char* rechnen(const char*, size_t) {
  const std::lock_guard<std::mutex> halt(sperre);
  puffer = antwortText;
  return puffer.c_str();
}
const char* version() { return "stand-in 1.0"; }
const char* faehigkeiten() { return R"({"gpu_name": "", "cpu_dense_qubits": 30, "max_width": 60})"; }
void abbrechen() {}
double fortschritt() { return 0; }
const char* qasm(const char*, size_t) { return "{}"; }
int feld(uint8_t*, size_t, int) { return 1; }

Kern::Tor& falscherKern() {
  static Kern::Tor tor(Kern::Bibliothek{start, rechnen, version, faehigkeiten, abbrechen, fortschritt, qasm, feld}, 2);
  return tor;
}

const std::set<int> kStatus = {200, 202, 400, 404, 409, 413};
const std::set<std::string> kZustand = {"running", "completed", "failed", "cancelled"};

struct Lauf {
  std::shared_ptr<Werkstatt> werkstatt = Werkstatt::neu(falscherKern());
  std::string letzte;  // the id of the last job accepted
  std::map<std::string, json> anfragen;  // job id → its cleaned request

  json frage(const std::string& methode, const std::string& pfad, std::optional<std::string_view> koerper) {
    const Lieferung l = werkstatt->antwort(methode, pfad, koerper);
    const int status = l.status;
    json antwort = json::parse(l.daten, nullptr, false);
    if (!kStatus.count(status) || !antwort.is_object()) std::abort();
    if (dienst::antwortText(l).rfind("HTTP/1.1 ", 0) != 0) std::abort();
    if (methode == "POST" && pfad == "/api/run" && status == 202) pruefeAuftrag(antwort, std::nullopt);
    if (status == 202 && antwort["status"] == "running" && !anfragen.count(antwort["id"].get<std::string>())) {
      letzte = antwort["id"].get<std::string>();
      anfragen[letzte] = antwort["request"];
    }
    return antwort;
  }

  void pruefeAuftrag(const json& auftrag, const std::optional<std::string>& id) {
    if (!auftrag.contains("id") || !auftrag["id"].is_string()) std::abort();
    if (!auftrag.contains("status") || !auftrag["status"].is_string()) std::abort();
    if (!kZustand.count(auftrag["status"].get<std::string>())) std::abort();
    if (id && auftrag["id"] != *id) std::abort();
    auto a = anfragen.find(auftrag["id"].get<std::string>());
    if (a != anfragen.end() && auftrag["request"] != a->second) std::abort();
  }

  json hole(const std::string& id) {
    const json auftrag = frage("GET", "/api/jobs/" + id, std::nullopt);
    if (!auftrag.contains("error")) pruefeAuftrag(auftrag, id);
    return auftrag;
  }

  // Waits until the last job has left "running"; a job that never ends is a fault.
  void warte() {
    if (letzte.empty()) return;
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hole(letzte).value("status", "") == "running") {
      if (std::chrono::steady_clock::now() > bis) std::abort();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
  const std::string_view text(reinterpret_cast<const char*>(daten), groesse);
  Lauf lauf;
  size_t anfang = 0;
  while (anfang < text.size()) {
    size_t ende = text.find('\n', anfang);
    if (ende == std::string_view::npos) ende = text.size();
    const std::string_view zeile = text.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (zeile.empty()) continue;
    const std::string_view rest = zeile.size() > 2 ? zeile.substr(2) : std::string_view();
    switch (zeile[0]) {
      case 'A': {
        lauf.warte();  // the running job keeps the answer it was given
        const std::lock_guard<std::mutex> halt(sperre);
        antwortText = std::string(rest);
        break;
      }
      case 'R':
        lauf.frage("POST", "/api/run", rest);
        break;
      case 'C':
        if (rest.empty()) lauf.frage("POST", "/api/cancel", json{{"id", lauf.letzte}}.dump());
        else lauf.frage("POST", "/api/cancel", rest);
        break;
      case 'G':
        lauf.hole(rest.empty() ? lauf.letzte : std::string(rest));
        break;
      case 'W':
        lauf.warte();
        break;
      case 'L': {
        const json liste = lauf.frage("GET", "/api/runs", std::nullopt);
        if (!liste["runs"].is_array() || liste["runs"].size() > 20) std::abort();
        for (const json& auftrag : liste["runs"]) lauf.pruefeAuftrag(auftrag, std::nullopt);
        break;
      }
      case 'S':
        lauf.frage("GET", "/api/status", std::nullopt);
        break;
      case 'M':
        lauf.frage("GET", "/api/mac", std::nullopt);
        break;
      default:
        lauf.frage("GET", std::string(zeile), std::nullopt);
        break;
    }
  }
  // The next input finds the worker idle.
  lauf.warte();
  return 0;
}
