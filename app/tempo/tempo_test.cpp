// The benchmark model's storage on temporary data and settings folders: the first start, a stored report
// that cannot be read (kept aside), forgetting and deleting, a chosen Python environment.
#include "tempo/tempo.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <fstream>

#include <gtest/gtest.h>

#include "plattform/dateien.h"
#include "plattform/ordner.h"
#include "plattform/python_kandidaten.h"
#include "plattform/unlesbar.h"
#include "plattform/vorgaben.h"
#include "tempo/tempo_ablage.h"
#include "tempo/tempo_json.h"
#include "tempo/tempo_testhilfe.h"
#include "tempo/tempo_texte.h"

namespace {

namespace fs = std::filesystem;
using tempo_test::Bank;

TempoBericht bericht(bool vollstaendig) {
  TempoBericht b;
  b.datum = *plattform::leseIsoSekunden("2026-12-13T06:00:00Z");
  b.umfang = TempoUmfang::kurz;
  TempoFall f;
  f.fall = "QFT 16";
  f.qubits = 16;
  f.kernExakt = {0.25};
  b.faelle = {f};
  b.dauer = 3;
  b.vollstaendig = vollstaendig;
  return b;
}

void schreiben(const fs::path& datei, const std::string& inhalt) { std::ofstream(datei) << inhalt; }

using TempoModell = Bank;

TEST_F(TempoModell, FirstStartWithoutStoredReport) {
  Tempo t(tempo_test::stille());
  EXPECT_FALSE(t.bericht());
  EXPECT_EQ(t.gesamt(), 1);
  EXPECT_EQ(t.erledigt(), 0);
  EXPECT_EQ(t.umfang(), TempoUmfang::kurz);
  EXPECT_TRUE(t.gewaehlt().empty());
  EXPECT_TRUE(t.gefunden().empty());
  EXPECT_FALSE(t.laeuft());
  EXPECT_FALSE(t.suchtPython());
  EXPECT_FALSE(t.meldung());
  EXPECT_FALSE(t.laufend());
}

// The copies kept aside in the storage folder.
std::vector<fs::path> aufbewahrte() {
  std::vector<fs::path> gefunden;
  for (const auto& e : fs::directory_iterator(tempo_ablage::ordner())) {
    if (e.path().filename().string().rfind("letzter.json.unlesbar-", 0) == 0) gefunden.push_back(e.path());
  }
  return gefunden;
}

TEST_F(TempoModell, StoredReportThatCannotBeReadIsNoneAndKeptAsideWithAMessageBeforeTheNextReport) {
  const std::string gut = *tempo_json::text(bericht(true));
  const std::string ohneHinweise = [&] {
    auto d = nlohmann::json::parse(gut);
    d.erase("hinweise");
    return d.dump();
  }();
  std::string latin1 = gut;
  latin1.replace(latin1.find("QFT 16"), 6, "QFT \xC4" "16");
  const std::vector<std::pair<const char*, std::string>> faelle = {
      {"leer", ""},
      {"nur eine Klammer", "{"},
      {"kein Objekt", "[1,2]"},
      {"ohne Pflichtfeld", ohneHinweise},
      {"mit einer Zeile davor", "Bericht vom Montag\n" + gut},
      {"mitten abgeschnitten", gut.substr(0, gut.size() / 2)},
      {"mit Bytes, die kein UTF-8 sind", latin1},
  };
  for (const auto& [name, kaputt] : faelle) {
    SCOPED_TRACE(name);
    fs::remove_all(tempo_ablage::ordner());
    plattform::unlesbar::abholen();
    schreiben(tempo_ablage::ordner() / "letzter.json", kaputt);
    EXPECT_FALSE(Tempo(tempo_test::stille()).bericht());
    const std::vector<std::string> meldungen = plattform::unlesbar::abholen();
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(meldungen[0].rfind("„letzter.json“ ließ sich nicht lesen (kein vollständiger Bericht).", 0), 0u)
        << meldungen[0];
    // The next report (a run's end) goes into a new file; the old bytes stay beside it, named in the message.
    tempo_ablage::sichern(bericht(false));
    EXPECT_EQ(tempo_ablage::laden(), bericht(false));
    const std::vector<fs::path> kopien = aufbewahrte();
    ASSERT_EQ(kopien.size(), 1u);
    EXPECT_EQ(*plattform::liesDatei(kopien[0], 1 << 20), kaputt);
    EXPECT_NE(meldungen[0].find(kopien[0].string()), std::string::npos) << meldungen[0];
    EXPECT_TRUE(plattform::unlesbar::abholen().empty());
  }
  // A byte-order mark is read past.
  schreiben(tempo_ablage::ordner() / "letzter.json", "\xEF\xBB\xBF" + gut);
  Tempo t(tempo_test::stille());
  ASSERT_TRUE(t.bericht());
  EXPECT_EQ(*t.bericht(), bericht(true));
  EXPECT_TRUE(plattform::unlesbar::abholen().empty());
}

TEST_F(TempoModell, AnUnreadableReportThatTurnsUpBeforeTheWriteIsKeptAsideToo) {
  EXPECT_FALSE(Tempo(tempo_test::stille()).bericht());
  schreiben(tempo_ablage::ordner() / "letzter.json", "{\"von Hand\": true}");
  plattform::unlesbar::abholen();
  tempo_ablage::sichern(bericht(true));
  EXPECT_EQ(tempo_ablage::laden(), bericht(true));
  ASSERT_EQ(aufbewahrte().size(), 1u);
  EXPECT_EQ(*plattform::liesDatei(aufbewahrte()[0], 1 << 20), "{\"von Hand\": true}");
  EXPECT_EQ(plattform::unlesbar::abholen().size(), 1u);
}

TEST_F(TempoModell, ForgettingDropsTheShownReportOnlyDeletingRemovesFolderAndKey) {
  schreiben(tempo_ablage::ordner() / "letzter.json", *tempo_json::text(bericht(false)));
  auto& vorgaben = plattform::Vorgaben::global();
  vorgaben.setzeTextListe("tempoPython", {"/opt/py/bin/python3"});
  vorgaben.setzeGanzzahl("datenschutzHinweisBestaetigt", 1);

  Tempo t(tempo_test::stille());
  ASSERT_TRUE(t.bericht());
  EXPECT_FALSE(t.bericht()->vollstaendig);
  int gemeldet = 0;
  t.signal_bericht_changed().connect([&] { ++gemeldet; });
  t.vergessen();
  EXPECT_FALSE(t.bericht());
  EXPECT_EQ(gemeldet, 1);
  EXPECT_TRUE(tempo_ablage::laden());  // forgetting is not deleting

  tempo_ablage::allesLoeschen();
  EXPECT_FALSE(fs::exists(plattform::datenOrdner() / "Tempo"));
  EXPECT_FALSE(vorgaben.text("tempoPython"));
  EXPECT_TRUE(plattform::eigenePythons().empty());
  EXPECT_EQ(vorgaben.ganzzahl("datenschutzHinweisBestaetigt"), 1);
  // Deleting again, with nothing there, is harmless; the folder comes back when asked for.
  tempo_ablage::allesLoeschen();
  EXPECT_TRUE(fs::is_directory(tempo_ablage::ordner()));
}

// Deleting takes the report and what was kept of it, and nothing else: "letzter.json" a link to a person's
// file goes as a link (the file stays), with the copies kept aside and a dead write's leftover beside that
// file and in the folder; every other file there stays. A folder not there is not made to be deleted.
TEST_F(TempoModell, DeletingTakesOnlyTheReportAndWhatWasKeptOfIt) {
  EXPECT_TRUE(tempo_ablage::allesLoeschen().empty());
  EXPECT_FALSE(fs::exists(ort / "data"));

  const fs::path o = letzter().parent_path(), eigenes = ort / "eigenes";
  fs::create_directories(o);
  fs::create_directories(eigenes);
  schreiben(eigenes / "bericht.json", *tempo_json::text(bericht(true)));
  fs::create_symlink(eigenes / "bericht.json", letzter());
  for (const char* kopie : {"bericht.json.unlesbar-2026-12-14", "bericht.json.unlesbar-2026-12-14-2",
                            ".bericht.json.phasenhof-tmp-abcdefghijkl"})
    schreiben(eigenes / kopie, "alt");
  for (const char* kopie : {"letzter.json.unlesbar-2026-12-14", ".letzter.json.phasenhof-tmp-abcdefghijkl"})
    schreiben(o / kopie, "alt");
  for (const char* fremd : {"notizen.txt", "letzter.json.bak", "letzter.json.unlesbar-gestern"})
    schreiben(o / fremd, "eigen");
  schreiben(eigenes / "notizen.txt", "eigen");

  EXPECT_TRUE(tempo_ablage::allesLoeschen().empty());
  const auto inhalt = [](const fs::path& ordner) {
    std::vector<std::string> namen = plattform::eintraege(ordner);
    std::sort(namen.begin(), namen.end());
    return namen;
  };
  EXPECT_EQ(inhalt(o), (std::vector<std::string>{"letzter.json.bak", "letzter.json.unlesbar-gestern", "notizen.txt"}));
  EXPECT_EQ(inhalt(eigenes), (std::vector<std::string>{"bericht.json", "notizen.txt"}));
  EXPECT_EQ(plattform::liesDatei(eigenes / "bericht.json", 1 << 20), tempo_json::text(bericht(true)));
}

TEST_F(TempoModell, ChosenEnvironmentFolderFileOrNeither) {
  const fs::path umgebung = ort / "umgebung";
  fs::create_directories(umgebung / "bin");
  schreiben(umgebung / "bin" / "python", "#!/bin/sh\n");
  fs::permissions(umgebung / "bin" / "python", fs::perms::owner_all);
  fs::create_directories(ort / "leer" / "bin");

  std::vector<std::string> gesucht;
  TempoDienste d = tempo_test::stille();
  d.kandidaten = [&] {
    gesucht.push_back("suche");
    return plattform::pythonKandidaten();
  };
  Tempo t(d);
  // The window's chooser stands in: it picks what the test says.
  fs::path wahl;
  t.setzeWaehler([&](std::function<void(const fs::path&)> gewaehlt) { gewaehlt(wahl); });

  // A folder without an interpreter is named; so is the program of one whose link leads nowhere.
  fs::create_directories(ort / "kaputt" / "bin");
  fs::create_symlink(ort / "gibt-es-nicht" / "python3", ort / "kaputt" / "bin" / "python3");
  for (const auto& [ordner, text] :
       {std::pair<fs::path, std::string>{ort / "leer", "In diesem Ordner liegt kein „bin/python“: " + (ort / "leer").string()},
        std::pair<fs::path, std::string>{ort / "kaputt",
                                         (ort / "kaputt" / "bin" / "python3").string() + " antwortet nicht als Python."}}) {
    wahl = ordner;
    t.pythonWaehlen();
    EXPECT_EQ(t.meldung(), text);
    EXPECT_TRUE(plattform::eigenePythons().empty());
    EXPECT_FALSE(t.suchtPython());
  }

  wahl = umgebung;  // no bin/python3: bin/python
  t.pythonWaehlen();
  EXPECT_TRUE(t.suchtPython());
  EXPECT_FALSE(t.meldung());
  EXPECT_EQ(plattform::eigenePythons(), std::vector<std::string>{(umgebung / "bin" / "python").string()});
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));

  wahl = ort / "kein-python";  // a file is taken as it is; the candidate filter drops it later
  t.pythonWaehlen();
  wahl = umgebung / "bin" / "python";  // already listed
  t.pythonWaehlen();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));
  EXPECT_EQ(plattform::eigenePythons(),
            (std::vector<std::string>{(umgebung / "bin" / "python").string(), (ort / "kein-python").string()}));
  EXPECT_GE(gesucht.size(), 2u);
}

