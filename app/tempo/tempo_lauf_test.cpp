// A benchmark run on stand-in services: which cases and competitors it takes, its step count, the lanes
// it opens, how a competitor's answer becomes a time, cancelling, the hints, and the end of the run.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "plattform/ansage.h"
#include "plattform/dateien.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "tempo/tempo.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Gegner gegner(const std::string& key) {
  for (const GegnerArt& a : Gegner::arten())
    if (a.key == key) return Gegner{a.key, a.name, "9.9", "/py/x", a.genau};
  return {};
}

struct TempoLauf : tempo_test::Bank {
  // A case list of the given (name, qubits) entries; a negative count leaves "qubits" out.
  fs::path liste(const std::vector<std::pair<std::string, int>>& faelle) {
    json l = json::array();
    for (const auto& [name, qubits] : faelle) {
      json f = {{"case", name}, {"gates", json::array({json::array({"h", {0}, json::array()})})}};
      if (qubits >= 0) f["qubits"] = qubits;
      l.push_back(f);
    }
    const fs::path p = ort / "faelle.json";
    std::ofstream(p) << l.dump();
    return p;
  }

  // A model whose search finds `keys` (all ticked) on these services.
  std::unique_ptr<Tempo> modell(TempoDienste d, const std::vector<std::string>& keys = {}) {
    json probe = json::object();
    for (const std::string& k : keys) probe[k == "lightning-einfach" ? "lightning" : k] = "9.9";
    d.kandidaten = [] { return std::vector<std::string>{"/py/x"}; };
    auto messen = d.ausfuehren;
    d.ausfuehren = [messen, probe](const std::string& python, const std::vector<std::string>& a, double grenze,
                                   const TempoDienste::Zeile& zeile) -> std::optional<SkriptAntwort> {
      if (a == std::vector<std::string>{"probe"}) return SkriptAntwort{0, probe.dump() + "\n"};
      return messen(python, a, grenze, zeile);
    };
    auto t = std::make_unique<Tempo>(std::move(d));
    t->suchen();
    EXPECT_TRUE(tempo_test::warteBis([&] { return !t->suchtPython(); }, 120000));
    return t;
  }

  static bool fertig(Tempo& t) { return tempo_test::warteBis([&] { return !t.laeuft(); }, 120000); }
};

