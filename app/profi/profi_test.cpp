// The Pro model on a real GLib main loop, the real library and temporary XDG folders: start-up, the
// reading for the diagram, runs, cancelling, the history and its selection.
#include "profi/profi.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "kern/kern.h"
#include "plattform/ansage.h"
#include "plattform/ordner.h"
#include "profi/beispiele.h"
#include "profi/fortschritt.h"
#include "profi/lauf_json.h"
#include "profi/profi_testhilfe.h"
#include "profi/verlauf_ablage.h"

namespace {

using profi_test::pumpen;
using profi_test::warteBis;

constexpr const char* kBell = "QUBITS 2\nH 0\nCX 0 1\n";

// Real services whose readings are counted.
struct Gezaehlt {
  std::shared_ptr<std::atomic<int>> lesungen = std::make_shared<std::atomic<int>>(0);
  ProfiDienste dienste() const {
    ProfiDienste d = ProfiDienste::echt();
    d.lesen = [n = lesungen, echt = d.lesen](std::string_view text, ProgrammFormat format) {
      ++*n;
      return echt(text, format);
    };
    return d;
  }
};

using ProfiStart = profi_test::Bank;

TEST_F(ProfiStart, FirstStartShowsTheFirstExampleAndReadsItAtOnce) {
  Gezaehlt z;
  Profi& p = neu(z.dienste());
  const Beispiel& erstes = Beispiele::liste().front();
  EXPECT_EQ(p.text(), erstes.text);
  EXPECT_EQ(p.format(), erstes.format);
  EXPECT_EQ(p.titel(), erstes.titel);
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.auswahl());
  EXPECT_FALSE(p.laeuft());
  EXPECT_FALSE(p.meldung());
  EXPECT_EQ(p.programm().qubits, 0);
  EXPECT_EQ(Fortschritt::shared().wert(), 0.0);
  // At once: well before the typing pause would let a reading start.
  ASSERT_TRUE(warteBis([&] { return p.programm().qubits > 0; }));
  EXPECT_EQ(p.programm().qubits, 2);
  EXPECT_EQ(*z.lesungen, 1);
}

TEST_F(ProfiStart, TheWorkingCopyComesBackAsStored) {
  struct Fall {
    const char* format;  // nullptr: the key is missing
    const char* titel;
    ProgrammFormat erwartet;
    std::string titelErwartet;
  };
  const Fall faelle[] = {
      {"eigen", "Mein Titel", ProgrammFormat::eigen, "Mein Titel"},
      {"qasm", "", ProgrammFormat::qasm, ""},
      {"Eigen", "x", ProgrammFormat::qasm, "x"},  // case matters: any other value is qasm
      {"bogus", nullptr, ProgrammFormat::qasm, ""},
      {nullptr, "t", ProgrammFormat::qasm, "t"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.format ? f.format : "(none)");
    vorgaben->setzeText("profiEntwurfText", kBell);
    if (f.format) vorgaben->setzeText("profiEntwurfFormat", f.format); else vorgaben->entfernen("profiEntwurfFormat");
    if (f.titel) vorgaben->setzeText("profiEntwurfTitel", f.titel); else vorgaben->entfernen("profiEntwurfTitel");
    Profi& p = neu();
    EXPECT_EQ(p.text(), kBell);
    EXPECT_EQ(p.format(), f.erwartet);
    EXPECT_EQ(p.titel(), f.titelErwartet);
  }
  // An empty stored text stays empty.
  vorgaben->setzeText("profiEntwurfText", "");
  EXPECT_EQ(neu().text(), "");
}

using ProfiLesen = profi_test::Bank;

TEST_F(ProfiLesen, ThreeEditsATenthApartGiveOneReading) {
  Gezaehlt z;
  vorgaben->setzeText("profiEntwurfText", kBell);
  vorgaben->setzeText("profiEntwurfFormat", "eigen");
  Profi& p = neu(z.dienste());
  ASSERT_TRUE(warteBis([&] { return *z.lesungen == 1 && p.programm().qubits == 2; }));
  // Each edit starts the pause again, so that edits closer together than the pause are read once, as the
  // last one left the text. A busy machine may take longer between two edits than the pause: then the
  // edits are typed again with a longer one, so the count is asserted only for edits that came within it.
  std::chrono::milliseconds pause = Profi::kLesePause;
  for (int runde = 0;; ++runde, pause *= 2) {
    ASSERT_LT(runde, 8) << "no round of edits came within the pause, the last " << pause.count() / 2 << " ms";
    p.setzeLesePause(pause);
    const int vorher = *z.lesungen;
    const int qubits = 3 + runde;
    std::string text = "QUBITS " + std::to_string(qubits) + "\nH 0\n";
    auto letzte = std::chrono::steady_clock::now();
    bool innerhalb = true;
    for (char c : std::string("XYZ")) {
      (text += c) += " 2\n";
      const auto jetzt = std::chrono::steady_clock::now();
      innerhalb = innerhalb && (c == 'X' || jetzt - letzte < pause);
      letzte = jetzt;
      p.setzeText(text);
      pumpen(100);
    }
    ASSERT_TRUE(warteBis([&] { return p.programm().qubits == qubits; }));
    pumpen(500);
    if (!innerhalb) continue;
    EXPECT_EQ(*z.lesungen - vorher, 1);
    EXPECT_EQ(p.programm().gatter.size(), 4u);
    break;
  }
}

