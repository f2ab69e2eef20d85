// The enabling rules over the situations a user meets, and what the store edition leaves out.
#include "shell/menue_modell.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

using menue::Fensterart;
using menue::Lage;

// Every action of the bar that the controller answers, plus the shared Control+R.
std::vector<std::string> eigeneAktionen() {
  std::vector<std::string> alle;
  // The edition with store false is the larger one, so its list covers the controller actions of
  // both.
  for (const auto& m : menue::leiste(false)) {
    for (const auto& p : m.punkte) {
      if (p.steuerung) alle.push_back(p.aktion);
    }
  }
  return alle;
}

struct Fall {
  const char* name;
  Lage lage;
  std::set<std::string> gesperrt;  // controller actions that are disabled; all others enabled
};

TEST(MenueFreigabe, ControllerItemsFollowTheActiveWindow) {
  const std::set<std::string> profiDinge = {"profiRechnen", "profiAbbrechen", "profiDateiOeffnen", "profiSichern",
                                            "profiSichernUnter"};
  const std::set<std::string> ansicht = {"start", "zurueck", "vor", "neu"};
  // The first set comes in by value, so inserting into it leaves profiDinge and ansicht unchanged
  // for the later rows.
  auto und = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // Each Lage is given in field order: active window, laeuft, zurueck, vor. In the row for the
  // running Pro window, freigegeben refuses the four view actions and profiRechnen, while
  // profiAbbrechen becomes available. Several rows for other windows set zurueck and vor to true
  // to show that history alone enables nothing.
  const Fall faelle[] = {
      {"main window, fresh", {Fensterart::haupt, false, false, false}, und(profiDinge, {"zurueck", "vor"})},
      {"main window after a navigation", {Fensterart::haupt, false, true, false}, und(profiDinge, {"vor"})},
      {"main window after going back", {Fensterart::haupt, false, false, true}, und(profiDinge, {"zurueck"})},
      {"main window while the Pro model runs", {Fensterart::haupt, true, true, true}, profiDinge},
      {"Pro window idle", {Fensterart::profi, false, true, true}, und(ansicht, {"profiAbbrechen"})},
      {"Pro window running", {Fensterart::profi, true, false, false}, und(ansicht, {"profiRechnen"})},
      {"benchmark window", {Fensterart::tempo, false, true, true}, und(ansicht, profiDinge)},
      {"benchmark window, Pro model running", {Fensterart::tempo, true, true, true}, und(ansicht, profiDinge)},
      {"reader window", {Fensterart::anderes, false, true, true}, und(ansicht, profiDinge)},
      {"no active window", {Fensterart::keins, false, false, false}, und(ansicht, profiDinge)},
  };
  for (const auto& f : faelle) {
    std::set<std::string> gesperrt;
    for (const auto& a : eigeneAktionen()) {
      if (!menue::freigegeben(a, f.lage)) gesperrt.insert(a);
    }
    // Comparing whole sets catches an action that is wrongly enabled as well as one that is
    // wrongly disabled.
    EXPECT_EQ(gesperrt, f.gesperrt) << f.name;
  }
}

TEST(MenueFreigabe, ControlRComputesOrReloadsAndNeverBoth) {
  struct R {
    Lage lage;
    bool rechnen, neu;
  };
  // In the second row the Pro model computes behind the main window: reloading stays possible,
  // because neu does not look at laeuft. In the fourth, neither action is available.
  const R faelle[] = {
      {{Fensterart::haupt, false, false, false}, false, true},
      {{Fensterart::haupt, true, false, false}, false, true},
      {{Fensterart::profi, false, false, false}, true, false},
      {{Fensterart::profi, true, false, false}, false, false},
      {{Fensterart::tempo, false, false, false}, false, false},
      {{Fensterart::keins, false, false, false}, false, false},
  };
  for (const auto& f : faelle) {
    bool rechnen = menue::freigegeben("profiRechnen", f.lage);
    bool neu = menue::freigegeben("neu", f.lage);
    EXPECT_EQ(rechnen, f.rechnen);
    EXPECT_EQ(neu, f.neu);
    // The shortcut must agree with the two items it stands for, whatever their rules say.
    EXPECT_EQ(menue::freigegeben(menue::strgR, f.lage), rechnen || neu);
  }
}

TEST(MenueFreigabe, OtherApplicationsItemsAreAlwaysOffAndTheRestOn) {
  for (Fensterart art : {Fensterart::haupt, Fensterart::profi, Fensterart::tempo, Fensterart::keins}) {
    Lage lage{art, false, false, false};
    EXPECT_FALSE(menue::freigegeben("andereAusblenden", lage));
    EXPECT_FALSE(menue::freigegeben("alleEinblenden", lage));
    // The sample mixes controller items with forwarded ones; none has a rule of its own, so they
    // all reach the final return true.
    for (const char* a : {"ueber", "loeschen", "dienstSchalten", "tempoOeffnen", "profiOeffnen", "kopieren",
                          "suchen", "ausblenden", "beenden", "hauptfensterZeigen", "cliEinrichten"}) {
      EXPECT_TRUE(menue::freigegeben(a, lage)) << a;
    }
  }
}

TEST(MenueLeiste, StoreEditionLeavesOutTheUpdateAndSetupItemsOnly) {
  auto aktionen = [](bool store) {
    std::vector<std::string> a;
    for (const auto& m : menue::leiste(store)) {
      // Separators become a dash, which both editions contain, so they never show up in the
      // difference below.
      for (const auto& p : m.punkte) a.push_back(p.trenner() ? "-" : p.aktion);
    }
    return a;
  };
  std::vector<std::string> voll = aktionen(false);
  std::vector<std::string> store = aktionen(true);
  std::vector<std::string> fehlt;
  for (const auto& a : voll) {
    if (std::find(store.begin(), store.end(), a) == store.end()) fehlt.push_back(a);
  }
  // The vector comparison also fixes the order, which follows the bar: one item from the
  // application menu, then three from Profi.
  EXPECT_EQ(fehlt, (std::vector<std::string>{"neueFassung", "cliEinrichten", "pythonEinrichten", "dienstSchalten"}));
  // The separator after "Tempo-Messung …" stays in both editions.
  const auto leiste = menue::leiste(true);
  // The reference points into the local copy of the bar, which has to outlive it. Index 2 relies
  // on the menu order in leiste.
  const auto& profi = leiste[2].punkte;
  EXPECT_EQ(profi.back().aktion, "");
  EXPECT_EQ(profi[profi.size() - 2].aktion, "tempoOeffnen");
  // Every action appears once; Control+R is the one accelerator two items share.
  std::map<std::string, int> tasten;
  std::set<std::string> gesehen;
  for (const auto& m : menue::leiste(false)) {
    for (const auto& p : m.punkte) {
      if (p.trenner()) continue;
      // insert reports false in second when the action was already there.
      EXPECT_TRUE(gesehen.insert(p.aktion).second) << p.aktion;
      if (!p.taste.empty()) ++tasten[p.taste];
    }
  }
  for (const auto& [taste, anzahl] : tasten) EXPECT_EQ(anzahl, taste == "<Control>r" ? 2 : 1) << taste;
}

TEST(MenueLeiste, ServiceTitleNamesThePortWhileItRuns) {
  EXPECT_EQ(menue::dienstTitel(true, 7746), "Lokaler Dienst (127.0.0.1:7746)");
  // A port passed for a stopped service is ignored.
  EXPECT_EQ(menue::dienstTitel(false, 7746), "Lokaler Dienst");
  EXPECT_EQ(menue::dienstTitel(false, 0), "Lokaler Dienst");
}

}  // namespace