TEST_F(TempoLauf, ChosenCasesCompetitorsStepsAndLanes) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"A 25", 25}, {"ohne", -1}, {"B 26", 26}, {"C 29", 29}, {"D 24", 24}});
  std::mutex sperre;
  std::vector<std::vector<std::string>> aufrufe;
  d.ausfuehren = [&](const std::string& python, const std::vector<std::string>& a, double grenze,
                     const TempoDienste::Zeile& zeile) -> std::optional<SkriptAntwort> {
    {
      std::lock_guard halt(sperre);
      std::vector<std::string> aufruf = {python};
      aufruf.insert(aufruf.end(), a.begin(), a.end());
      aufruf.push_back(std::to_string(static_cast<int>(grenze)));
      aufrufe.push_back(aufruf);
    }
    zeile("BEREIT");
    zeile("LAUF 0.5");
    return SkriptAntwort{0, "BEREIT\nLAUF 0.5\n{\"outer\": 1.25}\n"};
  };
  auto t = modell(d, {"qsim", "kokkos", "aer"});
  ASSERT_EQ(t->gefunden().size(), 3u);
  t->setzeGewaehlt({"kokkos", "qsim"});
  t->setzeUmfang(TempoUmfang::gruendlich);

  std::vector<LaufendeBahn> bahnen;
  t->signal_laufend_changed().connect([&] {
    if (t->laufend() && (bahnen.empty() || bahnen.back().bahn != t->laufend()->bahn ||
                         bahnen.back().fall != t->laufend()->fall))
      bahnen.push_back(*t->laufend());
  });
  t->starten();
  EXPECT_TRUE(t->laeuft());
  EXPECT_EQ(t->gesamt(), 3 * 2 + 4 * 3);
  EXPECT_EQ(t->erledigt(), 0);
  ASSERT_EQ(t->zwischen().size(), 3u);
  EXPECT_EQ(t->zwischen()[2].fall, "D 24");
  EXPECT_EQ(t->zwischenGegner(), (std::vector<Gegner>{gegner("qsim"), gegner("kokkos")}));
  // A second start while running changes nothing.
  t->setzeUmfang(TempoUmfang::kurz);
  t->starten();
  EXPECT_EQ(t->gesamt(), 18);
  ASSERT_TRUE(fertig(*t));

  EXPECT_EQ(t->erledigt(), t->gesamt());
  ASSERT_TRUE(t->bericht());
  const TempoBericht& b = *t->bericht();
  EXPECT_EQ(b.umfang, TempoUmfang::gruendlich);
  EXPECT_TRUE(b.vollstaendig);
  EXPECT_EQ(b.gegner, t->zwischenGegner());
  ASSERT_EQ(b.faelle.size(), 3u);
  for (const TempoFall& f : b.faelle) {
    EXPECT_EQ(f.kernExakt, (std::vector<double>{0.5, 0.5})) << f.fall;
    EXPECT_EQ(f.kernEinfach, (std::vector<double>{0.5, 0.5})) << f.fall;
    EXPECT_EQ(f.gegner.at("qsim"), (Zeit{1.25, false, std::nullopt}));
  }
  EXPECT_EQ(b.faelle[1].qubits, 26);

  // Lanes in order: library at the start, qsim and kokkos per case, library at the end.
  std::vector<std::string> reihe;
  for (const LaufendeBahn& l : bahnen) reihe.push_back(l.fall + "/" + l.bahn + "/" + std::to_string(l.laeufe));
  const std::vector<std::string> erwartet = {
      "A 25/kern-exakt/6", "A 25/kern-einfach/6", "B 26/kern-exakt/6", "B 26/kern-einfach/6", "D 24/kern-exakt/6",
      "D 24/kern-einfach/6", "A 25/qsim/12", "B 26/qsim/12", "D 24/qsim/12", "A 25/kokkos/6", "B 26/kokkos/1",
      "D 24/kokkos/6", "A 25/kern-exakt/6", "A 25/kern-einfach/6", "B 26/kern-exakt/6", "B 26/kern-einfach/6",
      "D 24/kern-exakt/6", "D 24/kern-einfach/6"};
  EXPECT_EQ(reihe, erwartet);
  EXPECT_TRUE(bahnen[0].bereit);
  EXPECT_FALSE(bahnen[6].bereit);  // a competitor's lane is ready with the script's BEREIT
  EXPECT_EQ(aufrufe.size(), 6u);
  EXPECT_EQ(aufrufe[0], (std::vector<std::string>{"/py/x", "messen", "qsim", d.faelle.string(), "A 25", "330"}));
  EXPECT_FALSE(t->laufend());
  EXPECT_EQ(t->schritt(), "");
  EXPECT_EQ(plattform::letzteAnsage(), "Tempo-Messung fertig");
  EXPECT_EQ(tempo_json::lesenText(*plattform::liesDatei(letzter(), 1 << 20)), b);
}

TEST_F(TempoLauf, ScopeKurzLeavesOutLargerCasesWithoutCompetitorsFourStepsACase) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 20", 20}, {"Q 21", 21}, {"Q 24", 24}, {"Q 16", 16}});
  auto t = modell(d, {"aer"});
  t->setzeGewaehlt({});
  std::vector<std::string> schritte;
  t->signal_schritt_changed().connect([&] { schritte.push_back(t->schritt()); });
  t->starten();
  EXPECT_EQ(t->gesamt(), 8);
  ASSERT_TRUE(fertig(*t));
  EXPECT_TRUE(t->bericht()->gegner.empty());
  ASSERT_EQ(t->bericht()->faelle.size(), 2u);
  EXPECT_EQ(t->bericht()->faelle[1].fall, "Q 16");
  const std::vector<std::string> erwartet = {
      "Phasenhof-Kern, Anfang: Q 20", "Phasenhof-Kern einfach, Anfang: Q 20", "Phasenhof-Kern, Anfang: Q 16",
      "Phasenhof-Kern einfach, Anfang: Q 16", "Phasenhof-Kern, Ende: Q 20", "Phasenhof-Kern einfach, Ende: Q 20",
      "Phasenhof-Kern, Ende: Q 16", "Phasenhof-Kern einfach, Ende: Q 16", ""};
  EXPECT_EQ(schritte, erwartet);
}