TEST_F(ProfiLesen, ALateReadingNeverOverwritesANewerText) {
  // The first reading of the new text is held until the text has changed again.
  struct Tor {
    std::mutex m;
    std::condition_variable cv;
    bool drin = false;
    bool offen = false;
  };
  auto tor = std::make_shared<Tor>();
  auto lesungen = std::make_shared<std::atomic<int>>(0);
  ProfiDienste d = ProfiDienste::echt();
  d.lesen = [tor, lesungen, echt = d.lesen](std::string_view text, ProgrammFormat format) {
    if (text.find("QUBITS 4") != std::string_view::npos) {
      std::unique_lock halt(tor->m);
      tor->drin = true;
      tor->cv.wait(halt, [&] { return tor->offen; });
    }
    ++*lesungen;
    return echt(text, format);
  };
  vorgaben->setzeText("profiEntwurfText", "QUBITS 1\nH 0\n");
  vorgaben->setzeText("profiEntwurfFormat", "eigen");
  Profi& p = neu(d);
  ASSERT_TRUE(warteBis([&] { return p.programm().qubits == 1; }));
  p.setzeText("QUBITS 4\nH 0\n");
  ASSERT_TRUE(warteBis([&] {  // its reading has started and waits
    std::lock_guard halt(tor->m);
    return tor->drin;
  }));
  p.setzeText("QUBITS 5\nH 0\n");
  pumpen(400);
  p.setzeText("QUBITS 6\nH 0\n");
  pumpen(600);  // both newer readings are due; one waits for the running one, the older never starts
  EXPECT_EQ(p.programm().qubits, 1);
  {
    std::lock_guard halt(tor->m);
    tor->offen = true;
  }
  tor->cv.notify_all();
  ASSERT_TRUE(warteBis([&] { return p.programm().qubits == 6; }));
  pumpen(300);
  EXPECT_EQ(*lesungen, 3);  // start, the held one, the newest
  EXPECT_EQ(p.programm().qubits, 6);
}

TEST_F(ProfiLesen, SettingTheFormatReadsAgain) {
  Gezaehlt z;
  vorgaben->setzeText("profiEntwurfText", kBell);
  vorgaben->setzeText("profiEntwurfFormat", "qasm");
  Profi& p = neu(z.dienste());
  ASSERT_TRUE(warteBis([&] { return *z.lesungen == 1; }));
  // The reading's answer reaches the model through the main loop after the call.
  EXPECT_TRUE(warteBis([&] { return p.programm().fehler.has_value(); }));  // native text read as OpenQASM
  p.setzeFormat(ProgrammFormat::eigen);
  ASSERT_TRUE(warteBis([&] { return p.programm().qubits == 2; }));
  EXPECT_FALSE(p.programm().fehler);
}

using ProfiRechnen = profi_test::Bank;

TEST_F(ProfiRechnen, BellBecomesTheSelectedNewestRunAndIsStored) {
  Profi& p = neu();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  int laeuftWechsel = 0;
  p.signal_laeuft_changed().connect([&] { ++laeuftWechsel; });
  p.rechnen();
  EXPECT_TRUE(p.laeuft());
  p.rechnen();  // ignored while the first runs
  ASSERT_TRUE(fertig());
  EXPECT_EQ(laeuftWechsel, 2);
  ASSERT_EQ(p.verlauf().size(), 1u);
  const Lauf& l = p.verlauf().front();
  EXPECT_EQ(l.titel, "Bell");
  EXPECT_EQ(l.qubits, 2);
  EXPECT_EQ(l.verschieden, 2);
  EXPECT_EQ(p.auswahl(), l.id);
  ASSERT_NE(p.gewaehlt(), nullptr);
  EXPECT_EQ(p.gewaehlt()->id, l.id);
  ASSERT_TRUE(p.felder().count(l.id));
  EXPECT_EQ(p.felder().at(l.id).size(), 2048u * 2);
  EXPECT_EQ(plattform::letzteAnsage(), "Fertig gerechnet, 2 verschiedene Antworten");
  EXPECT_FALSE(p.meldung());
  EXPECT_FALSE(p.ergebnisMeldung());
  // Stored: a restart shows it (the first instance, and `l` with it, is gone then).
  const plattform::Uuid id = l.id;
  Profi& wieder = neu();
  ASSERT_EQ(wieder.verlauf().size(), 1u);
  EXPECT_EQ(wieder.verlauf().front().id, id);
  EXPECT_FALSE(wieder.auswahl());
}

