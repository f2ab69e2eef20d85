// The Pro model's files without a window: the panels are a function that records the proposal and picks a
// path. Opening, saving, exports (the NumPy file read back by numpy), conversion and the working copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plattform/ansage.h"
#include "plattform/dateien.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "profi/beispiele.h"
#include "profi/profi.h"
#include "profi/profi_entwurf.h"
#include "profi/profi_fehler.h"
#include "profi/profi_testhilfe.h"
#include "profi/verlauf_ablage.h"

namespace {

using profi_test::pumpen;
using profi_test::warteBis;

constexpr const char* kBell = "QUBITS 2\nH 0\nCX 0 1\n";

std::string lies(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void schreib(const std::filesystem::path& p, std::string_view inhalt) {
  std::ofstream f(p, std::ios::binary);
  f << inhalt;
}

// The panels: every request is kept; the answer is the next path of `antworten`, or a cancel when none.
struct Dateien : profi_test::Bank {
  Profi& mitBlatt(ProfiDienste d = ProfiDienste::echt()) {
    Profi& p = neu(std::move(d));
    p.setzeBlatt([this](const Dateiwahl& wahl, std::function<void(const std::filesystem::path&)> gewaehlt) {
      gezeigt.push_back(wahl);
      if (antworten.empty()) return;
      std::filesystem::path a = antworten.front();
      antworten.erase(antworten.begin());
      gewaehlt(a);
    });
    return p;
  }
  std::vector<Dateiwahl> gezeigt;
  std::vector<std::filesystem::path> antworten;
};

TEST_F(Dateien, OpeningFindsTheFormatAndTheTitle) {
  Profi& p = mitBlatt();
  struct Fall {
    const char* name;
    const char* inhalt;
    ProgrammFormat format;
    const char* titel;
  };
  const Fall faelle[] = {
      {"bell.QASM", "qreg q[1];\n", ProgrammFormat::qasm, "bell"},
      {"mit.txt", "// OPENQASM 2.0\nqreg q[1];\n", ProgrammFormat::qasm, "mit"},
      {"klein.txt", "// openqasm steht nur klein da\nQUBITS 1\n", ProgrammFormat::eigen, "klein"},
      {"prog.qc", kBell, ProgrammFormat::eigen, "prog"},
      {"zwei.punkte.qasm", "", ProgrammFormat::qasm, "zwei.punkte"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::filesystem::path datei = ort / f.name;
    const std::string inhalt = f.inhalt;
    schreib(datei, inhalt);
    p.melden("alt", false);
    p.setzeFehlerZeile(2);
    p.oeffnen(datei);
    EXPECT_EQ(p.text(), inhalt);
    EXPECT_EQ(p.format(), f.format);
    EXPECT_EQ(p.titel(), f.titel);
    EXPECT_EQ(p.datei(), datei);
    EXPECT_FALSE(p.meldung());
    EXPECT_FALSE(p.fehlerZeile());
  }
  // Through the open panel.
  antworten = {ort / "bell.QASM"};
  p.oeffnen();
  ASSERT_EQ(gezeigt.size(), 1u);
  EXPECT_EQ(gezeigt[0].art, Dateiwahl::Art::oeffnen);
  EXPECT_EQ(p.titel(), "bell");
}

TEST_F(Dateien, AFileThatIsNoTextChangesNothing) {
  Profi& p = mitBlatt();
  p.setzen(kBell, ProgrammFormat::eigen, "vorher", ort / "vorher.txt");
  schreib(ort / "kaputt.txt", "QUBITS 1\n\xff\xfe H 0\n");
  std::filesystem::create_directories(ort / "ordner.qasm");
  // Larger than the editor takes (a sparse file: no disk space used).
  {
    std::ofstream(ort / "riesig.txt");
    ASSERT_EQ(truncate((ort / "riesig.txt").c_str(), (off_t{64} << 20) + 1), 0);
  }
  for (const char* name : {"kaputt.txt", "fehlt.qasm", "ordner.qasm", "riesig.txt"}) {
    SCOPED_TRACE(name);
    p.oeffnen(ort / name);
    EXPECT_EQ(p.meldung(), std::string("„") + name + "“ ließ sich nicht als Text lesen.");
    EXPECT_FALSE(p.meldungNeutral());
    EXPECT_EQ(plattform::letzteAnsage(), *p.meldung());
    EXPECT_EQ(p.text(), kBell);
    EXPECT_EQ(p.format(), ProgrammFormat::eigen);
    EXPECT_EQ(p.titel(), "vorher");
    EXPECT_EQ(p.datei(), ort / "vorher.txt");
  }
  // Exactly 64 MiB still opens.
  ASSERT_EQ(truncate((ort / "riesig.txt").c_str(), off_t{64} << 20), 0);
  p.oeffnen(ort / "riesig.txt");
  EXPECT_FALSE(p.meldung());
  EXPECT_EQ(p.text().size(), size_t{64} << 20);
}

TEST_F(Dateien, SavingProposesANameAndTiesTheEditorToTheFile) {
  Profi& p = mitBlatt();
  struct Fall {
    const char* titel;
    ProgrammFormat format;
    const char* vorschlag;
  };
  const Fall faelle[] = {
      {"", ProgrammFormat::eigen, "programm.txt"},
      {"", ProgrammFormat::qasm, "programm.qasm"},
      {"Bell", ProgrammFormat::eigen, "Bell.txt"},
  };
  for (const Fall& f : faelle) {
    p.setzen(kBell, f.format, f.titel, std::nullopt);
    gezeigt.clear();
    p.programmSichern(false);  // no file yet: the panel, cancelled
    ASSERT_EQ(gezeigt.size(), 1u);
    EXPECT_EQ(gezeigt[0].art, Dateiwahl::Art::sichern);
    EXPECT_EQ(gezeigt[0].vorschlag, f.vorschlag);
    EXPECT_FALSE(p.datei());
  }
  antworten = {ort / "eins.txt"};
  p.programmSichern(false);
  EXPECT_EQ(lies(ort / "eins.txt"), kBell);
  EXPECT_EQ(p.datei(), ort / "eins.txt");
  EXPECT_EQ(p.titel(), "Bell");
  // A plain save writes to the file without a panel.
  gezeigt.clear();
  p.setzeText("QUBITS 1\nH 0\n");
  p.programmSichern(false);
  EXPECT_TRUE(gezeigt.empty());
  EXPECT_EQ(lies(ort / "eins.txt"), "QUBITS 1\nH 0\n");
  // Save as asks even with a file; afterwards plain saves go to the new file.
  antworten = {ort / "zwei.txt"};
  p.programmSichern(true);
  EXPECT_EQ(gezeigt.size(), 1u);
  EXPECT_EQ(p.datei(), ort / "zwei.txt");
  p.setzeText("QUBITS 3\n");
  p.programmSichern(false);
  EXPECT_EQ(lies(ort / "zwei.txt"), "QUBITS 3\n");
  EXPECT_EQ(lies(ort / "eins.txt"), "QUBITS 1\nH 0\n");
  EXPECT_FALSE(p.meldung());
}

TEST_F(Dateien, AFailedSaveSaysWhyAndKeepsTheFile) {
  Profi& p = mitBlatt();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", std::nullopt);
  std::filesystem::create_directories(ort / "ein-ordner");
  antworten = {ort / "ein-ordner"};
  p.programmSichern(true);
  ASSERT_TRUE(p.meldung());
  EXPECT_EQ(p.meldung()->rfind("Sichern fehlgeschlagen: ", 0), 0u) << *p.meldung();
  EXPECT_GT(p.meldung()->size(), std::string("Sichern fehlgeschlagen: ").size());
  EXPECT_FALSE(p.meldungNeutral());
  EXPECT_FALSE(p.datei());
  antworten = {ort / "fehlt" / "x.txt"};
  p.programmSichern(true);
  EXPECT_EQ(p.meldung()->rfind("Sichern fehlgeschlagen: ", 0), 0u);
  EXPECT_FALSE(p.datei());
}

TEST_F(Dateien, ConvertingSwitchesTheFormatAndLetsGoOfTheFile) {
  Profi& p = mitBlatt();
  p.setzen(kBell, ProgrammFormat::eigen, "Bell", ort / "bell.txt");
  p.umschreiben();
  EXPECT_EQ(p.format(), ProgrammFormat::qasm);
  EXPECT_NE(p.text().find("OPENQASM 2.0;"), std::string::npos);
  EXPECT_EQ(p.titel(), "Bell");
  EXPECT_FALSE(p.datei());
  // Back again.
  p.umschreiben();
  EXPECT_EQ(p.format(), ProgrammFormat::eigen);
  EXPECT_NE(p.text().find("CX 0 1"), std::string::npos);
  // With format qasm the save panel proposes ".qasm".
  p.umschreiben();
  p.programmSichern(false);
  EXPECT_EQ(gezeigt.back().vorschlag, "Bell.qasm");
  // A refused construct: text and format stay, message and line are set.
  const std::string abgelehnt = "QUBITS 1\nRX 0\n";
  p.setzen(abgelehnt, ProgrammFormat::eigen, "x", ort / "x.txt");
  p.umschreiben();
  EXPECT_EQ(p.text(), abgelehnt);
  EXPECT_EQ(p.format(), ProgrammFormat::eigen);
  EXPECT_EQ(p.datei(), ort / "x.txt");
  EXPECT_EQ(p.meldung(), "Zeile 2: „RX 0“ lässt sich nicht umschreiben.");
  EXPECT_FALSE(p.meldungNeutral());
  EXPECT_EQ(p.fehlerZeile(), 2);
}

// A finished Bell run with a title, from this model.
// The ways a run goes: everything stored ("Gelöscht"), or the run alone, with or without the time to undo.
struct Loeschart {
  const char* name;
  std::function<void(Profi&, const plattform::Uuid&)> loeschen;
};
std::vector<Loeschart> loescharten() {
  return {
      {"Gelöscht",
       [](Profi& p, const plattform::Uuid&) {
         VerlaufAblage::allesLoeschen();
         p.allesVergessen();
       }},
      {"der Lauf, mit Rückgängig", [](Profi& p, const plattform::Uuid& id) { p.vormerken({id}); }},
      {"der Lauf", [](Profi& p, const plattform::Uuid& id) { p.entfernen({id}); }},
  };
}

struct Ausgaben : Dateien {
  Lauf bell(Profi& p, const std::string& titel = "Bell") {
    p.setzen(kBell, ProgrammFormat::eigen, titel, std::nullopt);
    p.rechnen();
    EXPECT_TRUE(fertig());
    return p.verlauf().front();
  }
};

// What numpy reads from an .npy file: shape, dtype, and the answer counts as histogram text
// "<bits high to low>:<count>" sorted by answer.
std::string numpyLiest(const std::filesystem::path& datei) {
  const std::string befehl =
      "/usr/bin/python3 -c \"import numpy, sys, collections; a = numpy.load(sys.argv[1]); "
      "c = collections.Counter(''.join('1' if b else '0' for b in reversed(z)) for z in a); "
      "print(a.dtype, a.shape, ' '.join(k + ':' + str(c[k]) for k in sorted(c)))\" " + datei.string();
  FILE* p = popen(befehl.c_str(), "r");
  if (!p) return "";
  std::string text;
  char puffer[4096];
  size_t n;
  while ((n = fread(puffer, 1, sizeof puffer, p)) > 0) text.append(puffer, n);
  pclose(p);
  return text;
}

std::string histogramm(const Lauf& l) {
  std::vector<Eintrag> e = l.haeufig;
  std::sort(e.begin(), e.end(), [](const Eintrag& a, const Eintrag& b) { return a.schluessel < b.schluessel; });
  std::string s;
  for (const Eintrag& x : e) s += (s.empty() ? "" : " ") + x.schluessel + ":" + std::to_string(x.anzahl);
  return s;
}

TEST_F(Ausgaben, ExportsProposeTheirNamesAndWriteTheirContent) {
  Profi& p = mitBlatt();
  const Lauf lauf = bell(p);
  antworten = {ort / "a.json", ort / "a.csv", ort / "a.npy"};
  p.ausgeben(lauf, Ausgabeart::json);
  p.ausgeben(lauf, Ausgabeart::csv);
  p.ausgeben(lauf, Ausgabeart::npy);  // the bytes are kept: no new run
  EXPECT_FALSE(p.laeuft());
  ASSERT_EQ(gezeigt.size(), 3u);
  EXPECT_EQ(gezeigt[0].vorschlag, "Bell-ergebnis.json");
  EXPECT_EQ(gezeigt[1].vorschlag, "Bell-ergebnis.csv");
  EXPECT_EQ(gezeigt[2].vorschlag, "Bell-antworten.npy");
  EXPECT_NE(lies(ort / "a.json").find("\"verschieden\": 2"), std::string::npos);
  EXPECT_EQ(lies(ort / "a.csv").rfind("antwort,anzahl,anteil\n", 0), 0u);
  EXPECT_EQ(numpyLiest(ort / "a.npy"), "bool (2048, 2) " + histogramm(lauf) + "\n");
  EXPECT_FALSE(p.ergebnisMeldung());
  // An untitled run: "lauf".
  Lauf ohne = lauf;
  ohne.titel = "";
  p.ausgeben(ohne, Ausgabeart::npy);
  EXPECT_EQ(gezeigt.back().vorschlag, "lauf-antworten.npy");
}

TEST_F(Ausgaben, TheNumPyExportOfAnEarlierLaunchRunsAgain) {
  Profi& erster = mitBlatt();
  Einstellungen e;
  e.schuesse = 3000;
  e.startwert = 7;
  erster.setzeEinstellungen(e);
  bell(erster, "");
  Profi& p = mitBlatt();  // a restart: the bytes are gone
  ASSERT_TRUE(p.felder().empty());
  const Lauf lauf = p.verlauf().front();
  antworten = {ort / "neu.npy"};
  int laeuftWechsel = 0;
  p.signal_laeuft_changed().connect([&] { ++laeuftWechsel; });
  p.ausgeben(lauf, Ausgabeart::npy);
  EXPECT_TRUE(p.laeuft());
  EXPECT_TRUE(gezeigt.empty());
  ASSERT_TRUE(fertig());
  EXPECT_EQ(laeuftWechsel, 2);
  ASSERT_EQ(gezeigt.size(), 1u);
  EXPECT_EQ(gezeigt[0].vorschlag, "Ohne Titel-antworten.npy");
  EXPECT_TRUE(p.felder().count(lauf.id));
  EXPECT_EQ(numpyLiest(ort / "neu.npy"), "bool (3000, 2) " + histogramm(lauf) + "\n");
  EXPECT_EQ(p.verlauf().size(), 1u);  // the redraw is no new run
  EXPECT_FALSE(p.ergebnisMeldung());
}

// An export panel that is open when its run is deleted (everything stored, or the run alone, with or without
// the time to undo): a folder chosen afterwards gets nothing of the run, and no message is shown.
TEST_F(Ausgaben, AnExportPanelOpenWhenItsRunIsDeletedWritesNothing) {
  for (const Loeschart& f : loescharten()) {
    for (const Ausgabeart art : {Ausgabeart::json, Ausgabeart::csv, Ausgabeart::npy}) {
      SCOPED_TRACE(std::string(f.name) + " · " + endung(art));
      VerlaufAblage::allesLoeschen();
      Profi& p = neu();
      std::function<void(const std::filesystem::path&)> offen;
      p.setzeBlatt([&](const Dateiwahl&, std::function<void(const std::filesystem::path&)> gewaehlt) {
        offen = std::move(gewaehlt);
      });
      const Lauf lauf = bell(p, "Geheim");
      p.ausgeben(lauf, art);
      ASSERT_TRUE(offen) << "no panel";
      f.loeschen(p, lauf.id);
      const std::filesystem::path ziel = ort / (std::string("geheim.") + endung(art));
      offen(ziel);
      EXPECT_FALSE(std::filesystem::exists(ziel));
      EXPECT_FALSE(p.ergebnisMeldung());
    }
  }
}

// A NumPy export whose answers are being drawn again when its run is deleted (everything stored, or the run
// alone, with or without the time to undo): no panel is offered, no file written, no bytes of the run
// kept, no message shown. (The redraw waits until the deletion is done, then goes to the real library.)
TEST_F(Ausgaben, ANumPyExportOfARunDeletedWhileItsAnswersAreDrawnIsDropped) {
  struct Tor {
    std::mutex m;
    std::condition_variable cv;
    bool anhalten = false, begonnen = false, offen = false;
  };
  for (const Loeschart& f : loescharten()) {
    SCOPED_TRACE(f.name);
    auto tor = std::make_shared<Tor>();
    ProfiDienste d = ProfiDienste::echt();
    d.rechnen = [tor, echt = d.rechnen](Lauf l) {
      std::unique_lock halt(tor->m);
      if (tor->anhalten) {
        tor->begonnen = true;
        tor->cv.notify_all();
        tor->cv.wait(halt, [&] { return tor->offen; });
      }
      halt.unlock();
      return echt(std::move(l));
    };
    VerlaufAblage::allesLoeschen();
    bell(mitBlatt(d), "Geheim");
    Profi& p = mitBlatt(d);  // a restart: the answers must be drawn again
    ASSERT_EQ(p.verlauf().size(), 1u);
    const Lauf lauf = p.verlauf().front();
    gezeigt.clear();
    antworten = {ort / "geheim.npy"};
    {
      std::lock_guard halt(tor->m);
      tor->anhalten = true;
    }
    p.ausgeben(lauf, Ausgabeart::npy);
    ASSERT_TRUE(warteBis([&] {
      std::lock_guard halt(tor->m);
      return tor->begonnen;
    })) << "the redraw did not begin";
    f.loeschen(p, lauf.id);
    {
      std::lock_guard halt(tor->m);
      tor->offen = true;
    }
    tor->cv.notify_all();
    ASSERT_TRUE(fertig()) << "the redraw did not end";
    EXPECT_TRUE(gezeigt.empty()) << gezeigt.front().vorschlag;
    EXPECT_FALSE(std::filesystem::exists(ort / "geheim.npy"));
    EXPECT_TRUE(p.felder().empty());
    EXPECT_FALSE(p.ergebnisMeldung());
    EXPECT_FALSE(p.meldung());
    EXPECT_TRUE(p.verlauf().empty());
    EXPECT_TRUE(VerlaufAblage::laden().empty());
  }
}

TEST_F(Ausgaben, ARedrawThatDoesNotMatchOrFailsOpensNoPanel) {
  struct Fall {
    std::function<void(Lauf&)> aendern;   // of the stored run
    bool ohneFeld;                        // the redraw brings no bytes
    const char* meldung;
  };
  const Fall faelle[] = {
      {[](Lauf& l) { l.haeufig[0].anzahl += 1; }, false, "Die neu gezogenen Antworten passen nicht zum gespeicherten Lauf."},
      {[](Lauf& l) { l.verschieden = 3; }, false, "Die neu gezogenen Antworten passen nicht zum gespeicherten Lauf."},
      {[](Lauf& l) { l.rest = 1; }, false, "Die neu gezogenen Antworten passen nicht zum gespeicherten Lauf."},
      {[](Lauf&) {}, true, "Die Antworten ließen sich nicht neu ziehen."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.meldung);
    ProfiDienste d = ProfiDienste::echt();
    if (f.ohneFeld) {
      d.rechnen = [echt = d.rechnen](Lauf l) {
        auto [neu, feld] = echt(std::move(l));
        return std::make_pair(neu, std::optional<std::vector<uint8_t>>());
      };
    }
    Profi& p = mitBlatt(d);
    Lauf lauf = bell(p);
    f.aendern(lauf);
    Profi& wieder = mitBlatt(d);
    antworten = {ort / "nie.npy"};
    gezeigt.clear();
    wieder.ausgeben(lauf, Ausgabeart::npy);
    ASSERT_TRUE(fertig());
    EXPECT_TRUE(gezeigt.empty());
    EXPECT_EQ(wieder.ergebnisMeldung(), f.meldung);
    EXPECT_EQ(plattform::letzteAnsage(), f.meldung);
    EXPECT_FALSE(std::filesystem::exists(ort / "nie.npy"));
    EXPECT_FALSE(wieder.meldung());
  }
}

TEST_F(Ausgaben, AFailedExportWriteIsTheResultsMessage) {
  Profi& p = mitBlatt();
  const Lauf lauf = bell(p);
  std::filesystem::create_directories(ort / "ordner.csv");
  antworten = {ort / "ordner.csv"};
  p.ausgeben(lauf, Ausgabeart::csv);
  ASSERT_TRUE(p.ergebnisMeldung());
  EXPECT_EQ(p.ergebnisMeldung()->rfind("Sichern fehlgeschlagen: ", 0), 0u);
  EXPECT_FALSE(p.meldung());
  // A run that JSON cannot carry: said at once, no panel.
  Lauf unendlich = lauf;
  unendlich.zJeQubit = std::vector<double>{std::numeric_limits<double>::infinity()};
  gezeigt.clear();
  p.setzeErgebnisMeldung(std::nullopt);
  p.ausgeben(unendlich, Ausgabeart::json);
  EXPECT_TRUE(gezeigt.empty());
  ASSERT_TRUE(p.ergebnisMeldung());
  EXPECT_EQ(p.ergebnisMeldung()->rfind("Sichern fehlgeschlagen: ", 0), 0u);
}

// A save into a folder the user may not write names the file by its full path and the cause, for the
// program and for each export; through a link into such a folder the cause names the link and the folder.
// As root, who writes anywhere, the saves run as "nobody" in a child process.
TEST_F(Ausgaben, AFailedSaveNamesTheFileByItsPathAndTheCause) {
  Profi& p = mitBlatt();
  const Lauf lauf = bell(p);
  const std::filesystem::path ro = ort / "ro";
  std::filesystem::create_directories(ro);
  std::filesystem::create_symlink(ro / "alt.qasm", ort / "verweis.qasm");
  ASSERT_EQ(chmod(ort.c_str(), 0755), 0);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const std::string echtRo = std::filesystem::canonical(ro).string();
  const auto nicht = [](const std::filesystem::path& datei, const std::string& grund) {
    return "Sichern fehlgeschlagen: „" + datei.string() + "“ (" + grund + ").";
  };
  antworten = {ro / "bell.qasm", ort / "verweis.qasm", ro / "a.json", ro / "a.csv", ro / "a.npy"};
  const std::optional<std::string> falsch = plattform::testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    std::string abweichend;
    const auto pruefe = [&](const std::optional<std::string>& gesagt, const std::string& erwartet) {
      if (gesagt != erwartet) abweichend += gesagt.value_or("keine Meldung") + "\n";
    };
    p.programmSichern(true);
    pruefe(p.meldung(), nicht(ro / "bell.qasm", "keine Berechtigung"));
    p.programmSichern(true);
    pruefe(p.meldung(), nicht(ort / "verweis.qasm", "die Verknüpfung „" + (ort / "verweis.qasm").string() +
                                                        "“ führt in den Ordner „" + echtRo + "“: keine Berechtigung"));
    if (p.datei()) abweichend += "an eine Datei gebunden\n";
    for (const auto& [art, name] : {std::pair{Ausgabeart::json, "a.json"}, std::pair{Ausgabeart::csv, "a.csv"},
                                    std::pair{Ausgabeart::npy, "a.npy"}}) {
      p.setzeErgebnisMeldung(std::nullopt);
      p.ausgeben(lauf, art);
      pruefe(p.ergebnisMeldung(), nicht(ro / name, "keine Berechtigung"));
    }
    if (abweichend.empty()) return std::nullopt;
    return abweichend;
  });
  chmod(ro.c_str(), 0755);
  EXPECT_FALSE(falsch) << *falsch;
  EXPECT_TRUE(std::filesystem::is_empty(ro));
}

using Entwurf = profi_test::Bank;

TEST_F(Entwurf, TheWorkingCopyIsWrittenTwoSecondsAfterTheLastChange) {
  Profi& p = neu();
  p.setzen("QUBITS 1\n", ProgrammFormat::eigen, "Titel", std::nullopt);
  EXPECT_FALSE(vorgaben->text("profiEntwurfText"));
  ASSERT_TRUE(warteBis([&] { return vorgaben->text("profiEntwurfText").has_value(); }));
  EXPECT_EQ(vorgaben->text("profiEntwurfText"), "QUBITS 1\n");
  EXPECT_EQ(vorgaben->text("profiEntwurfFormat"), "eigen");
  EXPECT_EQ(vorgaben->text("profiEntwurfTitel"), "Titel");
  // A title alone also counts.
  p.setzeTitel("Neu");
  ASSERT_TRUE(warteBis([&] { return vorgaben->text("profiEntwurfTitel") == "Neu"; }));
  Profi& wieder = neu();
  EXPECT_EQ(wieder.text(), "QUBITS 1\n");
  EXPECT_EQ(wieder.titel(), "Neu");
}

TEST_F(Entwurf, ForgettingEverythingCancelsAPendingWrite) {
  Profi& p = neu();
  p.setzeText("QUBITS 2\n");
  p.allesVergessen();
  pumpen(2600);
  EXPECT_FALSE(vorgaben->text("profiEntwurfText"));
}

// After the deletion of the stored data the working copy stays deleted: a model that read it (its window
// never opened) shows the first example instead, as a first start does, and neither the pause's save of an
// edit made just before nor the save at a window's close or the application's end writes any of the three
// keys again: the settings file stays as the deletion left it. The person's next edit is stored as usual,
// with what the editor shows then.
TEST_F(Entwurf, ADeletedWorkingCopyComesBackOnlyWithTheNextEdit) {
  vorgaben->setzeText("profiEntwurfText", "GEHEIMER ENTWURF");
  vorgaben->setzeText("profiEntwurfFormat", "eigen");
  vorgaben->setzeText("profiEntwurfTitel", "Geheim");
  vorgaben->setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  Profi& p = neu();
  ASSERT_EQ(p.text(), "GEHEIMER ENTWURF");
  p.setzeTitel("Geheim 2");  // its save is due two seconds later
  EXPECT_FALSE(p.allesVergessen());
  const std::string geloescht = lies(vorgaben->datei());
  EXPECT_EQ(geloescht.find("profiEntwurf"), std::string::npos) << geloescht;
  const Beispiel& erstes = Beispiele::liste().front();
  EXPECT_EQ(p.text(), erstes.text);
  EXPECT_EQ(p.format(), erstes.format);
  EXPECT_EQ(p.titel(), erstes.titel);
  EXPECT_FALSE(p.datei());

  p.entwurfSichern();  // the window's close, the application's end
  pumpen(profi_entwurf::kPauseMs + 1000);
  p.entwurfSichern();
  EXPECT_EQ(lies(vorgaben->datei()), geloescht);

  p.setzeText("QUBITS 1\n");
  ASSERT_TRUE(warteBis([&] { return vorgaben->text("profiEntwurfText").has_value(); }));
  EXPECT_EQ(vorgaben->text("profiEntwurfText"), "QUBITS 1\n");
  EXPECT_EQ(vorgaben->text("profiEntwurfFormat"), programm_format::rohwert(erstes.format));
  EXPECT_EQ(vorgaben->text("profiEntwurfTitel"), erstes.titel);
  EXPECT_EQ(lies(vorgaben->datei()).find("GEHEIM"), std::string::npos);
  EXPECT_EQ(neu().text(), "QUBITS 1\n");
}

TEST_F(Entwurf, AnExplicitSaveWritesAllThreeKeys) {
  Profi& p = neu();  // first start: the first example
  p.entwurfSichern();
  EXPECT_EQ(vorgaben->text("profiEntwurfText"), p.text());
  EXPECT_EQ(vorgaben->text("profiEntwurfFormat"), programm_format::rohwert(p.format()));
  EXPECT_EQ(vorgaben->text("profiEntwurfTitel"), p.titel());
  p.entwurfVergessen();
  EXPECT_FALSE(vorgaben->text("profiEntwurfText"));
  EXPECT_FALSE(vorgaben->text("profiEntwurfFormat"));
  EXPECT_FALSE(vorgaben->text("profiEntwurfTitel"));
}

TEST_F(Entwurf, AnEditSurvivesACrash) {
  const std::string sonde = PH_BUILD_ROOT + "/bin/profi-probe";
  ASSERT_TRUE(std::filesystem::exists(sonde));
  gchar* argv[] = {const_cast<gchar*>(sonde.c_str()), const_cast<gchar*>("tippen"),
                   const_cast<gchar*>("QUBITS 4\nH 3\n"), nullptr};
  GPid kind = 0;
  gint ausgabe = -1;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                       &kind, nullptr, &ausgabe, nullptr, nullptr));
  // The child says "getippt" once the text is in its model (a slow start, as under a sanitizer, must not
  // count).
  std::string gelesen;
  char puffer[64];
  ssize_t n = 0;
  while (gelesen.find("getippt\n") == std::string::npos && (n = read(ausgabe, puffer, sizeof puffer)) > 0)
    gelesen.append(puffer, static_cast<size_t>(n));
  close(ausgabe);
  EXPECT_NE(gelesen.find("getippt\n"), std::string::npos);
  // The working copy follows the edit two seconds later; the crash comes once it is in the settings file
  // (read afresh, as at a new start), however long a busy machine takes to write it.
  EXPECT_TRUE(warteBis([&] {
    return plattform::Vorgaben(ort / "config" / "phasenhof" / "vorgaben.ini").text("profiEntwurfText") ==
           "QUBITS 4\nH 3\n";
  }, 60000));
  ASSERT_EQ(kill(kind, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFSIGNALED(status));
  g_spawn_close_pid(kind);
  Profi& p = neu();
  EXPECT_EQ(p.text(), "QUBITS 4\nH 3\n");
}