TEST_F(TempoLauf, CompetitorAnswersBecomeTimes) {
  struct Fall {
    const char* was;
    std::optional<SkriptAntwort> antwort;
    Zeit zeit;
  };
  const Zeit kaputt{std::nullopt, false, "lief nicht durch"};
  const std::vector<Fall> faelle = {
      {"outer", SkriptAntwort{0, "BEREIT\n{\"outer\": 1.25}\n"}, Zeit{1.25, false, std::nullopt}},
      {"trailing empty line", SkriptAntwort{0, "{\"outer\": 2}\n\n"}, Zeit{2.0, false, std::nullopt}},
      {"no JSON at the end", SkriptAntwort{0, "{\"outer\": 1.25}\nTschuess\n"}, kaputt},
      {"failed with a result", SkriptAntwort{1, "{\"outer\": 1.25}\n"}, kaputt},
      {"negative time", SkriptAntwort{0, "{\"outer\": -2.5}\n"}, kaputt},
      {"zero time", SkriptAntwort{0, "{\"outer\": 0}\n"}, kaputt},
      {"huge time", SkriptAntwort{0, "{\"outer\": 1e300}\n"}, kaputt},
      {"longer than the limit", SkriptAntwort{0, "{\"outer\": 330.5}\n"}, kaputt},
      {"at the limit", SkriptAntwort{0, "{\"outer\": 330}\n"}, Zeit{330.0, false, std::nullopt}},
      {"killed by a signal", SkriptAntwort{9, ""}, kaputt},
      {"over the limit", SkriptAntwort{-9, ""}, Zeit{300.0, true, std::nullopt}},
      {"not started", std::nullopt, kaputt},
  };
  for (const Fall& f : faelle) {
    TempoDienste d = tempo_test::stille();
    d.faelle = liste({{"Q 4", 4}});
    d.ausfuehren = [&](const std::string&, const std::vector<std::string>&, double, const TempoDienste::Zeile&) {
      return f.antwort;
    };
    auto t = modell(d, {"aer"});
    t->starten();
    ASSERT_TRUE(fertig(*t));
    EXPECT_EQ(t->bericht()->faelle[0].gegner.at("aer"), f.zeit) << f.was;
    EXPECT_TRUE(t->bericht()->vollstaendig) << f.was;
  }
}

TEST_F(TempoLauf, ReadyAndRunLinesMoveTheLiveLane) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}});
  d.kernMessen = [](const json&, bool, const std::function<void(double)>&) { return std::optional<double>(0.1); };
  d.ausfuehren = [](const std::string&, const std::vector<std::string>&, double, const TempoDienste::Zeile& zeile) {
    // Times no measurement gives ("LAUF 1e300", "LAUF 1e-9") move nothing.
    for (const char* z : {"Laden …", "BEREIT", "LAUF 0.25", "LAUF kaputt", "LAUF 1e300", "LAUF 1/6 0.5", "LAUF 1e-9",
                          "BEREIT\r"})
      zeile(z);
    return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 0.5}"});
  };
  auto t = modell(d, {"lightning"});
  t->setzeGewaehlt({"lightning"});
  std::vector<LaufendeBahn> stand;
  t->signal_laufend_changed().connect([&] {
    if (t->laufend() && t->laufend()->bahn == "lightning") stand.push_back(*t->laufend());
  });
  t->starten();
  ASSERT_TRUE(fertig(*t));
  ASSERT_EQ(stand.size(), 4u);
  EXPECT_FALSE(stand[0].bereit);
  EXPECT_FALSE(stand[0].laufStart);
  EXPECT_TRUE(stand[1].bereit);
  EXPECT_TRUE(stand[1].laufStart);
  EXPECT_EQ(stand[2].fertig, 1);
  EXPECT_EQ(stand[2].letzter, 0.25);
  EXPECT_EQ(stand[3].fertig, 2);
  EXPECT_EQ(stand[3].letzter, 0.5);
  EXPECT_EQ(stand[3].laeufe, 6);
}