TEST_F(ProfiRechnen, TheRunTakesItsTitleAsGiven) {
  Profi& p = neu();
  for (const char* titel : {"", "   ", "Mein Lauf"}) {
    p.setzen(kBell, ProgrammFormat::eigen, titel, std::nullopt);
    p.rechnen();
    ASSERT_TRUE(fertig());
    EXPECT_EQ(p.verlauf().front().titel, *titel ? titel : "Ohne Titel");
  }
}

TEST_F(ProfiRechnen, AFailedRunIsNotKeptAndMarksItsLine) {
  Profi& p = neu();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  p.rechnen();
  ASSERT_TRUE(fertig());
  const plattform::Uuid erster = p.verlauf().front().id;
  p.setzen("QUBITS 2\nH 0\nQUBITS x\n", ProgrammFormat::eigen, "kaputt", std::nullopt);
  p.rechnen();
  ASSERT_TRUE(fertig());
  ASSERT_TRUE(p.meldung());
  EXPECT_FALSE(p.meldungNeutral());
  EXPECT_EQ(p.fehlerZeile(), 3);
  EXPECT_EQ(plattform::letzteAnsage(), *p.meldung());
  EXPECT_EQ(p.verlauf().size(), 1u);
  EXPECT_EQ(p.auswahl(), erster);
  // The next run clears message and line; setzen does too.
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  EXPECT_FALSE(p.meldung());
  EXPECT_FALSE(p.fehlerZeile());
}

TEST_F(ProfiRechnen, ACancelledLongRunLeavesNoEntryAndANeutralMessage) {
  Profi& p = neu();
  // A run without instructions leaves the progress at 0, so a rise shows that the long run has begun.
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  profi_test::langerLauf(p, "lang");
  p.abbrechen();  // idle: nothing
  p.rechnen();
  ASSERT_TRUE(warteBis([&] { return Fortschritt::shared().wert() > 0 || !p.laeuft(); }));
  ASSERT_TRUE(p.laeuft());
  p.abbrechen();
  ASSERT_TRUE(fertig());
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.auswahl());
  EXPECT_EQ(p.meldung(), "Abgebrochen.");
  EXPECT_TRUE(p.meldungNeutral());
  EXPECT_TRUE(std::filesystem::is_empty(VerlaufAblage::ordner()));
  // The progress keeps its last value until the next start.
  const double zuletzt = Fortschritt::shared().wert();
  pumpen(400);
  EXPECT_EQ(Fortschritt::shared().wert(), zuletzt);
}

TEST_F(ProfiRechnen, TheSixthRunDropsTheOldestShotBytes) {
  Profi& p = neu();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  std::vector<plattform::Uuid> ids;
  for (int i = 0; i < 6; ++i) {
    p.rechnen();
    ASSERT_TRUE(fertig());
    ids.push_back(p.verlauf().front().id);
    EXPECT_EQ(p.felder().size(), std::min(i + 1, 5)) << i;
  }
  EXPECT_EQ(p.verlauf().size(), 6u);
  EXPECT_FALSE(p.felder().count(ids[0]));
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(p.felder().count(ids[static_cast<size_t>(i)])) << i;
}

TEST_F(ProfiRechnen, AHistoryThatCannotBeWrittenSaysSoAndKeepsTheRun) {
  // The history folder is a file: no run file can be written, whoever runs the test.
  std::filesystem::create_directories(plattform::datenOrdner());
  { std::ofstream(plattform::datenOrdner() / "Verlauf") << "kein Ordner"; }
  Profi& p = neu();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  p.rechnen();
  ASSERT_TRUE(fertig());
  EXPECT_EQ(p.verlauf().size(), 1u);
  ASSERT_TRUE(p.ergebnisMeldung());
  EXPECT_EQ(p.ergebnisMeldung()->rfind("Der Lauf ließ sich nicht sichern: ", 0), 0u) << *p.ergebnisMeldung();
  EXPECT_GT(p.ergebnisMeldung()->size(), std::string("Der Lauf ließ sich nicht sichern: ").size());
}

using ProfiVerlauf = profi_test::Bank;

// Three stored runs, newest first: c, b, a.
struct DreiLaeufe : profi_test::Bank {
  void SetUp() override {
    profi_test::Bank::SetUp();
    for (const char* t : {"a", "b", "c"}) {
      Lauf l;
      l.titel = t;
      l.text = kBell;
      l.format = ProgrammFormat::eigen;
      l.datum = plattform::jetzt() + std::chrono::seconds(t[0] - 'a');
      ASSERT_TRUE(VerlaufAblage::sichern(l));
      ids.push_back(l.id);
    }
  }
  std::vector<plattform::Uuid> ids;  // a, b, c
};

