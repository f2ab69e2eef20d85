// A caller's halt for its children: the halted caller's child stops with everything it started, another
// caller's child runs to its end, and the halted caller starts no child afterwards.
#include "plattform/kind_halt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "plattform/kindprozess.h"
#include "plattform/prozesse_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

using namespace std::chrono_literals;

KindAuftrag sh(const std::string& skript) {
  KindAuftrag a;
  a.programm = "/bin/sh";
  a.argumente = {"-c", skript};
  // Far longer than any test here waits for: a child still running at its limit was not stopped.
  a.grenze = 300s;
  a.nachfrist = 300ms;
  return a;
}

TEST(KindHalt, StopsTheChildrenOfItsScopeOnly) {
  testhilfe::TemporaererOrdner ort("phasenhof-kind-halt");
  const std::string marke = prozesse::marke("kind-halt");
  const std::filesystem::path weiter = ort.pfad() / "weiter";
  KindHalt halt;
  std::atomic<bool> laeuft{false};
  auto angehalten = std::async(std::launch::async, [&] {
    const HaltFuer fuer(halt);
    KindAuftrag a = sh("(sleep 300; echo enkel) & echo da; sleep 300");
    a.umgebung = {{marke.substr(0, marke.find('=')), marke.substr(marke.find('=') + 1)}};
    a.beiAusgabe = [&](std::string_view) { laeuft = true; };
    const KindErgebnis erstes = kindLaufen(a);
    // The scope starts nothing more.
    const KindErgebnis danach = kindLaufen(sh("echo nie"));
    return std::make_pair(erstes, danach);
  });
  // Another caller's child, which ends when the test says so.
  auto anderer = std::async(std::launch::async, [&] {
    return kindLaufen(sh("while [ ! -e '" + weiter.string() + "' ]; do sleep 0.05; done; echo fertig"));
  });
  const auto bis = std::chrono::steady_clock::now() + 120s;
  while (!laeuft && std::chrono::steady_clock::now() < bis) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(laeuft) << "the child did not start";

  halt.anhalten();
  EXPECT_TRUE(halt.angehalten());
  const auto [erstes, danach] = angehalten.get();
  EXPECT_TRUE(erstes.gestartet);
  EXPECT_TRUE(erstes.angehalten);
  EXPECT_FALSE(erstes.zeitUeberschritten);
  EXPECT_FALSE(erstes.beendet);
  EXPECT_EQ(erstes.ausgabe, "da\n");
  EXPECT_FALSE(danach.gestartet);
  EXPECT_TRUE(danach.angehalten);
  // Nothing the halted child started is left.
  EXPECT_EQ(prozesse::text(prozesse::uebrigNach(marke, 10s)), "");

  std::ofstream(weiter) << "los";
  const KindErgebnis andere = anderer.get();
  EXPECT_FALSE(andere.angehalten);
  EXPECT_EQ(andere.status, 0);
  EXPECT_EQ(andere.ausgabe, "fertig\n");
}

}  // namespace
}  // namespace plattform