TEST_F(TempoLauf, CancelInTheCompetitorPhaseKeepsWhatWasMeasured) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}, {"Q 5", 5}});
  std::atomic<int> kernAbgebrochen{0};
  std::atomic<int> gestartet{0};
  d.ausfuehren = [&](const std::string&, const std::vector<std::string>&, double, const TempoDienste::Zeile&) {
    ++gestartet;
    // The script runs on while the window cancels.
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (kernAbgebrochen.load() == 0 && std::chrono::steady_clock::now() < bis)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 3}"});
  };
  auto t = modell(d, {"aer", "qsim"});
  sigc::connection einmal = t->signal_schritt_changed().connect([&] {
    if (t->schritt() != "Qiskit Aer: Q 4") return;
    t->abbrechen();
    ++kernAbgebrochen;
    einmal.disconnect();
  });
  t->starten();
  ASSERT_TRUE(fertig(*t));
  const TempoBericht& b = *t->bericht();
  EXPECT_FALSE(b.vollstaendig);
  EXPECT_EQ(t->meldung(), "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war.");
  // The script already running went on to its end; nothing after it started, no "Ende" phase.
  EXPECT_EQ(gestartet.load(), 1);
  EXPECT_EQ(b.faelle[0].gegner.size(), 1u);
  EXPECT_TRUE(b.faelle[1].gegner.empty());
  for (const TempoFall& f : b.faelle) EXPECT_EQ(f.kernExakt.size(), 1u) << f.fall;
  EXPECT_LT(t->erledigt(), t->gesamt());
  // Stored all the same; the next start shows it.
  EXPECT_EQ(tempo_ablage::laden(), b);
  EXPECT_EQ(Tempo(tempo_test::stille()).bericht(), b);
  // The next run clears the message and the cancel request.
  t->starten();
  EXPECT_FALSE(t->meldung());
  ASSERT_TRUE(fertig(*t));
  EXPECT_TRUE(t->bericht()->vollstaendig);
}