// Each candidate is asked which interpreter it runs as where the person works (a version manager's shim runs
// the version named there), and that interpreter is probed and named with its competitors: a shim that runs
// as a later candidate is that one, asked once; a candidate that does not answer as Python is asked no more.
// The list of those asked keeps the names the person knows. Where the person's python3 runs as an interpreter
// pip may not install into, the search says so; a chosen interpreter that does not answer as Python is said.
TEST_F(TempoModell, TheSearchProbesAndNamesTheInterpreterEachCandidateRunsAs) {
  struct Geteilt {
    std::mutex sperre;
    std::vector<std::string> geprobt;
    std::string python3;
  };
  auto g = std::make_shared<Geteilt>();
  TempoDienste d = tempo_test::stille();
  d.kandidaten = [] {
    return std::vector<std::string>{"/shims/python3", "/v/eins/bin/python", "/v/zwei/bin/./python", "/kaputt/python",
                                    "/usr/bin/python3"};
  };
  d.echtesPython = [](const std::string& p) -> std::optional<plattform::EchtesPython> {
    if (p == "/shims/python3") return plattform::EchtesPython{"/v/zwei/bin/python", false};
    if (p == "/kaputt/python") return std::nullopt;
    return plattform::EchtesPython{p, p == "/usr/bin/python3"};
  };
  d.python3 = [g] {
    std::lock_guard halt(g->sperre);
    return g->python3;
  };
  d.ausfuehren = [g](const std::string& python, const std::vector<std::string>&, double,
                     const TempoDienste::Zeile&) -> std::optional<SkriptAntwort> {
    std::lock_guard halt(g->sperre);
    g->geprobt.push_back(python);
    if (python == "/v/zwei/bin/python") return SkriptAntwort{0, "{\"aer\": \"0.99.9+zwei\"}\n"};
    if (python == "/v/eins/bin/python") return SkriptAntwort{0, "{\"aer\": \"0.99.8+eins\", \"qsim\": \"0.99.2\"}\n"};
    return SkriptAntwort{0, "{}\n"};
  };
  Tempo t(d);
  const struct {
    std::string python3;
    std::optional<std::string> gesperrt;
  } faelle[] = {{"/usr/bin/python3", "/usr/bin/python3"}, {"/shims/python3", std::nullopt}, {"", std::nullopt}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.python3);
    {
      std::lock_guard halt(g->sperre);
      g->python3 = f.python3;
      g->geprobt.clear();
    }
    t.suchen();
    ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));
    std::lock_guard halt(g->sperre);
    EXPECT_EQ(g->geprobt, (std::vector<std::string>{"/v/zwei/bin/python", "/v/eins/bin/python", "/usr/bin/python3"}));
    EXPECT_EQ(t.gefragt(), (std::vector<std::string>{"/shims/python3 (/v/zwei/bin/python)", "/v/eins/bin/python",
                                                     "/kaputt/python", "/usr/bin/python3"}));
    ASSERT_EQ(t.gefunden().size(), 2u);
    EXPECT_EQ(t.gefunden()[0].version, "0.99.9+zwei");
    EXPECT_EQ(t.gefunden()[0].python, "/v/zwei/bin/python");
    EXPECT_EQ(t.gefunden()[1].python, "/v/eins/bin/python");
    EXPECT_EQ(t.pipGesperrt(), f.gesperrt);
    EXPECT_FALSE(t.meldung());
  }

  // Chosen in the window: one that does not answer as Python is said once its search is over.
  fs::path wahl;
  t.setzeWaehler([&](std::function<void(const fs::path&)> gewaehlt) { gewaehlt(wahl); });
  for (const auto& [gewaehlt, meldung] :
       {std::pair<std::string, std::optional<std::string>>{"/kaputt/python", "/kaputt/python antwortet nicht als Python."},
        std::pair<std::string, std::optional<std::string>>{"/v/eins/bin/python", std::nullopt}}) {
    SCOPED_TRACE(gewaehlt);
    wahl = gewaehlt;
    t.pythonWaehlen();
    ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));
    EXPECT_EQ(t.meldung(), meldung);
  }
}