TEST_F(DreiLaeufe, DeletingTheSelectedRunMovesTheSelection) {
  Profi& p = neu();
  ASSERT_EQ(p.verlauf().size(), 3u);
  EXPECT_EQ(p.verlauf()[0].titel, "c");
  p.setzeAuswahl(ids[2]);
  p.entfernen({ids[2]});
  EXPECT_EQ(p.auswahl(), ids[1]);
  // Deleting one that is not selected keeps the selection.
  p.entfernen({ids[0]});
  EXPECT_EQ(p.auswahl(), ids[1]);
  p.entfernen({ids[1]});
  EXPECT_FALSE(p.auswahl());
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_TRUE(std::filesystem::is_empty(VerlaufAblage::ordner()));
}

// The history list's deletion: gone from the list and from the disk at once, written back by rueckgaengig
// until the deletion is final (by endgueltig, the time passing or the model's end), which changes no file.
TEST_F(DreiLaeufe, MarkedRunsComeBackUntilTheirDeletionIsFinal) {
  const auto dateien = [] { return std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}); };
  const auto datei = [](const plattform::Uuid& id) { return VerlaufAblage::ordner() / (id.text() + ".json"); };
  {
    Profi& p = neu();
    p.setzeAuswahl(ids[1]);
    p.vormerken({ids[1]});
    EXPECT_EQ(p.verlauf().size(), 2u);
    EXPECT_EQ(p.vorgemerkt().size(), 1u);
    EXPECT_EQ(p.auswahl(), ids[2]);
    EXPECT_EQ(dateien(), 2);
    EXPECT_FALSE(std::filesystem::exists(datei(ids[1])));
    EXPECT_FALSE(p.meldung());
    p.rueckgaengig();
    ASSERT_EQ(p.verlauf().size(), 3u);
    EXPECT_EQ(p.verlauf()[1].id, ids[1]);  // back in its place
    EXPECT_EQ(p.auswahl(), ids[1]);
    EXPECT_TRUE(p.vorgemerkt().empty());
    EXPECT_FALSE(p.meldung());
    // Back on disk as it was: a new start lists it with its content.
    EXPECT_TRUE(std::filesystem::is_regular_file(datei(ids[1])));
    {
      const std::vector<Lauf> geladen = VerlaufAblage::laden();
      ASSERT_EQ(geladen.size(), 3u);
      EXPECT_EQ(geladen[1].id, ids[1]);
      EXPECT_EQ(geladen[1].titel, "b");
      EXPECT_EQ(geladen[1].text, kBell);
      EXPECT_EQ(geladen[1].datum, p.verlauf()[1].datum);
    }
    // Marking again makes the earlier marks final first.
    p.vormerken({ids[0]});
    p.vormerken({ids[2]});
    EXPECT_EQ(dateien(), 1);
    p.rueckgaengig();
    EXPECT_EQ(p.verlauf().size(), 2u);
    EXPECT_EQ(dateien(), 2);
    p.vormerken({ids[1]});
    EXPECT_EQ(dateien(), 1);
    p.endgueltig();
    EXPECT_TRUE(p.vorgemerkt().empty());
    EXPECT_EQ(dateien(), 1);
    p.rueckgaengig();  // nothing left to undo
    EXPECT_EQ(p.verlauf().size(), 1u);
    EXPECT_EQ(dateien(), 1);
    p.vormerken({ids[2]});
    EXPECT_EQ(dateien(), 0);
  }
  // The model's end forgets the last mark; nothing comes back.
  profi.reset();
  EXPECT_EQ(dateien(), 0);
  EXPECT_TRUE(neu().verlauf().empty());
}

TEST_F(DreiLaeufe, TheMarkBecomesFinalWhenTheTimeHasPassed) {
  Profi& p = neu();
  p.vormerken({ids[0], ids[1]});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}), 1);
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(Profi::kWiderrufSekunden + 30);
  while (!p.vorgemerkt().empty() && std::chrono::steady_clock::now() < ende)
    g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(p.vorgemerkt().empty());
  p.rueckgaengig();
  EXPECT_EQ(p.verlauf().size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(VerlaufAblage::ordner()), {}), 1);
}

// A process killed within the time to undo (SIGKILL, as a power cut or a lost display ends it without a
// word): the run it deleted is not listed at the next start.
TEST_F(DreiLaeufe, ARunDeletedWithinTheTimeToUndoStaysDeletedWhenTheProcessIsKilled) {
  const std::string sonde = PH_PROBE;
  ASSERT_TRUE(std::filesystem::exists(sonde));
  gchar* argv[] = {const_cast<gchar*>(sonde.c_str()), const_cast<gchar*>("loeschen"), nullptr};
  GPid kind = 0;
  gint ausgabe = -1;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                       &kind, nullptr, &ausgabe, nullptr, nullptr));
  // The child says "gelöscht" once the newest run, "c", is deleted and can still be undone for ten
  // minutes; it is killed then.
  std::string gelesen;
  char puffer[64];
  ssize_t n = 0;
  while (gelesen.find("gelöscht\n") == std::string::npos && (n = read(ausgabe, puffer, sizeof puffer)) > 0)
    gelesen.append(puffer, static_cast<size_t>(n));
  close(ausgabe);
  EXPECT_NE(gelesen.find("gelöscht\n"), std::string::npos) << gelesen;
  ASSERT_EQ(kill(kind, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFSIGNALED(status));
  g_spawn_close_pid(kind);
  Profi& p = neu();
  ASSERT_EQ(p.verlauf().size(), 2u);
  EXPECT_EQ(p.verlauf()[0].id, ids[1]);
  EXPECT_EQ(p.verlauf()[1].id, ids[0]);
  EXPECT_FALSE(std::filesystem::exists(VerlaufAblage::ordner() / (ids[2].text() + ".json")));
}