// The stored data are deleted while a run measures (a competitor's script that goes on until the test lets
// it go): the run is dropped at once, before its script has ended: no run, step, case or lane shows any
// more, and the message says why nothing shows. Its report is neither shown nor stored, not when its thread
// ends and not at the next start, and what that thread still does changes nothing of a run begun meanwhile,
// which is shown and stored as usual.
TEST_F(TempoLauf, ARunUnderWayWhenTheStoredDataAreDeletedIsDroppedAtOnce) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}, {"Q 5", 5}});
  auto frei = std::make_shared<std::atomic<bool>>(true);
  auto gehalten = std::make_shared<std::atomic<int>>(0);  // scripts that ended after being held
  d.ausfuehren = [frei, gehalten](const std::string&, const std::vector<std::string>&, double,
                                  const TempoDienste::Zeile&) {
    if (!frei->load()) {
      const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!frei->load() && std::chrono::steady_clock::now() < bis)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++*gehalten;
    }
    return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 3}"});
  };
  // The dropped run's machine record, should its report ever show.
  auto verworfen = std::make_shared<std::atomic<bool>>(false);
  d.macAngaben = [verworfen] {
    return std::map<std::string, std::string>{{"modell", verworfen->load() ? "Verworfen" : "Prüfstand"}};
  };
  auto t = modell(d, {"aer"});
  t->starten();
  ASSERT_TRUE(fertig(*t)) << "the first run did not end";
  ASSERT_TRUE(tempo_ablage::laden());

  frei->store(false);
  verworfen->store(true);
  bool geloescht = false;
  const std::string fallen =
      "Abgebrochen. Die Messung lief, als die gemerkten Angaben gelöscht wurden; ihr Ergebnis ist verworfen.";
  sigc::connection einmal = t->signal_schritt_changed().connect([&] {
    if (t->schritt() != "Qiskit Aer: Q 4") return;
    einmal.disconnect();
    EXPECT_TRUE(tempo_ablage::allesLoeschen().empty());
    t->vergessen();
    // At once, while its script still runs.
    EXPECT_FALSE(t->laeuft());
    EXPECT_EQ(t->schritt(), "");
    EXPECT_FALSE(t->laufend());
    EXPECT_TRUE(t->zwischen().empty());
    EXPECT_TRUE(t->zwischenGegner().empty());
    EXPECT_FALSE(t->bericht());
    EXPECT_EQ(t->meldung(), fallen);
    EXPECT_EQ(gehalten->load(), 0);
    geloescht = true;
  });
  t->starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return geloescht; })) << "no deletion during the run";
  EXPECT_FALSE(t->laeuft());
  EXPECT_EQ(t->meldung(), fallen);

  // What the dropped run's thread does when its script ends shows nowhere.
  int gezeigt = 0;
  for (auto* signal : {&t->signal_laeuft_changed(), &t->signal_schritt_changed(), &t->signal_zwischen_changed(),
                       &t->signal_laufend_changed(), &t->signal_bericht_changed(), &t->signal_meldung_changed()})
    signal->connect([&] { ++gezeigt; });
  frei->store(true);
  ASSERT_TRUE(tempo_test::warteBis([&] { return gehalten->load() == 1; })) << "the dropped run's script did not end";
  tempo_test::pumpen(300);
  EXPECT_EQ(gezeigt, 0);
  EXPECT_FALSE(t->bericht());
  EXPECT_EQ(t->meldung(), fallen);
  EXPECT_FALSE(tempo_ablage::laden());
  EXPECT_FALSE(fs::exists(tempo_ablage::ordner() / "letzter.json"));
  EXPECT_FALSE(Tempo(tempo_test::stille()).bericht());

  verworfen->store(false);
  t->starten();
  ASSERT_TRUE(fertig(*t)) << "the run after the deletion did not end";
  ASSERT_TRUE(t->bericht());
  EXPECT_TRUE(t->bericht()->vollstaendig);
  EXPECT_EQ(t->bericht()->mac.at("modell"), "Prüfstand");
  EXPECT_EQ(tempo_ablage::laden(), t->bericht());
}

// A run dropped while its script is held, and a run started right after it: the new run goes its whole
// way and is stored, whatever the dropped run's thread does as its script ends.
TEST_F(TempoLauf, ARunStartedRightAfterADroppedOneIsItsOwn) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}, {"Q 5", 5}});
  auto erster = std::make_shared<std::atomic<bool>>(true);  // the first script call waits for `frei`
  auto frei = std::make_shared<std::atomic<bool>>(false);
  auto gehalten = std::make_shared<std::atomic<int>>(0);
  d.ausfuehren = [erster, frei, gehalten](const std::string&, const std::vector<std::string>& a, double,
                                          const TempoDienste::Zeile&) {
    if (a.size() == 4 && erster->exchange(false)) {
      const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!frei->load() && std::chrono::steady_clock::now() < bis)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++*gehalten;
    }
    return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 3}"});
  };
  auto t = modell(d, {"aer"});
  bool geloescht = false;
  sigc::connection einmal = t->signal_schritt_changed().connect([&] {
    if (t->schritt() != "Qiskit Aer: Q 4") return;
    einmal.disconnect();
    t->vergessen();
    geloescht = true;
  });
  t->starten();
  ASSERT_TRUE(tempo_test::warteBis([&] { return geloescht; }));
  t->starten();
  EXPECT_TRUE(t->laeuft());
  EXPECT_FALSE(t->meldung());
  ASSERT_TRUE(fertig(*t)) << "the second run did not end";
  frei->store(true);
  ASSERT_TRUE(tempo_test::warteBis([&] { return gehalten->load() == 1; }));
  tempo_test::pumpen(300);
  ASSERT_TRUE(t->bericht());
  EXPECT_TRUE(t->bericht()->vollstaendig);
  for (const TempoFall& f : t->bericht()->faelle) {
    EXPECT_EQ(f.kernExakt.size(), 2u) << f.fall;
    EXPECT_EQ(f.gegner.at("aer").s, 3) << f.fall;
  }
  EXPECT_FALSE(t->laeuft());
  EXPECT_FALSE(t->meldung());
  EXPECT_EQ(tempo_ablage::laden(), t->bericht());
}

