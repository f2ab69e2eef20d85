/*
 * Drives the job service through `antwort`, as a page's requests would, with a fake compute
 * library behind it. Each test gets a new service without records, but the job worker and the
 * fake's settings belong to the whole process, so a run left blocked by one test would hold up the
 * next. A submission returns while its job is still on the worker thread; tests therefore poll the
 * record with `ende` before they look at results. Where a job must be seen running, `blockierenAb`
 * comes before the submission and `freigeben` after the checks.
 */
#include "dienste/werkstatt.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dienste/falscher_kern_testhilfe.h"
#include "gemeinsam/lieferung_testhilfe.h"

using nlohmann::json;

namespace {

// Every character of `text` read against `muster`: '9' a decimal digit, 'h' a lower-case hexadecimal digit,
// anything else itself.
bool passt(const std::string& text, const std::string& muster) {
  // Equal lengths first, so that `muster[i]` below stays in range.
  if (text.size() != muster.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The condition is true on a mismatch: '7' and 'c' pass against 'h', 'C' does not, and the 'T'
    // of a time stamp matches only itself.
    if (muster[i] == '9' ? !(c >= '0' && c <= '9')
        : muster[i] == 'h' ? !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                           : c != muster[i]) {
      return false;
    }
  }
  return true;
}

class WerkstattTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Released before anything else, so that the worker can get past an earlier test's run before
    // the fake is set up again.
    falsch::freigeben();
    falsch::abbruchWirkt = true;
    falsch::setzen(R"({"counts": {"1": 2048}, "compute_seconds": 0.001})");
    werkstatt = Werkstatt::neu(falsch::tor());
  }
  // Also reached when an ASSERT leaves a test early with its run still blocked; the one worker
  // would otherwise stay stuck in it and no later job could start.
  void TearDown() override { falsch::freigeben(); }

  std::pair<int, json> frage(const std::string& methode, const std::string& pfad,
                             std::optional<std::string> koerper = std::nullopt) {
    // The service gets a view into `koerper`, which lives until the call returns; a job keeps its
    // own parsed copy of the request, so nothing refers to the body afterwards.
    return alsJson(werkstatt->antwort(methode, pfad, koerper));
  }
  std::pair<int, json> einreichen(const json& anfrage, const std::string& schluessel) {
    // Exactly these two members: the service refuses a body with any third one.
    return frage("POST", "/api/run", json{{"request", anfrage}, {"clientKey", schluessel}}.dump());
  }
  // Waits until the job has left "running".
  json ende(const std::string& id) {
    // A loaded machine may take its time; two minutes is far beyond any job here.
    const auto bis = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < bis) {
      auto [status, auftrag] = frage("GET", "/api/jobs/" + id);
      // A dropped record ends the wait too, with the 404 reply, which has no "status". A cancelled
      // job leaves "running" at once, so for it this return does not mean that its run has ended.
      if (status != 200 || auftrag["status"] != "running") return auftrag;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // On timeout a null value: `contains` is false on it and its "status" equals no word, so the
    // caller's check fails instead of throwing.
    return {};
  }

  std::shared_ptr<Werkstatt> werkstatt;
};