// A run file a person renamed is the file the run was read from: deleting the run removes it, and the run
// does not come back at the next start.
TEST_F(DreiLaeufe, DeletingARunRemovesTheFileItWasReadFrom) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  std::filesystem::rename(o / (ids[1].text() + ".json"), o / "b (Sicherung).json");
  Profi& p = neu();
  ASSERT_EQ(p.verlauf().size(), 3u);
  p.vormerken({ids[1]});
  p.endgueltig();
  EXPECT_EQ(p.verlauf().size(), 2u);
  EXPECT_FALSE(p.meldung());
  EXPECT_FALSE(std::filesystem::exists(o / "b (Sicherung).json"));
  EXPECT_EQ(neu().verlauf().size(), 2u);
}

// A run a file of which stays on disk (the store's stand-in keeps the files of the runs in `bleibt`) stays
// in the history, deleted at once as when its mark becomes final, and meldung names the file and the cause;
// the other runs go.
TEST_F(DreiLaeufe, ARunWhoseFileStaysStaysListedAndTheMessageSaysWhy) {
  auto bleibt = std::make_shared<std::set<plattform::Uuid>>();
  ProfiDienste d = ProfiDienste::echt();
  d.entfernen = [bleibt, echt = d.entfernen](const plattform::Uuid& id,
                                              std::vector<VerlaufAblage::EntfernteDatei>* weg) -> std::optional<std::string> {
    if (bleibt->count(id)) return "„/daten/Verlauf/" + id.text() + ".json“ (keine Berechtigung).";
    return echt(id, weg);
  };
  const auto grund = [](const plattform::Uuid& id) {
    return "„/daten/Verlauf/" + id.text() + ".json“ (keine Berechtigung)";
  };
  Profi& p = neu(d);
  const auto titel = [&] {
    std::string t;
    for (const Lauf& l : p.verlauf()) t += l.titel;
    return t;
  };
  *bleibt = {ids[1]};
  p.setzeAuswahl(ids[1]);
  p.entfernen({ids[0], ids[1]});
  EXPECT_EQ(titel(), "cb");
  EXPECT_EQ(p.auswahl(), ids[1]);
  EXPECT_EQ(p.meldung(), "Der Lauf ließ sich nicht löschen: " + grund(ids[1]) + ".");
  EXPECT_FALSE(p.meldungNeutral());
  EXPECT_FALSE(std::filesystem::exists(VerlaufAblage::ordner() / (ids[0].text() + ".json")));

  // Deleted by the history list, it stays as well, at once: no mark, nothing to undo, the selection where
  // it was.
  p.setzeMeldung(std::nullopt);
  p.vormerken({ids[1]});
  EXPECT_EQ(titel(), "cb");
  EXPECT_EQ(p.auswahl(), ids[1]);
  EXPECT_TRUE(p.vorgemerkt().empty());
  EXPECT_EQ(p.meldung(), "Der Lauf ließ sich nicht löschen: " + grund(ids[1]) + ".");
  EXPECT_FALSE(p.meldungNeutral());

  // Two, of which one goes: that one is marked and can be undone, the other stays listed and selected, and
  // the message names its file.
  *bleibt = {ids[1]};
  p.setzeMeldung(std::nullopt);
  p.vormerken({ids[1], ids[2]});
  EXPECT_EQ(titel(), "b");
  EXPECT_EQ(p.auswahl(), ids[1]);
  ASSERT_EQ(p.vorgemerkt().size(), 1u);
  EXPECT_EQ(p.vorgemerkt()[0].id, ids[2]);
  EXPECT_EQ(p.meldung(), "Der Lauf ließ sich nicht löschen: " + grund(ids[1]) + ".");
  p.rueckgaengig();
  EXPECT_EQ(titel(), "cb");

  // Both stay: nothing is marked, the message names both files in the history's order.
  *bleibt = {ids[1], ids[2]};
  p.setzeMeldung(std::nullopt);
  p.vormerken({ids[1], ids[2]});
  EXPECT_EQ(titel(), "cb");
  EXPECT_TRUE(p.vorgemerkt().empty());
  EXPECT_EQ(p.meldung(), "2 Läufe ließen sich nicht löschen: " + grund(ids[2]) + "; " + grund(ids[1]) + ".");
  EXPECT_EQ(neu(d).verlauf().size(), 2u);  // their files are there at the next start
}

