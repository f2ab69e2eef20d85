// The local service's own routes over real sockets, with the real library and job service.
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/dienst_netz_testhilfe.h"
#include "dienste/lokaler_dienst.h"
#include "kern/kern.h"
#include "shell/schema.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// In an ideal Bell pair both qubits agree in each shot, so only 00 and 11 can come up and the
// product of the two Z values is +1. The count checks and the expectation test below rest on this.
const std::string kBell =
    "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0], q[1];\nmeasure q -> c;\n";

// One service, held in a static pointer, answers the whole suite. The tests therefore share its
// jobs and the library's progress, and work left running by one test would be seen by the next.
class WegeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const uint16_t erster = testnetz::freierBlock(10);
    ASSERT_NE(erster, 0);
    LokalerDienst::Optionen o;
    o.ersterPort = erster;
    // Reports run at once on the thread that makes them. No main loop runs in this test, so a
    // report posted to one would not arrive and the wait below would not end.
    o.melden = [](std::function<void()> f) { f(); };
    dienst = new LokalerDienst(o);
    std::promise<std::optional<std::string>> ergebnis;
    // The callback holds the promise by reference, which works because get() keeps this function
    // from returning before the value is set.
    dienst->starten([&](std::optional<std::string> f) { ergebnis.set_value(f); });
    ASSERT_EQ(ergebnis.get_future().get(), std::nullopt);
  }
  static void TearDownTestSuite() {
    delete dienst;
    dienst = nullptr;
  }

  static testnetz::Antwort frage(const std::string& methode, const std::string& pfad, const std::string& koerper = "") {
    return testnetz::fragen(dienst->port(), testnetz::anfrage(methode, pfad, dienst->port(), koerper));
  }
  static testnetz::Antwort rechne(const json& koerper) { return frage("POST", "/v1/run", koerper.dump()); }

  // Each shot adds one to a single outcome, so the sum over the outcomes must give the shots run:
  // for example 1020 for 00 and 1028 for 11 make 2048.
  static int64_t summe(const json& counts) {
    int64_t s = 0;
    for (const auto& [_, n] : counts.items()) s += n.get<int64_t>();
    return s;
  }

  static LokalerDienst* dienst;
};
LokalerDienst* WegeTest::dienst = nullptr;

TEST_F(WegeTest, InfoListsVersionCapabilitiesAndFourRoutes) {
  const auto a = frage("GET", "/v1/info");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["version"], Kern::version());
  // The counts of qubits that fit follow the free memory, which a busy machine changes between two asks.
  auto fest = [](json f) {
    for (const char* k : {"cpu_dense_qubits", "gpu_bytes", "gpu_dense_qubits"}) f.erase(k);
    return f;
  };
  // Asked for by itself, because fest() drops the key on both sides and the comparison below would
  // not notice its absence.
  EXPECT_TRUE(a.json["faehigkeiten"].contains("cpu_dense_qubits"));
  EXPECT_EQ(fest(a.json["faehigkeiten"]), fest(Kern::faehigkeiten()));
  EXPECT_EQ(a.json["wege"], (json{"GET /v1/info", "POST /v1/run", "POST /v1/expectation", "/api/… wie phasenhof.example"}));
  // Compact, keys sorted: the body is the parsed object written again.
  EXPECT_EQ(a.koerper, a.json.dump());
}

TEST_F(WegeTest, BellRunCountsAndDefaults) {
  const auto a = rechne({{"program", kBell}});
  ASSERT_EQ(a.status, 200) << a.koerper;
  const json& r = a.json;
  EXPECT_EQ(summe(r["counts"]), 2048);
  for (const auto& [text, _] : r["counts"].items()) EXPECT_TRUE(text == "00" || text == "11") << text;
  EXPECT_EQ(r["qubits"], 2);
  EXPECT_EQ(r["shots"], 2048);
  EXPECT_EQ(r["seed"], 1);
  for (const char* k : {"method", "device", "precision"}) EXPECT_TRUE(r[k].is_string()) << k;
  EXPECT_TRUE(r["norm_error"].is_number());
  for (const char* k : {"parse", "simulate", "sample", "total"}) EXPECT_TRUE(r["seconds"][k].is_number()) << k;
  EXPECT_EQ(a.koerper, r.dump());
}