// A cancel that comes during the run's very last step still cuts the run short: the report says so, with or
// without competitors. That step waits until the cancel has reached the services.
TEST_F(TempoLauf, ACancelDuringTheLastStepIsNoCompleteRun) {
  struct Fall {
    std::vector<std::string> gegner;
    std::string schritt;
  };
  const std::vector<Fall> faelle = {
      {{"aer"}, "Qiskit Aer: Q 5"},
      {{}, "Phasenhof-Kern einfach, Ende: Q 5"},
  };
  for (const Fall& fall : faelle) {
    TempoDienste d = tempo_test::stille();
    d.faelle = liste({{"Q 4", 4}, {"Q 5", 5}});
    auto abgebrochen = std::make_shared<std::atomic<bool>>(false);
    auto gewartet = std::make_shared<std::atomic<bool>>(false);
    const auto warteAufAbbruch = [abgebrochen, gewartet] {
      gewartet->store(true);
      const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!abgebrochen->load() && std::chrono::steady_clock::now() < bis)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // The last step: the competitor's script for "Q 5", or the second simple core measurement of "Q 5".
    auto kern = d.kernMessen;
    auto einfachQ5 = std::make_shared<int>(0);
    d.kernMessen = [kern, warteAufAbbruch, einfachQ5](const json& f, bool einfach,
                                                      const std::function<void(double)>& beiLauf) {
      if (einfach && f.at("case") == "Q 5" && ++*einfachQ5 == 2) warteAufAbbruch();
      return kern(f, einfach, beiLauf);
    };
    d.ausfuehren = [warteAufAbbruch](const std::string&, const std::vector<std::string>& a, double,
                                     const TempoDienste::Zeile&) {
      if (a.size() == 4 && a[3] == "Q 5") warteAufAbbruch();
      return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 3}"});
    };
    auto t = modell(d, fall.gegner);
    sigc::connection einmal = t->signal_schritt_changed().connect([&] {
      if (t->schritt() != fall.schritt) return;
      t->abbrechen();
      abgebrochen->store(true);
      einmal.disconnect();
    });
    t->starten();
    ASSERT_TRUE(fertig(*t)) << fall.schritt;
    EXPECT_TRUE(gewartet->load()) << fall.schritt;
    EXPECT_FALSE(t->bericht()->vollstaendig) << fall.schritt;
    EXPECT_EQ(t->meldung(), "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war.") << fall.schritt;
  }
}