// A program without a window tells on its standard error stream that the working copy could not be saved:
// here the settings folder is read-only for the user (as root, who writes anywhere, the program runs as
// the user "nobody", who owns the folders).
TEST_F(Entwurf, AWorkingCopyThatCannotBeSavedIsToldOnStandardError) {
  const std::string sonde = PH_BUILD_ROOT + "/bin/profi-probe";
  ASSERT_TRUE(std::filesystem::exists(sonde));
  const auto konfig = ort / "config" / "phasenhof";
  std::filesystem::create_directories(konfig);
  std::filesystem::create_directories(ort / "data");
  const std::string alt = "[Phasenhof]\nprofiEntwurfText=QUBITS 1\\n\ndatenschutzHinweisBestaetigt=1\n";
  { std::ofstream(konfig / "vorgaben.ini", std::ios::binary) << alt; }
  ASSERT_EQ(chmod(konfig.c_str(), 0555), 0);
  std::vector<std::string> befehl = {sonde, "tippen", "QUBITS 4\nH 3\n"};
  if (geteuid() == 0) {
    constexpr uid_t kNiemand = 65534;
    ASSERT_EQ(chown(ort.c_str(), kNiemand, kNiemand), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(ort))
      ASSERT_EQ(lchown(e.path().c_str(), kNiemand, kNiemand), 0);
    befehl.insert(befehl.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  std::vector<gchar*> argv;
  for (std::string& teil : befehl) argv.push_back(teil.data());
  argv.push_back(nullptr);
  GPid kind = 0;
  gint fehlerausgabe = -1;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                       GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH |
                                                   G_SPAWN_STDOUT_TO_DEV_NULL),
                                       nullptr, nullptr, &kind, nullptr, nullptr, &fehlerausgabe, nullptr));
  // The save comes two seconds after the edit; a busy machine may take much longer.
  const std::string erwartet = "Phasenhof konnte die Einstellungen nicht sichern: „" + (konfig / "vorgaben.ini").string() + "“ (";
  std::string gelesen;
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (gelesen.find("Beenden.\n") == std::string::npos && std::chrono::steady_clock::now() < ende) {
    pollfd p{fehlerausgabe, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char puffer[512];
    const ssize_t n = read(fehlerausgabe, puffer, sizeof puffer);
    if (n <= 0) break;
    gelesen.append(puffer, static_cast<size_t>(n));
  }
  kill(kind, SIGTERM);
  int status = 0;
  waitpid(kind, &status, 0);
  g_spawn_close_pid(kind);
  close(fehlerausgabe);
  EXPECT_NE(gelesen.find(erwartet), std::string::npos) << gelesen;
  EXPECT_NE(gelesen.find("Arbeitsstand des Profi-Fensters"), std::string::npos) << gelesen;
  chmod(konfig.c_str(), 0755);
  std::ifstream f(konfig / "vorgaben.ini", std::ios::binary);
  std::stringstream inhalt;
  inhalt << f.rdbuf();
  EXPECT_EQ(inhalt.str(), alt);
}

}  // namespace