// When the script has no place to run (its working folder cannot be made), the search finds nothing and says
// why in place of the competitors (nothing is known of them), and a run with competitors does not start; the
// library alone still runs, and says why it runs alone.
TEST_F(TempoModell, AScriptWithoutAPlaceToRunIsSaidBySearchAndStart) {
  const std::string grund = "Im temporären Ordner „/x“ lässt sich kein Arbeitsordner anlegen (Ordner nicht vorhanden).";
  auto frei = std::make_shared<std::atomic<bool>>(false);
  auto laeufe = std::make_shared<std::atomic<int>>(0);
  TempoDienste d = tempo_test::stille();
  d.skriptVorab = [frei, grund]() -> std::optional<std::string> {
    if (*frei) return std::nullopt;
    return grund;
  };
  d.kandidaten = [] { return std::vector<std::string>{"/py/x"}; };
  d.ausfuehren = [laeufe](const std::string&, const std::vector<std::string>& a, double,
                          const TempoDienste::Zeile&) -> std::optional<SkriptAntwort> {
    ++*laeufe;
    if (a == std::vector<std::string>{"probe"}) return SkriptAntwort{0, "{\"aer\": \"9.9\"}\n"};
    return SkriptAntwort{0, "{\"outer\": 1}\n"};
  };
  Tempo t(d);
  t.suchen();
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));
  EXPECT_EQ(t.ohneSuche(), grund);
  EXPECT_FALSE(t.meldung());
  EXPECT_TRUE(t.gefunden().empty());
  EXPECT_EQ(*laeufe, 0);
  // Nobody was asked: the window says why rather than which interpreters were.
  EXPECT_FALSE(t.gefragt());
  // Measured now, the library runs alone, and the message says that the competitors could not be looked for.
  t.starten();
  EXPECT_TRUE(t.laeuft());
  EXPECT_EQ(t.meldung(), tempo_texte::nurKern(grund));
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  EXPECT_EQ(t.meldung(), tempo_texte::nurKern(grund));

  *frei = true;
  t.suchen();
  EXPECT_FALSE(t.meldung());
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.suchtPython(); }, 120000));
  EXPECT_FALSE(t.ohneSuche());
  ASSERT_EQ(t.gefunden().size(), 1u);
  EXPECT_EQ(t.gewaehlt(), std::set<std::string>{"aer"});
  EXPECT_EQ(*laeufe, 1);
  EXPECT_EQ(t.gefragt(), std::vector<std::string>{"/py/x"});

  *frei = false;
  t.starten();
  EXPECT_FALSE(t.laeuft());
  EXPECT_EQ(t.meldung(), grund);
  t.setzeGewaehlt({});
  t.starten();
  EXPECT_TRUE(t.laeuft());
  ASSERT_TRUE(tempo_test::warteBis([&] { return !t.laeuft(); }, 120000));
  ASSERT_TRUE(t.bericht());
  EXPECT_TRUE(t.bericht()->vollstaendig);
  EXPECT_EQ(*laeufe, 1);
}

}  // namespace