TEST_F(WegeTest, SettingsClampsAndRefusals) {
  struct Fall {
    json koerper;
    int status;
    json erwartet;  // an object: the whole reply; a number: the shots run
  };
  const json einstellung = {{"error", "precision exact|single, device auto|cpu|gpu"}};
  const json fehlt = {{"error", "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text."}};
  // The number of shots is held between 1 and 1048576, so 0 and -5 give 1 and 5000000 gives
  // 1048576. A whole number written as 7.0 counts as 7, while 2.5, 1e30, text, null and true are
  // passed over for the default 2048. Precision and device are treated differently: an unknown
  // word is refused rather than replaced, and case matters, as "GPU" shows.
  const std::vector<Fall> faelle = {
      {{{"program", kBell}, {"shots", 0}}, 200, 1},
      {{{"program", kBell}, {"shots", -5}}, 200, 1},
      {{{"program", kBell}, {"shots", 5000000}}, 200, 1048576},
      {{{"program", kBell}, {"shots", 2.5}}, 200, 2048},
      {{{"program", kBell}, {"shots", "100"}}, 200, 2048},
      {{{"program", kBell}, {"shots", 7.0}}, 200, 7},
      {{{"program", kBell}, {"shots", 1e30}}, 200, 2048},
      {{{"program", kBell}, {"shots", nullptr}}, 200, 2048},
      {{{"program", kBell}, {"shots", true}}, 200, 2048},
      {{{"program", kBell}, {"precision", "double"}}, 400, einstellung},
      {{{"program", kBell}, {"device", "GPU"}}, 400, einstellung},
      {{{"program", kBell}, {"precision", "single"}, {"device", "cpu"}}, 200, 2048},
      {{{"program", 5}}, 400, fehlt},
      {json::object(), 400, fehlt},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.koerper.dump());
    const auto a = rechne(f.koerper);
    EXPECT_EQ(a.status, f.status);
    if (f.erwartet.is_object()) {
      EXPECT_EQ(a.json, f.erwartet);
    } else {
      EXPECT_EQ(a.json["shots"], f.erwartet);
      // The counts are added up as well, so a limit that is only reported and not applied to the
      // run would fail here.
      EXPECT_EQ(summe(a.json["counts"]), f.erwartet.get<int64_t>());
    }
  }
  for (const std::string& roh : {std::string(""), std::string("kein json"), std::string("[1]")}) {
    EXPECT_EQ(frage("POST", "/v1/run", roh).json, fehlt) << roh;
  }
}

TEST_F(WegeTest, SeedIsEchoedAsSentAndRunsAtLeastOne) {
  const auto null = rechne({{"program", "QUBITS 3\nH 0\nH 1\nH 2\n"}, {"seed", 0}});
  const auto eins = rechne({{"program", "QUBITS 3\nH 0\nH 1\nH 2\n"}, {"seed", 1}});
  EXPECT_EQ(null.json["seed"], 0);
  EXPECT_EQ(eins.json["seed"], 1);
  // Three qubits after H give eight equally likely outcomes, so over 2048 shots two different
  // seeds would hardly ever give the same counts. Equal counts show that seed 0 ran as seed 1,
  // although the reply still says 0.
  EXPECT_EQ(null.json["counts"], eins.json["counts"]);
  EXPECT_EQ(rechne({{"program", "QUBITS 1\nH 0\n"}, {"seed", -9}}).json["seed"], -9);
}

TEST_F(WegeTest, ProgramErrorsCarryTheirLine) {
  auto a = rechne({{"program", "OPENQASM 2.0;\nqreg q[2];\nfoo q[0];\n"}});
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.json, (json{{"error", "Zeile 3: unbekanntes Gatter 'foo'"}, {"line", 3}}));
  // 61 is one above the limit of 60. This error belongs to no line, so the field is present with
  // null instead of being left out.
  a = rechne({{"program", "QUBITS 61\nH 0\n"}});
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.json, (json{{"error", "Höchstens 60 Qubits."}, {"line", nullptr}}));
}

TEST_F(WegeTest, FormatIsOpenQasmWheneverTheTextNamesIt) {
  std::string klein = kBell;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : klein) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lower case goes to the OpenQASM reader, which wants the word in capitals on line 1; so does a native
  // program that mentions the word in a comment.
  for (const std::string& text : {klein, std::string("# kein OpenQasm\nQUBITS 1\nH 0\n")}) {
    const auto a = rechne({{"program", text}});
    EXPECT_EQ(a.status, 400) << text;
    EXPECT_EQ(a.json["line"], 1) << text;
  }
  EXPECT_EQ(rechne({{"program", "# kein Qasm\nQUBITS 1\nH 0\n"}}).status, 200);
}