// A report that cannot be stored is said in the window's message, after the cancel notice when there is
// one, and the earlier report stays. Where the test runs as root, a read-only tmpfs over the folder stands
// in for the folder the user may not write (without mounting: the folder made a file, so no path leads in).
TEST_F(TempoLauf, AReportThatIsNotStoredIsSaidAndTheEarlierOneStays) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}, {"Q 5", 5}});
  // In the last run the competitor's script runs until the window cancels.
  auto warten = std::make_shared<std::atomic<bool>>(false);
  auto abgebrochen = std::make_shared<std::atomic<bool>>(false);
  d.ausfuehren = [warten, abgebrochen](const std::string&, const std::vector<std::string>&, double,
                                       const TempoDienste::Zeile&) {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (warten->load() && !abgebrochen->load() && std::chrono::steady_clock::now() < bis)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::optional<SkriptAntwort>(SkriptAntwort{0, "{\"outer\": 3}"});
  };
  auto t = modell(d, {"aer"});
  t->starten();
  ASSERT_TRUE(fertig(*t));
  EXPECT_FALSE(t->nichtGespeichert());
  const fs::path ordner = letzter().parent_path();
  const std::string frueher = *plattform::liesDatei(letzter(), 1 << 20);

  std::string grund = "keine Berechtigung";
  std::optional<plattform::testhilfe::KleinesDateisystem> klein;
  if (geteuid() == 0) {
    klein.emplace(ordner, "300k");
    if (klein->bereit()) {
      std::ofstream(letzter(), std::ios::binary) << frueher;
      ASSERT_TRUE(klein->nurLesbar());
      grund = "schreibgeschütztes Dateisystem";
    } else {
      fs::remove_all(ordner);
      std::ofstream(ordner) << "kein Ordner";
      grund = "ein Teil des Pfads ist kein Ordner";
    }
  } else {
    fs::permissions(ordner, fs::perms::owner_write, fs::perm_options::remove);
  }
  const std::string meldung = "Der Bericht ließ sich nicht speichern: " + letzter().string() + " (" + grund + ").";
  t->starten();
  ASSERT_TRUE(fertig(*t));
  EXPECT_EQ(t->nichtGespeichert(), meldung);
  EXPECT_EQ(t->meldung(), meldung);
  ASSERT_TRUE(t->bericht());
  if (grund != "ein Teil des Pfads ist kein Ordner") {
    EXPECT_EQ(*plattform::liesDatei(letzter(), 1 << 20), frueher);
  }

  warten->store(true);
  sigc::connection einmal = t->signal_schritt_changed().connect([&] {
    if (t->schritt() != "Qiskit Aer: Q 4") return;
    t->abbrechen();
    abgebrochen->store(true);
    einmal.disconnect();
  });
  t->starten();
  ASSERT_TRUE(fertig(*t));
  EXPECT_FALSE(t->bericht()->vollstaendig);
  EXPECT_EQ(t->meldung(), "Abgebrochen. Das Ergebnis zeigt, was bis dahin gemessen war. " + meldung);
  klein.reset();
  fs::permissions(ordner, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(TempoLauf, HintsOfStartAndEndAndTheSpreadNote) {
  TempoDienste d = tempo_test::stille();
  d.faelle = liste({{"Q 4", 4}});
  std::atomic<int> aufruf{0};
  d.zustand = [&] {
    return ++aufruf == 1 ? std::vector<std::string>{"Andere Programme rechneten gerade mit, Last 2.1."}
                         : std::vector<std::string>{"Der Rechner lief am Akku. Mit Netzteil rechnen Rechner oft schneller.",
                                                    "Andere Programme rechneten gerade mit, Last 5.7."};
  };
  std::atomic<int> messung{0};
  d.kernMessen = [&](const json&, bool einfach, const std::function<void(double)>&) {
    // Exact 1.0 at the start and 1.6 at the end; single times far apart count not.
    const int n = messung++;
    return std::optional<double>(einfach ? (n < 2 ? 1.0 : 9.0) : (n < 2 ? 1.0 : 1.6));
  };
  auto t = modell(d);
  t->starten();
  ASSERT_TRUE(fertig(*t));
  EXPECT_EQ(t->bericht()->hinweise,
            (std::vector<std::string>{"Andere Programme rechneten gerade mit, Last 2.1.",
                                      "Der Rechner lief am Akku. Mit Netzteil rechnen Rechner oft schneller.",
                                      "Unser Kern lag zwischen Anfang und Ende der Messung teils mehr als 1,5-fach "
                                      "auseinander. Es zählt der langsamere Wert."}));
  EXPECT_EQ(t->bericht()->mac.at("modell"), "Prüfstand");
}

TEST_F(TempoLauf, UnreadableCaseListOnlyLeavesAMessage) {
  for (const std::string& inhalt : {std::string(), std::string("{\"case\": 1}"), std::string("[1, 2]"), std::string("[")}) {
    TempoDienste d = tempo_test::stille();
    d.faelle = ort / "faelle.json";
    if (!inhalt.empty()) std::ofstream(d.faelle) << inhalt;
    Tempo t(d);
    int geaendert = 0;
    t.signal_laeuft_changed().connect([&] { ++geaendert; });
    t.starten();
    EXPECT_EQ(t.meldung(), "Die Schaltungen der Messung fehlen in der App.") << inhalt;
    EXPECT_FALSE(t.laeuft());
    EXPECT_EQ(geaendert, 0);
    EXPECT_EQ(t.gesamt(), 1);
    fs::remove(d.faelle);
  }
}

}  // namespace