TEST_F(WerkstattTest, FixedRoutesAndUnknownOnes) {
  struct Fall {
    const char* methode;
    const char* pfad;
    int status;
    const char* antwort;
  };
  // Method and path are compared exactly, letter case included. Whatever follows "/api/jobs/" is
  // looked up as an id as it stands: the empty rest and "../status" are ids without a record,
  // hence the job's 404 text, while a POST there matches no route and gets the general one.
  const std::vector<Fall> faelle = {
      {"GET", "/api/status", 200,
       R"({"busy":false,"capacity":100,"device":"mac","mode":"remote","paused":false,"queued":0,"store":false,"workerAvailable":true,"workerOnline":true})"},
      {"GET", "/api/session", 200,
       R"({"guestAccess":true,"user":{"guest":true,"id":"mac","is_admin":0,"label":"Dieser Rechner"}})"},
      {"POST", "/api/guest", 200, R"({"user":{"guest":true,"id":"mac","is_admin":0,"label":"Dieser Rechner"}})"},
      {"POST", "/api/login", 200, R"({"ok":true})"},
      {"POST", "/api/logout", 200, R"({"ok":true})"},
      {"GET", "/api/runs", 200, R"({"runs":[]})"},
      {"GET", "/api/jobs/", 404, R"({"error":"Auftrag nicht gefunden."})"},
      {"GET", "/api/jobs/../status", 404, R"({"error":"Auftrag nicht gefunden."})"},
      {"POST", "/api/jobs/abc", 404, R"({"error":"Nicht gefunden."})"},
      {"GET", "/api/run", 404, R"({"error":"Nicht gefunden."})"},
      {"POST", "/api/status", 404, R"({"error":"Nicht gefunden."})"},
      {"get", "/api/status", 404, R"({"error":"Nicht gefunden."})"},
      {"post", "/api/run", 404, R"({"error":"Nicht gefunden."})"},
      {"GET", "/api/Status", 404, R"({"error":"Nicht gefunden."})"},
      {"DELETE", "/api/runs", 404, R"({"error":"Nicht gefunden."})"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.methode) + " " + f.pfad);
    auto [status, antwort] = frage(f.methode, f.pfad, std::string("{}"));
    EXPECT_EQ(status, f.status);
    // Comparing text works because nlohmann::json writes object members sorted by key, whatever
    // order the service built them in.
    EXPECT_EQ(antwort.dump(), f.antwort);
  }
}

TEST_F(WerkstattTest, MachineRecordIsBuiltOnce) {
  auto [status, mac] = frage("GET", "/api/mac");
  EXPECT_EQ(status, 200);
  EXPECT_FALSE(mac["chip"].get<std::string>().empty());
  EXPECT_GT(mac["speicherGB"].get<int64_t>(), 0);
  EXPECT_TRUE(mac["gpuKerne"].is_null());
  EXPECT_EQ(mac["threads"], 4);
  EXPECT_EQ(mac["exakt"], 30);
  EXPECT_EQ(mac["einfach"], 30);
  EXPECT_EQ(mac["breite"], 60);
  EXPECT_EQ(mac["version"], "falsch 1.0");
  EXPECT_EQ(mac["store"], false);
  falsch::faehigkeiten = R"({"gpu_name": "Grafik", "gpu_dense_qubits": {"exact_complex": 28, "single_complex": 29}})";
  // The changed abilities must not show: the record is built under a `once_flag` of the service.
  // Only the second service below, with a flag of its own, asks the library again.
  EXPECT_EQ(frage("GET", "/api/mac").second, mac);
  auto neu = Werkstatt::neu(falsch::tor());
  json zweite = alsJson(neu->antwort("GET", "/api/mac", std::nullopt)).second;
  EXPECT_EQ(zweite["chip"], "Grafik");
  EXPECT_EQ(zweite["exakt"], 28);
  EXPECT_EQ(zweite["einfach"], 29);
}

TEST_F(WerkstattTest, SubmissionsThatAreRefused) {
  const char* fehlt = "Auftrag und Auftragsnummer fehlen.";
  struct Fall {
    std::optional<std::string> koerper;
    const char* fehler;
  };
  // The first seven fail the check of the body's shape; an absent or unreadable body counts as an
  // empty object there, hence the same text. The member with the empty name is refused because the
  // body then has three members. The last two have the right shape and fail in
  // `Versuche::pruefen`. The program of 524288 letters is below the 1 MiB body limit and is judged
  // before the 64 KiB limit is measured, so the answer is 400 and not 413.
  const std::vector<Fall> faelle = {
      {std::nullopt, fehlt},
      {"kein json", fehlt},
      {"[1, 2]", fehlt},
      {R"({"request": {"preset": "flip"}})", fehlt},
      {R"({"request": {"preset": "flip"}, "clientKey": 7})", fehlt},
      {R"({"request": "flip", "clientKey": "k"})", fehlt},
      {R"({"request": {"preset": "flip"}, "clientKey": "k", "": 0})", fehlt},
      {R"({"request": {"preset": "flip", "target": 4}, "clientKey": "k"})", "Ungültige Eingabe."},
      {R"({"request": {"preset": "circuit", "qubits": 2, "program": ")" + std::string(1 << 19, 'H') + R"("}, "clientKey": "k"})",
       "Ungültige Schaltung."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.koerper ? f.koerper->substr(0, 60) : "kein Körper");
    auto [status, antwort] = frage("POST", "/api/run", f.koerper);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(antwort["error"], f.fehler);
  }
  EXPECT_TRUE(falsch::programme.empty());
}