TEST_F(WegeTest, Expectation) {
  auto a = frage("POST", "/v1/expectation", json{{"program", kBell}, {"pauli", "Z0 Z1"}}.dump());
  ASSERT_EQ(a.status, 200) << a.koerper;
  EXPECT_EQ(a.json["pauli"], "Z0 Z1");
  // Z0 Z1 multiplies the two signs: 00 gives (+1)(+1) and 11 gives (-1)(-1), so the value is 1 for
  // the state before the measurement at the end of kBell.
  EXPECT_NEAR(a.json["value"].get<double>(), 1.0, 1e-12);
  a = frage("POST", "/v1/expectation", json{{"program", kBell}, {"pauli", "x0"}}.dump());
  EXPECT_EQ(a.json["pauli"], "X0");
  EXPECT_NEAR(a.json["value"].get<double>(), 0.0, 1e-12);
  // Settings of the request are not read.
  a = frage("POST", "/v1/expectation", json{{"program", kBell}, {"pauli", "Z0"}, {"precision", "double"}}.dump());
  EXPECT_EQ(a.status, 200);

  const json fehlen = {{"error", "„program“ und „pauli“ (zum Beispiel \"Z0 Z1\") fehlen."}};
  EXPECT_EQ(frage("POST", "/v1/expectation", json{{"program", kBell}}.dump()).json, fehlen);
  EXPECT_EQ(frage("POST", "/v1/expectation", json{{"pauli", "Z0"}}.dump()).json, fehlen);
  a = frage("POST", "/v1/expectation", json{{"program", kBell}, {"pauli", "Z7"}}.dump());
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.json.size(), 1u);
  // Here M, an instruction of the native format, is enough for the refusal, while the closing
  // measure of kBell passes above.
  a = frage("POST", "/v1/expectation", json{{"program", "QUBITS 2\nH 0\nM 0 0\n"}, {"pauli", "Z0"}}.dump());
  EXPECT_EQ(a.json, (json{{"error", "Erwartungswerte rechnet die App für Programme ohne Messung mittendrin."}}));
}

TEST_F(WegeTest, RoutesAreExactAndNothingIsNormalised) {
  // The two texts tell which part answered: paths that begin with /api/ get "Nicht gefunden.", the
  // others the hint at /v1/info.
  const json unbekannt = {{"error", "Unbekannter Weg. GET /v1/info zeigt alle."}};
  const json nichtGefunden = {{"error", "Nicht gefunden."}};
  struct Fall {
    std::string methode, pfad;
    json erwartet;
  };
  // If dots were resolved or %2e decoded, /api/../v1/info and /%2e%2e/v1/info would become
  // /v1/info and answer with 200. A trailing slash and a method in lower case also miss, since
  // both are compared as sent.
  const std::vector<Fall> faelle = {
      {"GET", "/v1/run", unbekannt},          {"POST", "/v1/info", unbekannt},
      {"get", "/v1/info", unbekannt},         {"GET", "/v1/info/", unbekannt},
      {"GET", "/v1/../x", unbekannt},         {"GET", "/%2e%2e/v1/info", unbekannt},
      {"GET", "/index.html", unbekannt},      {"GET", "/api/../v1/info", nichtGefunden},
      {"GET", "/api/%2e%2e/status", nichtGefunden}, {"DELETE", "/api/status", nichtGefunden},
  };
  for (const Fall& f : faelle) {
    const auto a = frage(f.methode, f.pfad);
    EXPECT_EQ(a.status, 404) << f.methode << " " << f.pfad;
    EXPECT_EQ(a.json, f.erwartet) << f.methode << " " << f.pfad;
  }
}

