// The particle lab and the wall through the job service and the real library.
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/teilchenlabor.h"
#include "dienste/werkstatt.h"
#include "gemeinsam/lieferung_testhilfe.h"

using nlohmann::json;

namespace {

// Submits a request to the job service and waits for its record.
json auftrag(const json& anfrage, const std::string& schluessel) {
  Werkstatt& w = Werkstatt::shared();
  // The client key differs between the calls in these tests, so each one names a job of its own.
  auto [status, eingang] = alsJson(w.antwort("POST", "/api/run", json{{"request", anfrage}, {"clientKey", schluessel}}.dump()));
  EXPECT_EQ(status, 202) << eingang.dump();
  const std::string id = eingang.value("id", "");
  // 24000 polls with 5 ms pauses wait at least two minutes. The first status other than "running"
  // ends the loop, a failed job or a missing status included, so callers must still check for
  // "completed". After a timeout the null value returned fails that check too.
  for (int i = 0; i < 24000; ++i) {
    json satz = alsJson(w.antwort("GET", "/api/jobs/" + id, std::nullopt)).second;
    if (satz.value("status", "") != "running") return satz;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "job did not finish";
  return {};
}

// The keys are exactly the six that Teilchenlabor::pruefen() demands; one more or one fewer would
// be refused.
json labor(int plaetze, const char* start, int ww, int un, int schritte) {
  return {{"preset", "teilchenlabor"}, {"sites", plaetze}, {"start", start},
          {"wechselwirkung", ww},      {"unordnung", un},  {"schritte", schritte}};
}

TEST(TeilchenlaborEcht, SixteenSitesAgainstFreeFermions) {
  json e = auftrag(labor(16, "damm", 0, 0, 40), "damm16");
  ASSERT_EQ(e["status"], "completed") << e.dump();
  // 8 occupied sites to set plus 40 steps of 15 bonds, each a single XXZ line: 8 + 600 = 608.
  EXPECT_EQ(e["gates"], 608);
  EXPECT_EQ(e["teilchen"], 8);
  // The number of ways to place 8 particles on 16 sites.
  EXPECT_EQ(e["feld"], 12870);
  ASSERT_EQ(e["dichte"].size(), 21u);
  EXPECT_EQ(e["dichte"][20].size(), 16u);
  EXPECT_EQ(e["pruefung"]["art"], "freie-fermionen");
  EXPECT_LE(e["pruefung"]["abweichung"].get<double>(), 1e-7);
  // The dam start fills sites 0 to 7, so the right half begins empty.
  EXPECT_EQ(e["rechts"][0], 0.0);
  EXPECT_EQ(e["rechts"][1], 0.3939);
  EXPECT_EQ(e["rechts"][2], 0.9018);
  EXPECT_EQ(e["method"], "sector");
  std::printf("16 Plätze, Damm, 40 Schritte: Kern %.1f ms, Wand %.1f ms, Abweichung %.2e (%s)\n",
              e["timing"]["core_compute"].get<double>() * 1e3, e["timing"]["isolated_wall"].get<double>() * 1e3,
              e["pruefung"]["abweichung"].get<double>(), e["device"].dump().c_str());

  json u = auftrag(labor(16, "damm", 0, 10, 40), "unordnung16");
  ASSERT_EQ(u["status"], "completed") << u.dump();
  // Disorder adds 16 RZ lines to each of the 40 steps: 608 + 640 = 1248.
  EXPECT_EQ(u["gates"], 1248);
  EXPECT_EQ(u["pruefung"]["art"], "freie-fermionen");

  json n = auftrag(labor(16, "neel", 15, 5, 40), "neel16");
  ASSERT_EQ(n["status"], "completed") << n.dump();
  // Every second site is occupied, so 8, 10, 12 and 14 make four particles on the right. With
  // interaction the free-fermion reference no longer applies, which leaves the particle number as
  // the check.
  EXPECT_EQ(n["rechts"][0], 4.0);
  EXPECT_EQ(n["pruefung"]["art"], "teilchenzahl");

  json p = auftrag(labor(60, "paar", 0, 0, 40), "paar60");
  ASSERT_EQ(p["status"], "completed") << p.dump();
  EXPECT_EQ(p["teilchen"], 2);
  // Two particles on 60 sites have 60 * 59 / 2 = 1770 placements, which keeps this long chain
  // small.
  EXPECT_EQ(p["feld"], 1770);
  EXPECT_EQ(p["pruefung"]["art"], "freie-fermionen");
}

TEST(TeilchenlaborEcht, WallOnFortySites) {
  json e = auftrag({{"preset", "wand"}, {"sites", 40}, {"wechselwirkung", 0}}, "wand40");
  ASSERT_EQ(e["status"], "completed") << e.dump().substr(0, 400);
  // The library refuses a late run with "A connected group of qubits is wider ..."; with any other text
  // the job fails, so this also pins that wording.
  ASSERT_TRUE(e["wand"].is_number_integer()) << e.dump();
  // The list stops just short of the wall: a wall at 9 goes with 8 entries. The cast relies on the
  // integer check above.
  EXPECT_EQ(e["reihe"].size() + 1, e["wand"].get<size_t>());
  for (const json& r : e["reihe"]) EXPECT_TRUE(r["bond"].is_number_integer()) << r.dump();
  std::printf("Wand auf 40 Plätzen: %s, %.2f s, Zeilen %s\n", e["wand"].dump().c_str(),
              e["timing"]["isolated_wall"].get<double>(), e["reihe"].dump().c_str());
}

// The memory refusal of the library, whose wording ("does not fit") the lab reads.
TEST(TeilchenlaborEcht, LibraryTextsItMatches) {
  Kern::Tor& kern = Kern::tor();
  // 30 particles on 60 sites have about 1.2e17 placements, far beyond any memory, so a single gate
  // is enough to provoke the refusal. It comes back as an "error" field in the answer.
  std::string gross = "PHASENHOF_CORE_V1 60 1 5 reihe 30 1 1\n";
  for (int i = 0; i < 30; ++i) gross += "X " + std::to_string(i) + "\n";
  gross += "XXZ 0 1 0.35 0.0\n";
  json zuGross = kern.rechnen(gross);
  ASSERT_TRUE(zuGross.contains("error")) << zuGross.dump().substr(0, 300);
  EXPECT_NE(zuGross["error"].get<std::string>().find("does not fit"), std::string::npos) << zuGross.dump();
}

}  // namespace