TEST_F(WerkstattTest, OneJobAtATimeAndTheClientKeyFindsItsJob) {
  // Blocked before the submission; otherwise the job could finish before the second one arrives,
  // and that would be admitted instead of refused.
  falsch::blockierenAb();
  auto [status, auftrag] = einreichen({{"preset", "flip"}}, "k1");
  ASSERT_EQ(status, 202);
  const std::string id = auftrag["id"];
  EXPECT_TRUE(passt(id, std::string(32, 'h'))) << id;
  EXPECT_TRUE(passt(auftrag["createdAt"], "9999-99-99T99:99:99.999Z")) << auftrag["createdAt"];
  EXPECT_EQ(auftrag["status"], "running");
  // The record holds the checked request, not the submitted one: "backend" and "phase" were not
  // sent and have been filled in.
  EXPECT_EQ(auftrag["request"].dump(), R"({"backend":"auto","phase":180,"preset":"flip"})");
  EXPECT_EQ(auftrag["recorded"], false);
  EXPECT_EQ(auftrag["queueSeconds"], 0);
  EXPECT_FALSE(auftrag.contains("completedAt"));

  auto [status2, antwort2] = einreichen({{"preset", "coin"}}, "k2");
  EXPECT_EQ(status2, 409);
  EXPECT_EQ(antwort2["error"], "Du hast bereits einen offenen Auftrag. Öffne seinen Status.");
  json stand = frage("GET", "/api/status").second;
  EXPECT_EQ(stand["busy"], true);
  EXPECT_EQ(stand["workerAvailable"], false);
  // The same key gets its running job back; a refused request is refused even for a known key.
  EXPECT_EQ(einreichen({{"preset", "coin"}}, "k1"), std::make_pair(202, auftrag));
  // The request is checked before the key is looked up, so the known key does not help.
  EXPECT_EQ(einreichen({{"preset", "coin"}, {"a", 5}}, "k1").first, 400);

  falsch::freigeben();
  json fertig = ende(id);
  EXPECT_EQ(fertig["status"], "completed");
  EXPECT_EQ(fertig["value"], json({{"1", 2048}}));
  EXPECT_EQ(fertig["gates"], 1);
  EXPECT_TRUE(fertig.contains("completedAt"));
  EXPECT_EQ(fertig["createdAt"], auftrag["createdAt"]);
  EXPECT_EQ(einreichen({{"preset", "coin"}}, "k1"), std::make_pair(202, fertig));
  // Three accepted submissions under "k1", one run: a known key returns the record and queues
  // nothing.
  EXPECT_EQ(falsch::programme.size(), 1u);
  EXPECT_EQ(frage("GET", "/api/status").second["busy"], false);
}

TEST_F(WerkstattTest, FailuresBecomeTheJobsError) {
  falsch::setzen(R"({"error": "Zu breit"})");
  json auftrag = einreichen({{"preset", "bell"}}, "k").second;
  json fertig = ende(auftrag["id"]);
  EXPECT_EQ(fertig["status"], "failed");
  // The library's own reason reaches the page; the general text about an unavailable kernel is for
  // other exceptions.
  EXPECT_EQ(fertig["error"], "Der Rechenkern lehnte ab: Zu breit");
  // Result fields are merged into the record only after the computation has returned, so a failure
  // leaves none behind.
  EXPECT_FALSE(fertig.contains("value"));
}

