// The experiments and the job service through the real library.
#include <cmath>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/versuche.h"
#include "dienste/werkstatt.h"
#include "gemeinsam/lieferung_testhilfe.h"
#include "kern/kern.h"

using nlohmann::json;

namespace {

json lauf(const char* anfrage) { return Versuche::ausfuehren(Versuche::pruefen(json::parse(anfrage))); }

int64_t summe(const json& werte) {
  int64_t s = 0;
  for (const auto& [k, v] : werte.items()) s += v.get<int64_t>();
  return s;
}

TEST(VersucheEcht, TablePresets) {
  json bell = lauf(R"({"preset": "bell"})");
  EXPECT_EQ(summe(bell["value"]), 2048);
  for (const auto& [antwort, anzahl] : bell["value"].items()) EXPECT_TRUE(antwort == "00" || antwort == "11") << antwort;
  EXPECT_EQ(bell["gates"], 2);
  EXPECT_EQ(bell["implementation"], "phasenhof-core-v1");
  EXPECT_EQ(bell["output"], "samples");
  EXPECT_GT(bell["timing"]["core_compute"].get<double>(), 0.0);
  std::printf("bell: %.3f ms Kern, %.3f ms Wand\n", bell["timing"]["core_compute"].get<double>() * 1e3,
              bell["timing"]["isolated_wall"].get<double>() * 1e3);

  EXPECT_EQ(lauf(R"({"preset": "grover", "target": 2})")["value"], json({{"10", 2048}}));
  EXPECT_EQ(lauf(R"({"preset": "adder", "a": 1, "b": 1})")["value"], json({{"10", 2048}}));
  EXPECT_EQ(lauf(R"({"preset": "adder", "a": 1, "b": 0})")["value"], json({{"01", 2048}}));
  EXPECT_EQ(lauf(R"({"preset": "flip"})")["value"], json({{"1", 2048}}));
  EXPECT_EQ(lauf(R"({"preset": "undo"})")["value"], json({{"0", 2048}}));
  json muenze = lauf(R"({"preset": "coin"})")["value"];
  EXPECT_EQ(summe(muenze), 2048);
  EXPECT_EQ(muenze.size(), 2u);
}

TEST(VersucheEcht, SearchFindsItsTarget) {
  json suche = lauf(R"({"preset": "suche", "searchQubits": 6, "target": 3})");
  EXPECT_EQ(suche["qubits"], 6);
  EXPECT_FALSE(suche.contains("gates"));
  EXPECT_TRUE(suche["timing"].contains("classical_search_wall"));
  const double p = std::pow(std::sin(13 * std::asin(1.0 / 8)), 2);
  EXPECT_NEAR(p, 0.99659, 1e-5);
  int64_t treffer = suche["value"].value("000011", int64_t(0));
  double sigma = std::sqrt(2048 * p * (1 - p));
  EXPECT_NEAR(double(treffer), 2048 * p, 5 * sigma + 1) << suche["value"].dump();
  EXPECT_EQ(summe(suche["value"]), 2048);

  json schloss = lauf(R"({"preset": "suche", "searchQubits": 20, "purpose": "lock", "target": 123456})");
  EXPECT_TRUE(schloss["timing"].contains("classical_search_wall"));
  EXPECT_GT(schloss["value"].value("00011110001001000000", int64_t(0)), 2000) << schloss["value"].dump().substr(0, 200);
  std::printf("Schloss mit 20 Qubits: %.1f ms Kern, %.1f ms Wand, klassisch %.3f ms\n",
              schloss["timing"]["core_compute"].get<double>() * 1e3, schloss["timing"]["isolated_wall"].get<double>() * 1e3,
              schloss["timing"]["classical_search_wall"].get<double>() * 1e3);
}

TEST(VersucheEcht, PlaygroundAndQuestions) {
  json kreis = lauf(R"({"preset": "circuit", "qubits": 2, "program": "H0.CX0-1"})");
  EXPECT_EQ(kreis["gates"], 2);
  EXPECT_EQ(kreis["shots"], 2048);
  EXPECT_EQ(summe(kreis["value"]) + kreis["rest"].get<int64_t>(), 2048);
  for (const auto& [antwort, anzahl] : kreis["value"].items()) EXPECT_TRUE(antwort == "00" || antwort == "11");

  // The network method answers, or its refusal reaches the page as the library's text.
  try {
    json amp = lauf(R"({"preset": "circuit", "qubits": 2, "program": "H0.CX0-1", "frage": {"art": "amplitude", "bits": "00"}})");
    EXPECT_EQ(amp["output"], "netz");
    EXPECT_NEAR(amp["ergebnis"]["amplitude"][0].get<double>(), 1 / std::sqrt(2.0), 1e-12) << amp.dump();
    json eins = lauf(R"({"preset": "circuit", "qubits": 2, "program": "X0", "frage": {"art": "amplitude", "bits": "01"}})");
    EXPECT_NEAR(eins["ergebnis"]["amplitude"][0].get<double>(), 1.0, 1e-12) << eins.dump();
    json null = lauf(R"({"preset": "circuit", "qubits": 2, "program": "X0", "frage": {"art": "amplitude", "bits": "10"}})");
    EXPECT_NEAR(null["ergebnis"]["amplitude"][0].get<double>(), 0.0, 1e-12) << null.dump();
  } catch (const VersuchFehler& f) {
    EXPECT_EQ(f.text.rfind("Der Rechenkern lehnte ab: ", 0), 0u) << f.text;
    std::printf("Netzfragen: %s\n", f.text.c_str());
  }
}

// Submits a request through the job service as a page does and polls until it has left "running".
json alsAuftrag(const json& anfrage, const std::string& schluessel) {
  Werkstatt& w = Werkstatt::shared();
  auto [status, auftrag] = alsJson(w.antwort("POST", "/api/run", json{{"request", anfrage}, {"clientKey", schluessel}}.dump()));
  if (status != 202) return auftrag;
  const std::string pfad = "/api/jobs/" + auftrag["id"].get<std::string>();
  for (int i = 0; i < 24000 && auftrag["status"] == "running"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auftrag = alsJson(w.antwort("GET", pfad, std::nullopt)).second;
  }
  return auftrag;
}

json python(const std::string& befehl) {
  FILE* p = popen(befehl.c_str(), "r");
  std::string text;
  char puffer[65536];
  size_t n;
  while (p && (n = fread(puffer, 1, sizeof puffer, p)) > 0) text.append(puffer, n);
  if (!p || pclose(p) != 0) return nullptr;
  return json::parse(text);
}

// Block questions about random playground circuits, asked through the job service, against a numpy state
// vector: the page's bits put the highest qubit first, the library's the lowest.
TEST(VersucheEcht, BlockQuestionsAgreeWithAStateVector) {
  const json faelle = python("/usr/bin/python3 " + PH_TESTDATA + "/netz_fragen.py 40 20261212");
  if (faelle.is_null()) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  int nr = 0;
  for (const json& f : faelle) {
    SCOPED_TRACE(f["programm"].get<std::string>() + " " + f["block"].dump());
    const json frage = {{"art", "block"}, {"offen", f["block"]["offen"]}, {"bits", f["block"]["bits"]}};
    const json auftrag = alsAuftrag({{"preset", "circuit"}, {"qubits", f["qubits"]}, {"program", f["programm"]}, {"frage", frage}},
                                    "block-" + std::to_string(nr++));
    ASSERT_EQ(auftrag["status"], "completed") << auftrag.dump();
    const json& ergebnis = auftrag["ergebnis"];
    EXPECT_EQ(ergebnis["bits"], f["block"]["bits"]);
    EXPECT_EQ(ergebnis["offen"], f["block"]["offen"]);
    const json& p = ergebnis["p"];
    ASSERT_EQ(p.size(), f["block"]["p"].size());
    double summe = 0;
    for (size_t o = 0; o < p.size(); ++o) {
      EXPECT_NEAR(p[o].get<double>(), f["block"]["p"][o].get<double>(), 1e-12) << o;
      summe += f["block"]["p"][o].get<double>();
    }
    EXPECT_NEAR(ergebnis["blocksumme"].get<double>(), summe, 1e-12);
  }
}

// Exact answers to random playground circuits: every answer is one the numpy state vector gives a
// probability above 1e-12, written highest qubit first; a circuit without superposition answers its one
// basis state every time. Skipped while the library answers that it has no such question.
TEST(VersucheEcht, ExactAnswersAreAnswersOfTheStateVector) {
  const json faelle = python("/usr/bin/python3 " + PH_TESTDATA + "/netz_fragen.py 20 20261213");
  if (faelle.is_null()) GTEST_SKIP() << "no numpy for /usr/bin/python3";
  const json frage = {{"art", "antworten"}, {"anzahl", 8}};
  const json fest = alsAuftrag({{"preset", "circuit"}, {"qubits", 3}, {"program", "X0.CX0-2.SWAP1-2"}, {"frage", frage}},
                               "antworten-fest");
  if (fest["status"] == "failed" &&
      fest.value("error", "") == "Der Rechenkern lehnte ab: Tensor-network questions are not available in this build")
    GTEST_SKIP() << fest["error"];
  ASSERT_EQ(fest["status"], "completed") << fest.dump();
  EXPECT_EQ(fest["ergebnis"]["antworten"], json(std::vector<std::string>(8, "011")));
  int nr = 0;
  for (const json& f : faelle) {
    SCOPED_TRACE(f["programm"].get<std::string>());
    const json auftrag = alsAuftrag({{"preset", "circuit"}, {"qubits", f["qubits"]}, {"program", f["programm"]}, {"frage", frage}},
                                    "antworten-" + std::to_string(nr++));
    ASSERT_EQ(auftrag["status"], "completed") << auftrag.dump();
    const json& antworten = auftrag["ergebnis"]["antworten"];
    ASSERT_EQ(antworten.size(), 8u) << auftrag["ergebnis"].dump();
    for (const json& a : antworten) EXPECT_TRUE(f["wahrscheinlich"].contains(a.get<std::string>())) << a;
  }
}

// This program's end closes the job service as the application's does, so that a job a test leaves
// running is not inside the library while the statics are destroyed.
class DienstSchliessen : public ::testing::Environment {
  void TearDown() override { Werkstatt::schliessen(); }
};
[[maybe_unused]] ::testing::Environment* const dienstSchliessen =
    ::testing::AddGlobalTestEnvironment(new DienstSchliessen);

// In a child process: the service closes while its job waits for the library behind another caller's run
// (as the end of a test or of the application may find it), then a job is given after closing; ends
// through exit(), with a status naming the first check that failed.
[[noreturn]] void schliessenWaehrendEinesLaufs() {
  Werkstatt& w = Werkstatt::shared();
  json andere;
  // Far more rounds than the best count, so the run is certainly still going when the service closes.
  std::thread profi([&] { andere = Kern::rechnen("PHASENHOF_CORE_V1 24 2048 42 grover 4711 80000\n\n"); });
  for (int i = 0; i < 48000 && Kern::fortschritt() <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (Kern::fortschritt() <= 0) std::_Exit(2);
  auto einreichen = [&](const char* schluessel) {
    return alsJson(w.antwort("POST", "/api/run", json{{"request", {{"preset", "bell"}}}, {"clientKey", schluessel}}.dump()));
  };
  auto auftrag = [&](const json& a) { return alsJson(w.antwort("GET", "/api/jobs/" + a["id"].get<std::string>(), std::nullopt)).second; };
  const auto [status, vorher] = einreichen("vorher");
  if (status != 202) std::_Exit(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the idle worker takes the job meanwhile
  Werkstatt::schliessen();
  // A job the worker had not taken yet never runs: then nothing cancelled the other run either.
  const bool genommen = auftrag(vorher)["status"] != "running";
  if (!genommen) {
    if (Kern::fortschritt() <= 0) std::_Exit(8);  // closing must have left the other run alone
    Kern::abbrechen();
  }
  profi.join();
  if (genommen && andere.value("error", "") != "Cancelled") std::_Exit(4);
  if (genommen && alsJson(w.antwort("GET", "/api/status", std::nullopt)).second["busy"] != false) std::_Exit(5);
  const auto [spaeterStatus, spaeter] = einreichen("danach");
  if (spaeterStatus != 202 && spaeterStatus != 409) std::_Exit(6);
  Werkstatt::schliessen();  // waits until the worker has taken the job, which must not have run
  if (spaeterStatus == 202 && auftrag(spaeter)["status"] != "running") std::_Exit(7);
  std::exit(0);
}

// A process that closes the service and then ends does so cleanly: the job's runs are cancelled and waited
// for before the statics (the library's among them) are destroyed; a job given after closing never runs.
TEST(WerkstattEchtDeathTest, ClosingEndsTheJobBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(schliessenWaehrendEinesLaufs(), ::testing::ExitedWithCode(0), "");
}

// A cancel of the running job reaches the library; the record is "cancelled" at once and stays so.
TEST(WerkstattEcht, CancelStopsALargeLockSearch) {
  Werkstatt& w = Werkstatt::shared();
  auto einreichen = [&](const char* schluessel) {
    json koerper = {{"request", {{"preset", "suche"}, {"searchQubits", 27}, {"purpose", "lock"}, {"target", 4711}}},
                    {"clientKey", schluessel}};
    return alsJson(w.antwort("POST", "/api/run", koerper.dump()));
  };
  // A run without instructions leaves the progress at 0, so a rise shows that the search is in the library.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  auto [status, auftrag] = einreichen("a");
  ASSERT_EQ(status, 202);
  const std::string id = auftrag["id"];
  // Cancelled once the search runs in the library, however long a busy machine takes to get it there.
  for (const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(240);
       Kern::fortschritt() <= 0 && std::chrono::steady_clock::now() < bis;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(Kern::fortschritt(), 0.0) << "the search did not begin";
  auto beginn = std::chrono::steady_clock::now();
  EXPECT_EQ(alsJson(w.antwort("POST", "/api/cancel", json{{"id", id}}.dump())).first, 200);
  json abgebrochen = alsJson(w.antwort("GET", "/api/jobs/" + id, std::nullopt)).second;
  EXPECT_EQ(abgebrochen["status"], "cancelled");
  EXPECT_TRUE(abgebrochen.contains("completedAt"));
  EXPECT_EQ(einreichen("a"), std::make_pair(202, abgebrochen));
  // How soon the run stops is the library's matter (it looks at the cancel between its passes); the
  // record must meanwhile stay cancelled and the service closed to other pages. A page's job is taken
  // again only once the cancelled run has left the library: that may happen between any two requests, so
  // the first job taken ends the watch (it is a short one, and it is a new job, not the cancelled one).
  // Sanitizer builds run a pass many times slower; the bound only keeps a stuck run from hanging the test.
  auto andereSeite = [&] {
    return alsJson(w.antwort("POST", "/api/run", json{{"request", {{"preset", "bell"}}}, {"clientKey", "b"}}.dump()));
  };
  std::optional<double> sekunden;
  while (!sekunden && std::chrono::steady_clock::now() - beginn < std::chrono::seconds(240)) {
    const auto [status, andere] = andereSeite();
    if (status == 202) {
      EXPECT_NE(andere["id"], id);
      sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
    } else {
      EXPECT_EQ(status, 409) << andere.dump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_TRUE(sekunden) << "the cancelled run still held the service after 240 s";
  std::printf("Abbruch bis Ende des Laufs: %.0f ms\n", *sekunden * 1e3);
  // The short job taken at the end runs to its end; the cancelled record is still the same.
  for (const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(240);
       alsJson(w.antwort("GET", "/api/status", std::nullopt)).second["busy"] == true &&
       std::chrono::steady_clock::now() < bis;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(alsJson(w.antwort("GET", "/api/jobs/" + id, std::nullopt)).second, abgebrochen);
}

}  // namespace

namespace {

// A cancel belongs to its job: cancelling a job that waits while another caller's run holds the library (as a
// Pro-window run would) leaves that run alone, and the job never starts.
TEST(WerkstattEcht, CancelOfAWaitingJobLeavesTheRunThatHoldsTheLibrary) {
  Werkstatt& w = Werkstatt::shared();
  for (int i = 0; i < 48000 && alsJson(w.antwort("GET", "/api/status", std::nullopt)).second["busy"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a job of another test may still end
  // A run without instructions leaves the progress at 0, so a rise shows that the other run has begun.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  json andere;
  // A second or more of rounds (far more than the best count).
  std::thread profi([&] { andere = Kern::rechnen("PHASENHOF_CORE_V1 24 2048 42 grover 4711 8000\n\n"); });
  for (int i = 0; i < 48000 && Kern::fortschritt() <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  json koerper = {{"request", {{"preset", "bell"}}}, {"clientKey", "geteilt"}};
  auto [status, auftrag] = alsJson(w.antwort("POST", "/api/run", koerper.dump()));
  EXPECT_EQ(status, 202) << auftrag.dump();
  if (status == 202) {
    EXPECT_EQ(alsJson(w.antwort("POST", "/api/cancel", json{{"id", auftrag["id"]}}.dump())).first, 200);
  }
  EXPECT_LT(Kern::fortschritt(), 1.0) << "the other run ended before the cancel";
  profi.join();
  EXPECT_FALSE(andere.contains("error")) << andere.dump().substr(0, 200);
  if (status != 202) return;
  for (int i = 0; i < 48000 && alsJson(w.antwort("GET", "/api/status", std::nullopt)).second["busy"] == true; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const json danach = alsJson(w.antwort("GET", "/api/jobs/" + auftrag["id"].get<std::string>(), std::nullopt)).second;
  EXPECT_EQ(danach["status"], "cancelled");
  EXPECT_FALSE(danach.contains("value"));
}

}  // namespace