// Undoing writes the run back; where that fails (the store's stand-in refuses, as a full disk or a folder
// become read-only does), the message names the file and the cause, and the run stays out of the list, as
// it is out of the next start's: the list shows what is on disk. The runs written back keep their places.
TEST_F(DreiLaeufe, AWriteBackThatFailsIsToldWithItsPathAndCauseAndTheRunStaysOutOfTheList) {
  auto scheitert = std::make_shared<std::set<plattform::Uuid>>();
  ProfiDienste d = ProfiDienste::echt();
  d.zurueckschreiben = [scheitert, echt = d.zurueckschreiben](const VerlaufAblage::EntfernteDatei& datei) {
    const std::optional<Lauf> lauf = lauf_json::lesenText(datei.inhalt);
    if (lauf && scheitert->count(lauf->id))
      return std::optional<std::string>("„/daten/Verlauf/" + lauf->id.text() +
                                        ".json“ (kein Platz mehr auf dem Datenträger).");
    return echt(datei);
  };
  const auto titel = [](const std::vector<Lauf>& laeufe) {
    std::string t;
    for (const Lauf& l : laeufe) t += l.titel;
    return t;
  };
  Profi& p = neu(d);
  *scheitert = {ids[1]};
  p.setzeAuswahl(ids[1]);
  p.vormerken({ids[1]});
  EXPECT_FALSE(std::filesystem::exists(VerlaufAblage::ordner() / (ids[1].text() + ".json")));
  p.rueckgaengig();
  EXPECT_EQ(titel(p.verlauf()), "ca");
  EXPECT_EQ(titel(VerlaufAblage::laden()), "ca");
  EXPECT_EQ(p.auswahl(), ids[2]);
  EXPECT_EQ(p.meldung(), "Der Lauf ließ sich nicht wiederherstellen: „/daten/Verlauf/" + ids[1].text() +
                             ".json“ (kein Platz mehr auf dem Datenträger).");
  EXPECT_FALSE(p.meldungNeutral());
  EXPECT_TRUE(p.vorgemerkt().empty());

  *scheitert = {ids[0], ids[2]};
  p.vormerken({ids[0], ids[2]});
  p.rueckgaengig();
  EXPECT_EQ(p.meldung(), "2 Läufe ließen sich nicht wiederherstellen: „/daten/Verlauf/" + ids[2].text() +
                             ".json“ (kein Platz mehr auf dem Datenträger); „/daten/Verlauf/" + ids[0].text() +
                             ".json“ (kein Platz mehr auf dem Datenträger).");
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.auswahl());
  EXPECT_TRUE(VerlaufAblage::laden().empty());
}

// A person's copy of a run beside its own file ("b (Sicherung).json", written in another layout): deleting
// the run removes both, and undoing writes both back, each with the bytes it held.
TEST_F(DreiLaeufe, UndoingWritesBackEveryFileTheDeletionRemovedAsItWas) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const std::filesystem::path eigene = o / (ids[1].text() + ".json"), kopie = o / "b (Sicherung).json";
  const std::optional<std::string> eigenerInhalt = plattform::liesDatei(eigene, VerlaufAblage::kHoechstens);
  ASSERT_TRUE(eigenerInhalt);
  const std::string kopieInhalt = nlohmann::json::parse(*eigenerInhalt).dump(2) + "\n";
  std::ofstream(kopie) << kopieInhalt;
  Profi& p = neu();
  ASSERT_EQ(p.verlauf().size(), 3u);
  p.vormerken({ids[1]});
  ASSERT_FALSE(std::filesystem::exists(kopie));
  ASSERT_FALSE(std::filesystem::exists(eigene));
  p.rueckgaengig();
  EXPECT_FALSE(p.meldung());
  EXPECT_EQ(plattform::liesDatei(kopie, VerlaufAblage::kHoechstens), kopieInhalt);
  EXPECT_EQ(plattform::liesDatei(eigene, VerlaufAblage::kHoechstens), eigenerInhalt);
  EXPECT_EQ(p.verlauf().size(), 3u);
}