TEST_F(WerkstattTest, CancelMarksTheRunningJobAtOnceAndKeepsIt) {
  falsch::abbruchWirkt = false;  // the library takes its time to stop
  falsch::blockierenAb();
  json auftrag = einreichen({{"preset", "bell"}}, "k1").second;
  const std::string id = auftrag["id"];
  // The cancel reaches the library while the job's run is inside it.
  for (int i = 0; i < 10000 && falsch::letztesProgramm().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto [status, antwort] = frage("POST", "/api/cancel", json{{"id", id}}.dump());
  EXPECT_EQ(status, 200);
  EXPECT_EQ(antwort, json({{"ok", true}}));
  EXPECT_EQ(falsch::abbrueche.load() > 0, true);
  // Read while the run is still blocked: the cancel itself writes the status and the end time,
  // without waiting for the worker.
  json abgebrochen = frage("GET", "/api/jobs/" + id).second;
  EXPECT_EQ(abgebrochen["status"], "cancelled");
  EXPECT_TRUE(abgebrochen.contains("completedAt"));
  // Until the run has returned, no other job is admitted; the same key gets the cancelled record.
  EXPECT_EQ(einreichen({{"preset", "coin"}}, "k2").first, 409);
  EXPECT_EQ(einreichen({{"preset", "coin"}}, "k1"), std::make_pair(202, abgebrochen));
  falsch::freigeben();
  // `ende` would return at once for a cancelled record, so "busy" is polled: it turns false when
  // the worker hands in the job's result.
  for (int i = 0; i < 1000 && frage("GET", "/api/status").second["busy"] == true; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The late result is discarded: `fertig` leaves a cancelled record as it is and only clears the
  // running job.
  EXPECT_EQ(frage("GET", "/api/jobs/" + id).second, abgebrochen);
  auto [status3, neuer] = einreichen({{"preset", "coin"}}, "k2");
  EXPECT_EQ(status3, 202);
  json fertig = ende(neuer["id"]);
  // Cancelling a finished job, an unknown id or no id.
  EXPECT_EQ(frage("POST", "/api/cancel", json{{"id", neuer["id"]}}.dump()).first, 200);
  EXPECT_EQ(frage("GET", "/api/jobs/" + neuer["id"].get<std::string>()).second, fertig);
  EXPECT_EQ(frage("POST", "/api/cancel", R"({"id": "nichtda"})").second["error"], "Auftrag nicht gefunden.");
  EXPECT_EQ(frage("POST", "/api/cancel", R"({"id": 5})").first, 404);
  EXPECT_EQ(frage("POST", "/api/cancel").first, 404);
}

TEST_F(WerkstattTest, KeepsTheNewest200AndListsThe20Newest) {
  std::vector<std::string> ids;
  // One more than `kHoechstens`, so that exactly the first record is pushed out.
  for (int i = 0; i < 201; ++i) {
    std::string schluessel = "k";
    schluessel.append(std::to_string(i));
    auto [status, auftrag] = einreichen({{"preset", "flip"}}, schluessel);
    ASSERT_EQ(status, 202) << i;
    ids.push_back(auftrag["id"]);
    // The result is stored and the running job cleared under one lock, so after "completed" the
    // next submission cannot meet a 409.
    ASSERT_EQ(ende(ids.back())["status"], "completed");
  }
  EXPECT_EQ(frage("GET", "/api/jobs/" + ids[0]).first, 404);
  EXPECT_EQ(frage("GET", "/api/jobs/" + ids[1]).first, 200);
  json laeufe = frage("GET", "/api/runs").second["runs"];
  ASSERT_EQ(laeufe.size(), 20u);
  // Newest first: entry 0 is `ids[200]`, entry 19 is `ids[181]`.
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(laeufe[i]["id"], ids[200 - i]);
  // The first key's record is gone: it admits a new job.
  auto [status, neu] = einreichen({{"preset", "coin"}}, "k0");
  EXPECT_EQ(status, 202);
  EXPECT_NE(neu["id"], ids[0]);
  EXPECT_EQ(ende(neu["id"])["status"], "completed");
}

// What a job keeps of its request is bounded: beyond 64 KiB of cleaned request and client key the
// submission is refused, before anything runs and even for a known client key.
TEST_F(WerkstattTest, OversizedRequestsAreRefused) {
  const std::string zuGross = "Der Auftrag ist zu groß: höchstens 64 KiB für Anfrage und Auftragsnummer.";
  // The text alone fills the 65536 bytes; the rest of the request and the key push the sum over
  // the limit.
  const json gross = {{"preset", "flip"}, {"lockProtocol", std::string(64 * 1024, 'p')}};
  auto [status, antwort] = einreichen(gross, "k");
  EXPECT_EQ(status, 413);
  EXPECT_EQ(antwort, json({{"error", zuGross}}));
  // The key counts as well: here the request is tiny and the key alone uses up the limit.
  EXPECT_EQ(einreichen({{"preset", "flip"}}, std::string(64 * 1024, 'k')).first, 413);
  EXPECT_TRUE(falsch::programme.empty());

  // 61440 bytes of text leave 4096 for the rest of the request and the key, so this one is
  // admitted.
  auto [ok, auftrag] = einreichen({{"preset", "flip"}, {"lockProtocol", std::string(60 * 1024, 'p')}}, "k");
  ASSERT_EQ(ok, 202);
  EXPECT_EQ(ende(auftrag["id"])["status"], "completed");
  EXPECT_EQ(einreichen(gross, "k").first, 413);

  // A body beyond 1 MiB is refused on every route before it is read, even when its job would be small: the
  // white space after a valid request here.
  const json zuLang = {{"error", "Der Auftrag ist zu groß: höchstens 1 MiB je Anfrage."}};
  const std::string kurz = json{{"request", {{"preset", "flip"}}}, {"clientKey", "lang"}}.dump();
  // Padded to 1048577 bytes, one above the limit.
  const std::string lang = kurz + std::string(Werkstatt::kKoerperHoechstens + 1 - kurz.size(), ' ');
  const size_t vorher = frage("GET", "/api/runs").second["runs"].size();
  EXPECT_EQ(frage("POST", "/api/run", lang), std::make_pair(413, zuLang));
  EXPECT_EQ(frage("POST", "/api/cancel", lang), std::make_pair(413, zuLang));
  EXPECT_EQ(frage("GET", "/api/status", lang), std::make_pair(413, zuLang));
  EXPECT_EQ(frage("GET", "/api/runs").second["runs"].size(), vorher);
  // Exactly 1 MiB is still read.
  auto [angenommen, neu] = frage("POST", "/api/run", lang.substr(0, Werkstatt::kKoerperHoechstens));
  EXPECT_EQ(angenommen, 202);
  EXPECT_EQ(ende(neu["id"])["status"], "completed");
}

// All records together stay within 16 MiB: with large results the oldest finished records go first, the
// client key of a dropped record admits a new job, and the job list stays small.
TEST_F(WerkstattTest, KeptRecordsStayBounded) {
  json counts = json::object();
  // Adding 1000000 keeps the numbers at seven digits, so keys are 55 characters long. With quotes,
  // colon, value and comma an entry takes 59 bytes, and 16384 of them 966656: nearly 1 MiB per
  // result, so 40 results go far beyond 16 MiB.
  for (int i = 0; i < 16 * 1024; ++i) counts[std::to_string(1000000 + i) + std::string(48, 'a')] = 1;
  falsch::setzen(json{{"counts", counts}, {"compute_seconds", 0.001}}.dump());
  std::vector<std::string> ids;
  for (int i = 0; i < 40; ++i) {
    auto [status, auftrag] = einreichen({{"preset", "flip"}}, "gross" + std::to_string(i));
    ASSERT_EQ(status, 202) << i;
    ids.push_back(auftrag["id"]);
    ASSERT_EQ(ende(ids.back())["status"], "completed") << i;
  }
  size_t behalten = 0, groesse = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    auto [status, auftrag] = frage("GET", "/api/jobs/" + ids[i]);
    if (status == 200) {
      ++behalten;
      groesse += auftrag.dump().size();
    } else {
      // Going from oldest to newest, the dropped records must form one block at the start; a 404
      // after a kept record would be a gap.
      EXPECT_EQ(behalten, 0u) << "record " << i << " dropped after a newer one was kept";
    }
  }
  EXPECT_GE(behalten, 10u);
  EXPECT_LT(behalten, ids.size());
  EXPECT_LE(groesse, Werkstatt::kAlleHoechstens);
  EXPECT_EQ(frage("GET", "/api/jobs/" + ids.back()).first, 200);
  EXPECT_EQ(frage("GET", "/api/jobs/" + ids.front()).first, 404);
  EXPECT_LE(frage("GET", "/api/runs").second.dump().size(), Werkstatt::kAlleHoechstens);
  auto [status, neu] = einreichen({{"preset", "coin"}}, "gross0");
  EXPECT_EQ(status, 202);
  EXPECT_NE(neu["id"], ids.front());
  // Waits so that the job is off the shared worker before the next test sets the fake again.
  ende(neu["id"]);
}

// Bodies nested beyond any request's need are unreadable; no value is walked or copied recursively.
TEST_F(WerkstattTest, DeeplyNestedBodiesAreRefused) {
  // 300000 bytes, well below the body limit, so the refusal comes from the depth and not from the
  // length.
  const std::string tief = std::string(150000, '[') + std::string(150000, ']');
  EXPECT_EQ(frage("POST", "/api/run", R"({"request": {"preset": "flip", "lockProtocol": )" + tief + R"(}, "clientKey": "k"})"),
            std::make_pair(400, json({{"error", "Auftrag und Auftragsnummer fehlen."}})));
  EXPECT_EQ(frage("POST", "/api/cancel", R"({"id": )" + tief + "}").first, 404);
  EXPECT_TRUE(falsch::programme.empty());
}

// Many pages at once: never two runs in the library, every admitted job ends, none is lost early.
TEST_F(WerkstattTest, ManyPagesAtOnce) {
  // The fake's highest count of simultaneous runs outlives a test, so it starts again from zero.
  falsch::hoechstensLaufend = 0;
  std::mutex lock;
  std::vector<std::string> zugelassen;
  std::vector<std::thread> faeden;
  for (int t = 0; t < 64; ++t) {
    faeden.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        std::string schluessel = "s";
        // Keys such as "s3-7" occur once among the 1280 submissions, so a 202 means a newly
        // admitted job and not the record of an earlier one.
        schluessel.append(std::to_string(t)).append("-").append(std::to_string(i));
        auto [status, auftrag] = einreichen({{"preset", t % 2 ? "coin" : "bell"}}, schluessel);
        if (status == 202) {
          std::lock_guard<std::mutex> halt(lock);
          zugelassen.push_back(auftrag["id"]);
        } else {
          EXPECT_EQ(status, 409);
        }
        frage("GET", "/api/runs");
        frage("GET", "/api/status");
        // Thirteen of the 64 threads cancel what they submitted. The job may already have ended;
        // the cancel then changes nothing.
        if (status == 202 && t % 5 == 0) frage("POST", "/api/cancel", json{{"id", auftrag["id"]}}.dump());
        if (status == 202) frage("GET", "/api/jobs/" + auftrag["id"].get<std::string>());
      }
    });
  }
  for (auto& f : faeden) f.join();
  EXPECT_EQ(falsch::hoechstensLaufend.load(), 1);
  ASSERT_FALSE(zugelassen.empty());
  std::set<std::string> einzeln(zugelassen.begin(), zugelassen.end());
  // A set drops duplicates, so equal sizes show that no id was given out twice.
  EXPECT_EQ(einzeln.size(), zugelassen.size());
  size_t erhalten = std::min<size_t>(zugelassen.size(), Werkstatt::kHoechstens);
  // The service keeps 200 records, so only the tail is looked up: with 230 admitted jobs, indexes
  // 30 to 229.
  for (size_t i = zugelassen.size() - erhalten; i < zugelassen.size(); ++i) {
    json auftrag = ende(zugelassen[i]);
    // Neither a 404 reply nor the null value of a timeout has a "status"; stopping here also keeps
    // the string conversion below from throwing on null.
    ASSERT_TRUE(auftrag.contains("status")) << "verloren: " << zugelassen[i];
    std::string s = auftrag["status"];
    EXPECT_TRUE(s == "completed" || s == "failed" || s == "cancelled") << s;
  }
}

}  // namespace
