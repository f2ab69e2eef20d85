// Cancels of one caller leave the other callers' runs alone: the job service, the Pro window and a plain
// caller (a run of the local service) share one gateway over a fake library whose runs wait for a cancel
// or for the test's release. A cancelled caller whose run still waits for the library never starts it.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "dienste/falscher_kern_testhilfe.h"
#include "dienste/werkstatt.h"
#include "gemeinsam/lieferung_testhilfe.h"
#include "profi/profi_testhilfe.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Waits until `n` runs have reached the fake library.
bool imKern(size_t n) {
  for (int i = 0; i < 30000; ++i) {
    {
      std::lock_guard<std::mutex> halt(falsch::lock);
      if (falsch::programme.size() >= n) return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class Abbruch : public profi_test::Bank {
 protected:
  void SetUp() override {
    profi_test::Bank::SetUp();
    falsch::freigeben();
    falsch::abbruchWirkt = true;
    falsch::setzen(R"({"counts": {"1": 2048}, "compute_seconds": 0.001})");
    falsch::abbrueche = 0;
    falsch::blockierenAb();
    werkstatt = Werkstatt::neu(falsch::tor());
  }
  void TearDown() override {
    falsch::freigeben();
    profi_test::Bank::TearDown();
  }

  // The Pro window's model, its runs through the fake library.
  Profi& profiModell() {
    ProfiDienste d = ProfiDienste::echt();
    d.rechnen = [](Lauf lauf) -> std::pair<Lauf, std::optional<std::vector<uint8_t>>> {
      const json a = falsch::tor().rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
      if (a.contains("error")) {
        lauf.abgebrochen = a["error"] == "Cancelled";
        lauf.fehler = lauf.abgebrochen ? "Abgebrochen." : a["error"].get<std::string>();
      } else {
        lauf.qubits = 1;
        lauf.weg = Rechenweg{};
      }
      return {std::move(lauf), std::nullopt};
    };
    Profi& p = neu(std::move(d));
    p.setzen("QUBITS 1\nH 0\n", ProgrammFormat::eigen, "Profi", std::nullopt);
    return p;
  }

  std::pair<int, json> frage(const std::string& methode, const std::string& pfad, const std::string& koerper = "") {
    return alsJson(werkstatt->antwort(methode, pfad, koerper));
  }
  std::string einreichen() {
    auto [status, auftrag] = frage("POST", "/api/run", json{{"request", {{"preset", "flip"}}}, {"clientKey", "k"}}.dump());
    EXPECT_EQ(status, 202);
    return auftrag.value("id", "");
  }
  void abbrechen(const std::string& id) {
    EXPECT_EQ(frage("POST", "/api/cancel", json{{"id", id}}.dump()), std::make_pair(200, json{{"ok", true}}));
  }
  // The job's record once the worker has ended it (the service no longer busy): read after that, since a
  // record read before may still say "running" when the job ends in between.
  json ende(const std::string& id) {
    for (int i = 0; i < 60000 && frage("GET", "/api/status").second["busy"] != false; ++i)
      std::this_thread::sleep_for(1ms);
    return frage("GET", "/api/jobs/" + id).second;
  }

  std::shared_ptr<Werkstatt> werkstatt;
};

// A plain caller (as the local service's /v1/run) holds the library; a job waits behind it and is cancelled.
TEST_F(Abbruch, AJobsCancelLeavesAPlainRunAlone) {
  auto lauf = std::async(std::launch::async, [] { return falsch::tor().rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n"); });
  ASSERT_TRUE(imKern(1));
  const std::string id = einreichen();
  abbrechen(id);
  EXPECT_EQ(frage("GET", "/api/jobs/" + id).second["status"], "cancelled");
  EXPECT_EQ(lauf.wait_for(300ms), std::future_status::timeout) << "the plain run was stopped";
  EXPECT_EQ(falsch::abbrueche.load(), 0);
  falsch::freigeben();
  EXPECT_EQ(lauf.get(), json::parse(R"({"counts": {"1": 2048}, "compute_seconds": 0.001})"));
  EXPECT_EQ(ende(id)["status"], "cancelled");
  // The cancelled job never reached the library.
  std::lock_guard<std::mutex> halt(falsch::lock);
  EXPECT_EQ(falsch::programme.size(), 1u);
}

// The Pro window's run holds the library; a job waits behind it and is cancelled.
TEST_F(Abbruch, AJobsCancelLeavesTheProWindowsRunAlone) {
  Profi& p = profiModell();
  p.rechnen();
  ASSERT_TRUE(imKern(1));
  const std::string id = einreichen();
  abbrechen(id);
  profi_test::pumpen(300);
  EXPECT_TRUE(p.laeuft()) << "the Pro window's run was stopped";
  EXPECT_EQ(falsch::abbrueche.load(), 0);
  falsch::freigeben();
  ASSERT_TRUE(fertig());
  EXPECT_EQ(p.meldung(), std::nullopt);
  EXPECT_EQ(p.verlauf().size(), 1u);
  EXPECT_EQ(ende(id)["status"], "cancelled");
  std::lock_guard<std::mutex> halt(falsch::lock);
  EXPECT_EQ(falsch::programme.size(), 1u);
}

// A job holds the library; the Pro window's run waits behind it and is cancelled; then the other way round.
TEST_F(Abbruch, TheProWindowsCancelLeavesAJobAlone) {
  Profi& p = profiModell();
  const std::string id = einreichen();
  ASSERT_TRUE(imKern(1));
  p.rechnen();
  profi_test::pumpen(100);
  p.abbrechen();
  profi_test::pumpen(100);
  EXPECT_EQ(falsch::abbrueche.load(), 0);
  EXPECT_EQ(frage("GET", "/api/jobs/" + id).second["status"], "running");
  falsch::freigeben();
  EXPECT_EQ(ende(id)["status"], "completed");
  ASSERT_TRUE(fertig());
  EXPECT_EQ(p.meldung(), "Abgebrochen.");
  {
    std::lock_guard<std::mutex> halt(falsch::lock);
    EXPECT_EQ(falsch::programme.size(), 1u) << "the cancelled Pro run reached the library";
  }

  // Each caller's own cancel still stops its own run inside the library.
  falsch::blockierenAb();
  p.rechnen();
  ASSERT_TRUE(imKern(2));
  p.abbrechen();
  ASSERT_TRUE(fertig());
  EXPECT_EQ(p.meldung(), "Abgebrochen.");
  EXPECT_EQ(falsch::abbrueche.load(), 1);
  const std::string zweiter = [&] {
    auto [status, auftrag] = frage("POST", "/api/run", json{{"request", {{"preset", "coin"}}}, {"clientKey", "k2"}}.dump());
    EXPECT_EQ(status, 202);
    return auftrag.value("id", "");
  }();
  ASSERT_TRUE(imKern(3));
  abbrechen(zweiter);
  EXPECT_EQ(falsch::abbrueche.load(), 2);
  EXPECT_EQ(ende(zweiter)["status"], "cancelled");
}

}  // namespace