// Undoing runs that have a person's copy beside their own files ("a (Sicherung).json", "b (Sicherung).json"),
// while the store's stand-in refuses to write back the files of some names: the message says which runs are
// back without which file and which stayed away, each file with its cause; the list shows the runs one of
// whose files is back, as the next start does, and every file is back with its bytes or not there.
TEST_F(DreiLaeufe, TheUndoMessageSaysWhatCameBackAndWhatDidNot) {
  const std::filesystem::path o = VerlaufAblage::ordner();
  const std::filesystem::path eigeneA = o / (ids[0].text() + ".json"), eigeneB = o / (ids[1].text() + ".json"),
                              kopieA = o / "a (Sicherung).json", kopieB = o / "b (Sicherung).json";
  // Each file of a and b: its bytes and its run.
  struct Datei {
    std::filesystem::path pfad;
    std::string bytes;
    plattform::Uuid lauf;
  };
  std::vector<Datei> dateien;
  for (const auto& [eigene, kopie, id] : {std::tuple{eigeneA, kopieA, ids[0]}, std::tuple{eigeneB, kopieB, ids[1]}}) {
    const std::optional<std::string> bytes = plattform::liesDatei(eigene, VerlaufAblage::kHoechstens);
    ASSERT_TRUE(bytes);
    dateien.push_back({eigene, *bytes, id});
    dateien.push_back({kopie, nlohmann::json::parse(*bytes).dump(2) + "\n", id});  // another layout
  }
  auto verweigert = std::make_shared<std::set<std::string>>();  // file names
  ProfiDienste dienste = ProfiDienste::echt();
  dienste.zurueckschreiben = [verweigert, echt = dienste.zurueckschreiben](const VerlaufAblage::EntfernteDatei& datei) {
    if (verweigert->count(datei.pfad.filename().string()))
      return std::optional<std::string>("„" + datei.pfad.string() + "“ (keine Berechtigung).");
    return echt(datei);
  };
  const auto grund = [](const std::filesystem::path& datei) { return "„" + datei.string() + "“ (keine Berechtigung)"; };
  const auto titel = [](const std::vector<Lauf>& laeufe) {
    std::string t;
    for (const Lauf& l : laeufe) t += l.titel;
    return t;
  };
  const std::string a = eigeneA.filename().string(), b = eigeneB.filename().string();
  const struct {
    const char* fall;
    std::set<std::string> verweigert;
    std::set<plattform::Uuid> markiert;
    std::optional<std::string> meldung;
    const char* gelistet;
  } faelle[] = {
      {"everything back", {}, {ids[1]}, std::nullopt, "cba"},
      {"the copy stays away", {"b (Sicherung).json"}, {ids[1]},
       "Der Lauf ist wieder da, nicht aber " + grund(kopieB) + ".", "cba"},
      {"the own file stays away, the copy holds the run", {b}, {ids[1]},
       "Der Lauf ist wieder da, nicht aber " + grund(eigeneB) + ".", "cba"},
      {"nothing back", {"b (Sicherung).json", b}, {ids[1]},
       "Der Lauf ließ sich nicht wiederherstellen: " + grund(kopieB) + ", " + grund(eigeneB) + ".", "ca"},
      {"two back without their copies", {"a (Sicherung).json", "b (Sicherung).json"}, {ids[0], ids[1]},
       "2 Läufe sind wieder da, nicht aber " + grund(kopieB) + "; " + grund(kopieA) + ".", "cba"},
      {"one back without its copy, one not back", {"b (Sicherung).json", "a (Sicherung).json", a}, {ids[0], ids[1]},
       "Ein Lauf ist wieder da, nicht aber " + grund(kopieB) + ". Ein Lauf ließ sich nicht wiederherstellen: " +
           grund(kopieA) + ", " + grund(eigeneA) + ".",
       "cb"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    for (const Datei& d : dateien) std::ofstream(d.pfad, std::ios::binary | std::ios::trunc) << d.bytes;
    *verweigert = f.verweigert;
    Profi& p = neu(dienste);
    ASSERT_EQ(p.verlauf().size(), 3u);
    p.vormerken(f.markiert);
    for (const Datei& d : dateien) {
      if (f.markiert.count(d.lauf)) {
        ASSERT_FALSE(std::filesystem::exists(d.pfad)) << d.pfad;
      }
    }
    p.rueckgaengig();
    EXPECT_EQ(p.meldung(), f.meldung);
    if (f.meldung) {
      EXPECT_FALSE(p.meldungNeutral());
    }
    EXPECT_EQ(titel(p.verlauf()), f.gelistet);
    EXPECT_EQ(titel(VerlaufAblage::laden()), f.gelistet);
    EXPECT_TRUE(p.vorgemerkt().empty());
    for (const Datei& d : dateien) {
      if (f.verweigert.count(d.pfad.filename().string())) {
        EXPECT_FALSE(std::filesystem::exists(d.pfad)) << d.pfad;
      } else {
        EXPECT_EQ(plattform::liesDatei(d.pfad, VerlaufAblage::kHoechstens), d.bytes) << d.pfad;
      }
    }
  }
}

TEST_F(DreiLaeufe, DeletingUnknownIdsStillRemovesTheirFiles) {
  Profi& p = neu();
  // A file of a run the model never loaded (written after the start).
  Lauf spaet;
  spaet.text = kBell;
  ASSERT_TRUE(VerlaufAblage::sichern(spaet));
  p.setzeAuswahl(ids[0]);
  p.entfernen({spaet.id, plattform::Uuid::neu()});
  EXPECT_EQ(p.verlauf().size(), 3u);
  EXPECT_EQ(p.auswahl(), ids[0]);
  EXPECT_FALSE(std::filesystem::exists(VerlaufAblage::ordner() / (spaet.id.text() + ".json")));
}

TEST_F(DreiLaeufe, ForgettingEverythingKeepsTheFilesButNotTheWorkingCopy) {
  Profi& p = neu();
  p.setzeAuswahl(ids[1]);
  p.entwurfSichern();
  p.allesVergessen();
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.auswahl());
  EXPECT_TRUE(p.felder().empty());
  EXPECT_FALSE(vorgaben->text("profiEntwurfText"));
  EXPECT_FALSE(vorgaben->text("profiEntwurfFormat"));
  EXPECT_FALSE(vorgaben->text("profiEntwurfTitel"));
  EXPECT_EQ(VerlaufAblage::laden().size(), 3u);
}