// Bodies nested far beyond any route's need are unreadable, on every route that reads a body; the
// service answers each and goes on.
TEST_F(WegeTest, DeeplyNestedBodiesAreRefusedAndTheServiceLives) {
  const std::string tief(150000, '[');
  const std::string zu(150000, ']');
  struct Fall {
    std::string pfad, koerper;
    int status;
    json antwort;
  };
  // The second row is the telling one: its program is good and the deep value sits under a key the
  // run does not need, so a body that was read would give 200. /api/cancel shows the refusal as a
  // job that is not found, with 404.
  const std::vector<Fall> faelle = {
      {"/v1/run", "{\"program\":" + tief + zu + "}", 400,
       {{"error", "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text."}}},
      {"/v1/run", "{\"program\":\"QUBITS 1\\nH 0\\n\",\"x\":" + tief + zu + "}", 400,
       {{"error", "„program“ fehlt: OpenQASM oder Phasenhof-Format als Text."}}},
      {"/v1/expectation", "{\"pauli\":" + tief + zu + "}", 400,
       {{"error", "„program“ und „pauli“ (zum Beispiel \"Z0 Z1\") fehlen."}}},
      {"/api/run", "{\"request\":{\"preset\":\"flip\",\"lockProtocol\":" + tief + zu + "},\"clientKey\":\"tief\"}",
       400, {{"error", "Auftrag und Auftragsnummer fehlen."}}},
      {"/api/cancel", "{\"id\":" + tief + zu + "}", 404, {{"error", "Auftrag nicht gefunden."}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.pfad + " " + f.koerper.substr(0, 40));
    const auto a = frage("POST", f.pfad, f.koerper);
    EXPECT_EQ(a.status, f.status);
    EXPECT_EQ(a.json, f.antwort);
  }
  EXPECT_EQ(frage("GET", "/v1/info").status, 200);
}

TEST_F(WegeTest, JobStatusIsTheSchemeOnes) {
  const Schema schema(std::filesystem::temp_directory_path());
  const Lieferung ueberSchema = schema.beantworten("GET", "/api/status", std::nullopt);
  const auto a = frage("GET", "/api/status");
  EXPECT_EQ(a.status, ueberSchema.status);
  EXPECT_EQ(a.json, json::parse(ueberSchema.daten));
  EXPECT_EQ(frage("GET", "/api/mac").json, json::parse(schema.beantworten("GET", "/api/mac", std::nullopt).daten));
}

// A job admitted while a long run of the service holds the library, then cancelled: the job is dropped
// before it reaches the library, and the service's run goes on to its answer.
TEST_F(WegeTest, CancellingAWaitingJobLeavesTheServiceRunAlone) {
  // A second or so of dense work.
  std::string lang = "QUBITS 20\n";
  // 160 layers of 20 rotations and 19 CX make 6240 instructions. The angle is put together as
  // text, so layer 0 turns by 0.1, layer 9 by 0.10 and the last by 0.160; none is zero.
  for (int schicht = 0; schicht < 160; ++schicht) {
    for (int q = 0; q < 20; ++q) lang += "RX " + std::to_string(q) + " 0." + std::to_string(schicht + 1) + "\n";
    for (int q = 0; q + 1 < 20; ++q) lang += "CX " + std::to_string(q) + " " + std::to_string(q + 1) + "\n";
  }
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  // The reply may take long under a sanitizer: reading the program alone then takes many seconds.
  auto lauf = std::async(std::launch::async, [&] {
    return testnetz::fragen(dienst->port(),
                            testnetz::anfrage("POST", "/v1/run", dienst->port(), json{{"program", lang}, {"shots", 1}}.dump()),
                            300s);
  });
  // The job comes while the service's run is inside the library, so it waits for the library.
  const auto bis = std::chrono::steady_clock::now() + 240s;
  // The loop ends on the first progress, on an early end of the run or after 240 s; wait_for(20ms)
  // is also its pause.
  while (Kern::fortschritt() <= 0.0 && lauf.wait_for(20ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < bis) {
  }
  // A timeout means that the run is still going. Otherwise the job would find the library free and
  // the test would prove nothing.
  ASSERT_EQ(lauf.wait_for(0s), std::future_status::timeout);
  const auto auftrag = frage("POST", "/api/run", json{{"request", {{"preset", "flip"}}}, {"clientKey", "dienst-abbruch"}}.dump());
  ASSERT_EQ(auftrag.status, 202) << auftrag.koerper;
  const std::string id = auftrag.json["id"];
  const auto abbruch = frage("POST", "/api/cancel", json{{"id", id}}.dump());
  EXPECT_EQ(abbruch.json, (json{{"ok", true}}));
  ASSERT_EQ(lauf.wait_for(0s), std::future_status::timeout) << "the service's run ended before the cancel";
  EXPECT_EQ(frage("GET", "/api/jobs/" + id).json["status"], "cancelled");

  const auto a = lauf.get();
  EXPECT_EQ(a.status, 200) << a.koerper;
  EXPECT_EQ(summe(a.json["counts"]), 1);
  // The job never ran: it stays cancelled, without result fields, and the service is free again.
  for (int i = 0; i < 3000 && frage("GET", "/api/status").json["busy"] == true; ++i) std::this_thread::sleep_for(10ms);
  const json danach = frage("GET", "/api/jobs/" + id).json;
  EXPECT_EQ(danach["status"], "cancelled");
  EXPECT_FALSE(danach.contains("value"));
}

}  // namespace