// A computation under way when everything stored is deleted: whatever it answers afterwards (here a
// stand-in that ignores the cancel and answers a finished run when the test lets it) is neither listed nor
// stored, and no message of it shows; a computation begun afterwards is stored as usual.
TEST_F(ProfiRechnen, AComputationThatEndsAfterEverythingWasDeletedIsDropped) {
  struct Tor {
    std::mutex m;
    std::condition_variable cv;
    bool begonnen = false, offen = false;
  };
  auto tor = std::make_shared<Tor>();
  ProfiDienste d = ProfiDienste::echt();
  d.rechnen = [tor](Lauf l) {
    std::unique_lock halt(tor->m);
    tor->begonnen = true;
    tor->cv.notify_all();
    tor->cv.wait(halt, [&] { return tor->offen; });
    l.qubits = 2;
    l.verschieden = 2;
    return std::pair<Lauf, std::optional<std::vector<uint8_t>>>(std::move(l), std::nullopt);
  };
  Profi& p = neu(d);
  p.setzen("// GEHEIMER ENTWURF\n" + std::string(kBell), ProgrammFormat::eigen, "Geheim", std::nullopt);
  p.rechnen();
  ASSERT_TRUE(warteBis([&] {
    std::lock_guard halt(tor->m);
    return tor->begonnen;
  })) << "the computation did not begin";
  VerlaufAblage::allesLoeschen();
  p.allesVergessen();
  {
    std::lock_guard halt(tor->m);
    tor->offen = true;
  }
  tor->cv.notify_all();
  ASSERT_TRUE(fertig()) << "the computation did not end";
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.auswahl());
  EXPECT_FALSE(p.meldung());
  EXPECT_FALSE(p.ergebnisMeldung());
  EXPECT_TRUE(VerlaufAblage::laden().empty());
  EXPECT_TRUE(neu(d).verlauf().empty());

  // Afterwards the window computes and stores as before.
  Profi& wieder = *profi;
  wieder.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  wieder.rechnen();
  ASSERT_TRUE(fertig());
  ASSERT_EQ(wieder.verlauf().size(), 1u);
  EXPECT_EQ(wieder.verlauf()[0].titel, "Bell");
  EXPECT_EQ(VerlaufAblage::laden().size(), 1u);
}

// With the real library, the deletion stops the computation under way: it ends without an entry, a file
// or a message of it.
TEST_F(ProfiRechnen, DeletingEverythingStopsTheComputationUnderWay) {
  Profi& p = neu();
  Kern::rechnen("PHASENHOF_CORE_V1 1 1 1 samples\n");
  profi_test::langerLauf(p, "Geheim");
  p.rechnen();
  ASSERT_TRUE(warteBis([&] { return Fortschritt::shared().wert() > 0 || !p.laeuft(); }))
      << "the computation did not begin";
  ASSERT_TRUE(p.laeuft());
  VerlaufAblage::allesLoeschen();
  p.allesVergessen();
  ASSERT_TRUE(fertig()) << "the computation did not end";
  EXPECT_TRUE(p.verlauf().empty());
  EXPECT_FALSE(p.meldung());
  EXPECT_TRUE(VerlaufAblage::laden().empty());
}

TEST_F(DreiLaeufe, LoadingARunPutsItBackIntoTheEditor) {
  Profi& p = neu();
  p.setzen("x", ProgrammFormat::qasm, "y", std::filesystem::path("/tmp/y.qasm"));
  p.melden("alt", false);
  Lauf l = p.verlauf()[1];
  l.einstellungen.schuesse = 77;
  p.laden(l);
  EXPECT_EQ(p.text(), kBell);
  EXPECT_EQ(p.format(), ProgrammFormat::eigen);
  EXPECT_EQ(p.titel(), "b");
  EXPECT_FALSE(p.datei());
  EXPECT_FALSE(p.meldung());
  EXPECT_EQ(p.einstellungen().schuesse, 77);
  EXPECT_EQ(p.auswahl(), std::nullopt);
}

}  // namespace
