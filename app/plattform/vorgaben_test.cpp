#include "plattform/vorgaben.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/unlesbar.h"

namespace plattform {
namespace {

class VorgabenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and process: test programs of other build trees may run the same test at once.
    ordner_ = std::filesystem::temp_directory_path() /
              ("ph-vorgaben-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    std::filesystem::remove_all(ordner_);
  }
  void TearDown() override { std::filesystem::remove_all(ordner_); }
  std::filesystem::path ordner_;
};

TEST_F(VorgabenTest, ValuesSurviveANewStartAndKeepTheirKind) {
  const auto datei = ordner_ / "phasenhof" / "vorgaben.ini";
  {
    Vorgaben v(datei);
    EXPECT_FALSE(v.text("profiEntwurfText"));
    EXPECT_FALSE(v.setzeText("profiEntwurfText", "OPENQASM 2.0;\nqreg q[2];\n# [Gruppe] = ;"));
    EXPECT_FALSE(v.setzeGanzzahl("zahlGross", 9007199254740993LL));
    EXPECT_FALSE(v.setzeZahl("anteil", 0.5));
    EXPECT_FALSE(v.setzeWahr("gesehen", true));
    EXPECT_FALSE(v.setzeText("weg", "x"));
    EXPECT_FALSE(v.entfernen("weg"));
    EXPECT_FALSE(v.entfernen("gabEsNie"));
  }
  Vorgaben v(datei);
  EXPECT_EQ(v.text("profiEntwurfText"), "OPENQASM 2.0;\nqreg q[2];\n# [Gruppe] = ;");
  EXPECT_EQ(v.ganzzahl("zahlGross"), 9007199254740993LL);
  EXPECT_EQ(v.zahl("anteil"), 0.5);
  EXPECT_EQ(v.wahr("gesehen"), true);
  EXPECT_FALSE(v.text("weg"));
  // Another kind than stored reads as nothing.
  EXPECT_FALSE(v.ganzzahl("profiEntwurfText"));
  EXPECT_FALSE(v.wahr("anteil"));
}

TEST_F(VorgabenTest, NumbersIgnoreTheProcessLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const auto datei = ordner_ / "vorgaben.ini";
  {
    Vorgaben v(datei);
    v.setzeZahl("anteil", 0.25);
  }
  std::ifstream f(datei);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_NE(s.str().find("anteil=0.25"), std::string::npos) << s.str();
  EXPECT_EQ(Vorgaben(datei).zahl("anteil"), 0.25);
  std::setlocale(LC_ALL, "C");
}

std::string schluessel(int faden, int nummer) {
  char text[32];
  std::snprintf(text, sizeof text, "k%d_%d", faden, nummer);
  return text;
}

TEST_F(VorgabenTest, ConcurrentWritersLoseNothing) {
  const auto datei = ordner_ / "vorgaben.ini";
  {
    Vorgaben v(datei);
    std::vector<std::thread> faeden;
    for (int t = 0; t < 4; ++t)
      faeden.emplace_back([&v, t] {
        for (int i = 0; i < 25; ++i) v.setzeGanzzahl(schluessel(t, i), i);
      });
    for (auto& f : faeden) f.join();
  }
  Vorgaben v(datei);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) EXPECT_EQ(v.ganzzahl(schluessel(t, i)), i);
  // Only the file itself is left: every save replaced it whole.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_), {}), 1);
}

TEST_F(VorgabenTest, ASaveFailureIsReportedAndTheValueKeptInMemory) {
  std::filesystem::create_directories(ordner_);
  { std::ofstream(ordner_ / "kein-ordner") << "x"; }
  Vorgaben blockiert(ordner_ / "kein-ordner" / "vorgaben.ini");
  const auto fehler = blockiert.setzeText("a", "b");
  ASSERT_TRUE(fehler);
  EXPECT_FALSE(fehler->empty());
  EXPECT_EQ(blockiert.text("a"), "b");  // kept in memory
}

std::string lies(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::stringstream text;
  text << ein.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> aufbewahrte(const std::filesystem::path& ordner) {
  std::vector<std::filesystem::path> gefunden;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    if (e.path().filename().string().rfind("vorgaben.ini.unlesbar-", 0) == 0) gefunden.push_back(e.path());
  }
  return gefunden;
}

// A user's settings as the application writes them: the working copy, its title, a window size, the
// privacy confirmation and the benchmark's Python list.
const std::string kGespeichert =
    "[Phasenhof]\n"
    "profiEntwurfText=QUBITS 3\\nH 0\\n# meine lange Arbeit\n"
    "profiEntwurfFormat=eigen\n"
    "profiEntwurfTitel=Arbeit\n"
    "fenster.Phasenhof=1500x1000\n"
    "datenschutzHinweisBestaetigt=1\n"
    "tempoPython=/opt/py/bin/python3;\n";

std::string ersetzt(std::string text, const std::string& alt, const std::string& neu) {
  return text.replace(text.find(alt), alt.size(), neu);
}

struct Fall {
  const char* name;
  std::string bytes;
  bool unlesbar;  // kept aside with a message; else read past without a word
};

TEST_F(VorgabenTest, AFileThatCannotBeReadWholeIsKeptAsideWithAMessageBeforeTheFirstSave) {
  const std::vector<Fall> faelle = {
      {"mit Byte-Reihenfolge-Marke", "\xEF\xBB\xBF" + kGespeichert, false},
      {"mit einer Zeile vor der Gruppe", "meine Notiz, von Hand\n" + kGespeichert, false},
      {"mit einem Schlüssel vor der Gruppe", "a=b\n" + kGespeichert, false},
      {"mit Windows-Zeilenenden", ersetzt(ersetzt(kGespeichert, "eigen\n", "eigen\r\n"), "]\n", "]\r\n"), false},
      {"mitten abgeschnitten", kGespeichert.substr(0, kGespeichert.size() / 2), true},
      {"in der Mitte eines Zeichens abgeschnitten", "[Phasenhof]\nprofiEntwurfTitel=\xC3", true},
      {"mit Bytes, die kein UTF-8 sind", ersetzt(kGespeichert, "=Arbeit\n", "=\xC4nderung\n"), true},
      {"mit einem Null-Byte", ersetzt(kGespeichert, "1500", std::string("15\0\0", 4)), true},
      {"mit einem Escape am Zeilenende", ersetzt(kGespeichert, "eigen", "eigen\\"), true},
      {"mit einer Zeile ohne Wert in der Gruppe", ersetzt(kGespeichert, "eigen\n", "eigen\nnur Text\n"), true},
      {"mit einer halben Gruppe", ersetzt(kGespeichert, "datenschutz", "[Phasen\ndatenschutz"), true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
    unlesbar::abholen();
    const auto datei = ordner_ / "vorgaben.ini";
    { std::ofstream(datei, std::ios::binary) << f.bytes; }
    {
      Vorgaben v(datei);
      if (!f.unlesbar) {
        EXPECT_EQ(v.text("profiEntwurfText"), "QUBITS 3\nH 0\n# meine lange Arbeit");
        EXPECT_EQ(v.text("profiEntwurfTitel"), "Arbeit");
        EXPECT_EQ(v.ganzzahl("datenschutzHinweisBestaetigt"), 1);
        EXPECT_EQ(v.textListe("tempoPython"), std::vector<std::string>{"/opt/py/bin/python3"});
      }
      EXPECT_FALSE(v.setzeText("profiPanel", "worte"));  // the change
    }
    const std::vector<std::string> meldungen = unlesbar::abholen();
    const std::vector<std::filesystem::path> kopien = aufbewahrte(ordner_);
    if (f.unlesbar) {
      ASSERT_EQ(kopien.size(), 1u);
      EXPECT_EQ(lies(kopien[0]), f.bytes);
      ASSERT_EQ(meldungen.size(), 1u);
      EXPECT_NE(meldungen[0].find("„vorgaben.ini“ ließ sich nicht lesen (Inhalt beschädigt)."), std::string::npos)
          << meldungen[0];
      EXPECT_NE(meldungen[0].find(kopien[0].string()), std::string::npos) << meldungen[0];
    } else {
      EXPECT_TRUE(kopien.empty());
      EXPECT_TRUE(meldungen.empty());
      // Nothing of the file is lost: a line the format cannot hold stays as a comment.
      if (f.bytes.find("Notiz") != std::string::npos) {
        EXPECT_NE(lies(datei).find("# meine Notiz, von Hand\n"), std::string::npos) << lies(datei);
      }
    }
    // The settings file holds the change and what could be read; the next start has nothing to report.
    Vorgaben wieder(datei);
    EXPECT_EQ(wieder.text("profiPanel"), "worte");
    if (!f.unlesbar) {
      EXPECT_EQ(wieder.text("profiEntwurfText"), "QUBITS 3\nH 0\n# meine lange Arbeit");
      EXPECT_EQ(wieder.text("fenster.Phasenhof"), "1500x1000");
    }
    EXPECT_TRUE(unlesbar::abholen().empty());
    EXPECT_EQ(aufbewahrte(ordner_).size(), kopien.size());
  }
}

TEST_F(VorgabenTest, WhatCanBeReadOfADamagedFileStaysInUse) {
  std::filesystem::create_directories(ordner_);
  unlesbar::abholen();
  const auto datei = ordner_ / "vorgaben.ini";
  // A title in another encoding: the working copy and the confirmation still read.
  { std::ofstream(datei, std::ios::binary) << ersetzt(kGespeichert, "=Arbeit\n", "=\xC4nderung\n"); }
  Vorgaben v(datei);
  EXPECT_EQ(v.text("profiEntwurfText"), "QUBITS 3\nH 0\n# meine lange Arbeit");
  EXPECT_EQ(v.ganzzahl("datenschutzHinweisBestaetigt"), 1);
  EXPECT_FALSE(v.text("profiEntwurfTitel"));
  EXPECT_EQ(unlesbar::abholen().size(), 1u);
}

TEST_F(VorgabenTest, AnUnreadableEntryInTheFilesPlaceIsMovedAsideToo) {
  std::filesystem::create_directories(ordner_ / "vorgaben.ini");
  { std::ofstream(ordner_ / "vorgaben.ini" / "inhalt") << "x"; }
  unlesbar::abholen();
  {
    Vorgaben v(ordner_ / "vorgaben.ini");
    EXPECT_FALSE(v.setzeWahr("gesehen", true));
  }
  const auto kopien = aufbewahrte(ordner_);
  ASSERT_EQ(kopien.size(), 1u);
  EXPECT_EQ(lies(kopien[0] / "inhalt"), "x");
  EXPECT_EQ(unlesbar::abholen().size(), 1u);
  EXPECT_EQ(Vorgaben(ordner_ / "vorgaben.ini").wahr("gesehen"), true);
}

TEST_F(VorgabenTest, ALinkedFileStaysALinkAndItsTargetTakesEveryChange) {
  // As dotfile managers keep it: the settings file is a link to a file in another folder.
  std::filesystem::create_directories(ordner_ / "konfig");
  std::filesystem::create_directories(ordner_ / "punktdateien");
  const auto ziel = ordner_ / "punktdateien" / "vorgaben.ini";
  { std::ofstream(ziel, std::ios::binary) << kGespeichert; }
  const auto datei = ordner_ / "konfig" / "vorgaben.ini";
  std::filesystem::create_symlink("../punktdateien/vorgaben.ini", datei);
  {
    Vorgaben v(datei);
    EXPECT_FALSE(v.setzeText("profiEntwurfTitel", "Neu"));
    EXPECT_FALSE(v.setzeGanzzahl("datenschutzHinweisBestaetigt", 2));
  }
  ASSERT_TRUE(std::filesystem::is_symlink(datei));
  EXPECT_EQ(std::filesystem::read_symlink(datei), "../punktdateien/vorgaben.ini");
  Vorgaben wieder(ziel);
  EXPECT_EQ(wieder.text("profiEntwurfTitel"), "Neu");
  EXPECT_EQ(wieder.ganzzahl("datenschutzHinweisBestaetigt"), 2);
  EXPECT_EQ(wieder.text("profiEntwurfText"), "QUBITS 3\nH 0\n# meine lange Arbeit");
  // Nothing else appeared beside the link or its target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_ / "konfig"), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_ / "punktdateien"), {}), 1);
}

// The settings folder is a link (c/phasenhof -> real/phasenhof) and the file in it a link out of it: the
// system reads real/dot/v.ini, so that file takes what is saved, whether or not c/dot exists beside the
// folder link, and the next start reads what was typed.
TEST_F(VorgabenTest, ALinkOutOfALinkedFolderIsFollowedAsTheSystemReadsIt) {
  for (const bool nebenan : {true, false}) {
    SCOPED_TRACE(nebenan ? "c/dot exists" : "no c/dot");
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_ / "real" / "phasenhof");
    std::filesystem::create_directories(ordner_ / "real" / "dot");
    std::filesystem::create_directories(ordner_ / "c");
    if (nebenan) std::filesystem::create_directories(ordner_ / "c" / "dot");
    std::filesystem::create_symlink("../real/phasenhof", ordner_ / "c" / "phasenhof");
    std::filesystem::create_symlink("../dot/v.ini", ordner_ / "real" / "phasenhof" / "vorgaben.ini");
    { std::ofstream(ordner_ / "real" / "dot" / "v.ini", std::ios::binary) << kGespeichert; }
    const auto datei = ordner_ / "c" / "phasenhof" / "vorgaben.ini";
    {
      Vorgaben v(datei);
      EXPECT_EQ(v.text("profiEntwurfTitel"), "Arbeit");
      EXPECT_EQ(v.setzeText("profiEntwurfTitel", "Getippt"), std::nullopt);
    }
    EXPECT_EQ(Vorgaben(datei).text("profiEntwurfTitel"), "Getippt");
    EXPECT_EQ(Vorgaben(datei).text("profiEntwurfText"), "QUBITS 3\nH 0\n# meine lange Arbeit");
    EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / "real" / "phasenhof" / "vorgaben.ini"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_ / "real" / "dot"), {}), 1);
    if (nebenan) {
      EXPECT_TRUE(std::filesystem::is_empty(ordner_ / "c" / "dot"));
    }
  }
}

// The names in a folder, sorted.
std::vector<std::string> namen(const std::filesystem::path& ordner) {
  std::vector<std::string> liste;
  for (const auto& e : std::filesystem::directory_iterator(ordner)) liste.push_back(e.path().filename().string());
  std::sort(liste.begin(), liste.end());
  return liste;
}

// The settings file is a link, as dotfile tools set one up. Whatever it leads to, the link is never moved
// and never replaced: a target not yet there is no settings yet, without a word, and the first save makes
// it through the link; a target in a folder that is not there (a disk not mounted now) is refused when
// saved, naming the link and that folder, and once the disk is back its file is what the next start reads;
// a loop and a folder are told with their cause and nothing is saved over them; a damaged target is kept
// aside at its own place and the new settings begin there.
TEST_F(VorgabenTest, ALinkIsNeverMovedAsideWhereverItLeads) {
  const auto konfig = ordner_ / "konfig";
  const auto punkt = ordner_ / "punktdateien";
  const auto platte = ordner_ / "platte";  // an empty mount point: the disk is not there
  const auto datei = konfig / "vorgaben.ini";
  const std::string kaputt = kGespeichert.substr(0, kGespeichert.size() / 2);
  const struct {
    const char* fall;
    std::filesystem::path verweis;  // the link's text
    std::string ziel;  // what lies at punktdateien/phasenhof.ini before the start; nothing when empty
    std::string gelesen;  // the message at start; none when empty
    std::string gesichert;  // the message of the first save; none when empty
    bool sichert;  // the saves reach the file
  } faelle[] = {
      {"Punktdatei noch nicht da", "../punktdateien/phasenhof.ini", "", "", "", true},
      {"Platte nicht eingehängt", platte / "punktdateien" / "phasenhof.ini", "", "",
       "Phasenhof konnte die Einstellungen nicht sichern: „" + datei.string() + "“ (die Verknüpfung „" +
           datei.string() + "“ führt in den Ordner „" + (platte / "punktdateien").string() +
           "“, den es nicht gibt). Änderungen an den Einstellungen, auch am Arbeitsstand des Profi-Fensters, gelten "
           "nur bis zum Beenden.",
       false},
      {"Verknüpfung auf sich selbst", "vorgaben.ini", "",
       "„" + datei.string() + "“ ließ sich nicht lesen (zu viele Verweise hintereinander). Phasenhof lässt die "
       "Verknüpfung, wie sie ist, und sichert nichts darin.",
       "", false},
      {"Ziel beschädigt", "../punktdateien/phasenhof.ini", kaputt,
       "„phasenhof.ini“, das Ziel der Verknüpfung „" + datei.string() + "“, ließ sich nicht lesen (Inhalt "
       "beschädigt). Phasenhof hat die Datei unverändert aufbewahrt als „",
       "", true},
      {"Ziel ist ein Ordner", "../punktdateien", "",
       "„" + punkt.string() + "“, das Ziel der Verknüpfung „" + datei.string() + "“, ließ sich nicht lesen (an "
       "dieser Stelle liegt ein Ordner). Phasenhof lässt beide, wie sie sind, und sichert nichts darin.",
       "", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    std::filesystem::remove_all(ordner_);
    for (const auto& o : {konfig, punkt, platte}) std::filesystem::create_directories(o);
    std::filesystem::create_symlink(f.verweis, datei);
    if (!f.ziel.empty()) std::ofstream(punkt / "phasenhof.ini", std::ios::binary) << f.ziel;
    const std::vector<std::string> vorher = namen(punkt);
    unlesbar::abholen();
    std::string gelesen;
    {
      Vorgaben v(datei);
      const auto meldungen = unlesbar::abholenMitTitel();
      if (f.gelesen.empty()) {
        EXPECT_TRUE(meldungen.empty()) << meldungen[0].text;
      } else {
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_EQ(meldungen[0].titel, unlesbar::titel);
        gelesen = meldungen[0].text;
        EXPECT_EQ(gelesen.substr(0, f.gelesen.size()), f.gelesen);
      }
      EXPECT_EQ(v.setzeText("profiEntwurfTitel", "Neu").has_value(), !f.sichert);
      EXPECT_EQ(v.setzeWahr("gesehen", true).has_value(), !f.sichert);
      EXPECT_EQ(v.text("profiEntwurfTitel"), "Neu");  // in memory in any case
      const auto gesichert = unlesbar::abholenMitTitel();
      if (f.gesichert.empty()) {
        EXPECT_TRUE(gesichert.empty()) << gesichert[0].text;
      } else {
        ASSERT_EQ(gesichert.size(), 1u);
        EXPECT_EQ(gesichert[0].titel, unlesbar::titelUngesichert);
        EXPECT_EQ(gesichert[0].text, f.gesichert);
      }
    }
    // The link stays as it was, alone in its folder.
    ASSERT_TRUE(std::filesystem::is_symlink(datei));
    EXPECT_EQ(std::filesystem::read_symlink(datei), f.verweis);
    EXPECT_EQ(namen(konfig), std::vector<std::string>{"vorgaben.ini"});
    EXPECT_TRUE(std::filesystem::is_empty(platte));
    if (!f.sichert) {
      EXPECT_EQ(namen(punkt), vorher);
    } else {
      // The next start reads what was saved, through the link, from the target's place.
      EXPECT_EQ(Vorgaben(punkt / "phasenhof.ini").text("profiEntwurfTitel"), "Neu");
      EXPECT_EQ(Vorgaben(datei).wahr("gesehen"), true);
      if (!f.ziel.empty()) {
        // The damaged bytes lie beside the target, named in the message.
        const auto liste = namen(punkt);
        ASSERT_EQ(liste.size(), 2u);
        EXPECT_EQ(liste[1].rfind("phasenhof.ini.unlesbar-", 0), 0u) << liste[1];
        EXPECT_EQ(lies(punkt / liste[1]), f.ziel);
        EXPECT_NE(gelesen.find("„" + (punkt / liste[1]).string() + "“ und beginnt an ihrer Stelle eine neue; die "
                               "Verknüpfung bleibt."),
                  std::string::npos)
            << gelesen;
      }
    }
    if (f.verweis.is_absolute()) {
      // The disk is back: the next start reads its file.
      std::filesystem::create_directories(platte / "punktdateien");
      { std::ofstream(platte / "punktdateien" / "phasenhof.ini", std::ios::binary) << kGespeichert; }
      EXPECT_EQ(Vorgaben(datei).text("profiEntwurfTitel"), "Arbeit");
    }
    EXPECT_TRUE(unlesbar::abholen().empty());
  }
}

// The messages of one kind, taken from the queue.
std::vector<std::string> meldungenMit(const std::vector<unlesbar::Meldung>& alle, const char* titel) {
  std::vector<std::string> texte;
  for (const auto& m : alle) {
    if (m.titel == titel) texte.push_back(m.text);
  }
  return texte;
}

// Text that the key file treats specially comes often: escapes, separators, white space, line ends, null
// bytes, bytes that are no UTF-8, characters of two and three bytes.
std::string zufallsText(std::mt19937& zufall, size_t laenge) {
  static const std::vector<std::string> teile = {
      std::string(1, '\0'), "\n", "\r", "\t", "\f", "\v", " ", "\\", ";", "#", "=", "[", "]", "\xc3\xa4",
      "\xe2\x82\xac", "\xff", "\xc3", "\x80", "\\n", "\\s", "\\;", "a", "Z", "0", "/"};
  std::string text;
  while (text.size() < laenge) {
    if (zufall() % 5 == 0) {
      text += static_cast<char>(zufall() % 256);
    } else {
      text += teile[zufall() % teile.size()];
    }
  }
  text.resize(laenge);
  return text;
}

TEST_F(VorgabenTest, EveryValueWrittenReadsBackEqualAndOneTheFileCannotHoldIsToldAndSavesNothingElseLess) {
  std::filesystem::create_directories(ordner_);
  const auto datei = ordner_ / "vorgaben.ini";
  // A small largest size, so that the size rule is met often; the real one is tried below.
  constexpr size_t kGrenze = 64 << 10;
  std::mt19937 zufall(20261214);
  unlesbar::abholen();
  std::optional<std::string> gesichertText;
  std::vector<std::string> gesichertListe;
  int gesichert = 0, abgelehnt = 0;
  for (int runde = 0; runde < 400; ++runde) {
    SCOPED_TRACE("Runde " + std::to_string(runde));
    const size_t laenge = runde % 10 == 9 ? zufall() % (kGrenze * 3 / 4) : zufall() % (runde % 3 == 0 ? 8 : 300);
    const bool alsListe = runde % 4 == 3;
    std::vector<std::string> liste;
    for (size_t i = 0, n = zufall() % 4; alsListe && i < n; ++i) liste.push_back(zufallsText(zufall, laenge / 2));
    const std::string wert = zufallsText(zufall, laenge);
    std::optional<std::string> fehler;
    {
      Vorgaben v(datei, kGrenze);
      EXPECT_FALSE(v.setzeGanzzahl("vorher", runde));
      fehler = alsListe ? v.setzeTextListe(alsListe ? "liste" : "text", liste) : v.setzeText("text", wert);
      EXPECT_FALSE(v.setzeGanzzahl("nachher", runde));
      // In memory the value is there either way.
      if (alsListe) {
        EXPECT_EQ(v.textListe("liste"), liste);
      } else {
        EXPECT_EQ(v.text("text"), wert);
      }
    }
    const std::vector<unlesbar::Meldung> meldungen = unlesbar::abholenMitTitel();
    Vorgaben wieder(datei, kGrenze);
    // The next start reads the file whole: nothing kept aside, no message about it.
    ASSERT_TRUE(meldungenMit(unlesbar::abholenMitTitel(), unlesbar::titel).empty());
    ASSERT_TRUE(meldungenMit(meldungen, unlesbar::titel).empty());
    ASSERT_TRUE(aufbewahrte(ordner_).empty());
    EXPECT_EQ(wieder.ganzzahl("vorher"), runde);
    EXPECT_EQ(wieder.ganzzahl("nachher"), runde);
    const std::vector<std::string> ungesichert = meldungenMit(meldungen, unlesbar::titelUngesichert);
    if (!fehler) {
      ++gesichert;
      EXPECT_TRUE(ungesichert.empty());
      if (alsListe) {
        gesichertListe = liste;
      } else {
        gesichertText = wert;
      }
    } else {
      ++abgelehnt;
      ASSERT_EQ(ungesichert.size(), 1u);
      EXPECT_NE(ungesichert[0].find(*fehler), std::string::npos) << ungesichert[0];
      EXPECT_NE(ungesichert[0].find(datei.string()), std::string::npos) << ungesichert[0];
    }
    // The file holds the last value that could be saved.
    EXPECT_EQ(wieder.text("text"), gesichertText);
    EXPECT_EQ(wieder.textListe("liste"), gesichertListe);
  }
  // Both ways were taken often.
  EXPECT_GT(gesichert, 50);
  EXPECT_GT(abgelehnt, 50);
}

TEST_F(VorgabenTest, WhatTheFileCannotHoldIsToldOnceWithItsReasonAndTheOtherSettingsAreSaved) {
  std::filesystem::create_directories(ordner_);
  const auto datei = ordner_ / "vorgaben.ini";
  struct Wert {
    const char* name;
    std::string text;
    const char* grund;  // nullptr: saved
  };
  const std::vector<Wert> werte = {
      {"ein Pfad mit dem Byte 0xFF", "/opt/py\xffthon/bin/python3", "kein UTF-8"},
      {"ein Null-Byte", std::string("a\0b", 3), "Null-Byte"},
      {"ein Seitenvorschub am Anfang", "\fx", "Seitenvorschub"},
      {"ein Seitenvorschub am Ende", "x\f", nullptr},
      {"führende Leerzeichen und Tabulatoren", "  \t x", nullptr},
      {"nichts", "", nullptr},
  };
  for (const Wert& w : werte) {
    SCOPED_TRACE(w.name);
    std::filesystem::remove_all(ordner_);
    unlesbar::abholen();
    {
      Vorgaben v(datei);
      EXPECT_FALSE(v.setzeText("tempoWahl", "vorher"));
      const auto fehler = v.setzeTextListe("tempoPython", {w.text, "/usr/bin/python3"});
      EXPECT_EQ(fehler.has_value(), w.grund != nullptr);
      EXPECT_EQ(v.setzeText("tempoWahl", w.text).has_value(), w.grund != nullptr);
      EXPECT_FALSE(v.setzeGanzzahl("datenschutzHinweisBestaetigt", 1));
      // Told once per key, also when saved again.
      v.setzeTextListe("tempoPython", {w.text, "/usr/bin/python3"});
      EXPECT_EQ(v.textListe("tempoPython"), (std::vector<std::string>{w.text, "/usr/bin/python3"}));
    }
    const std::vector<std::string> meldungen = meldungenMit(unlesbar::abholenMitTitel(), unlesbar::titelUngesichert);
    Vorgaben wieder(datei);
    EXPECT_TRUE(unlesbar::abholen().empty());
    EXPECT_EQ(wieder.ganzzahl("datenschutzHinweisBestaetigt"), 1);
    if (w.grund == nullptr) {
      EXPECT_TRUE(meldungen.empty());
      EXPECT_EQ(wieder.textListe("tempoPython"), (std::vector<std::string>{w.text, "/usr/bin/python3"}));
      EXPECT_EQ(wieder.text("tempoWahl"), w.text);
      continue;
    }
    ASSERT_EQ(meldungen.size(), 2u);
    EXPECT_EQ(meldungen[0].rfind("Die Liste der selbst gewählten Python-Umgebungen ließ sich nicht in den "
                                 "Einstellungen „" + datei.string() + "“ sichern.", 0), 0u) << meldungen[0];
    EXPECT_NE(meldungen[0].find(w.grund), std::string::npos) << meldungen[0];
    EXPECT_NE(meldungen[0].find("Die übrigen Einstellungen sind gesichert"), std::string::npos) << meldungen[0];
    EXPECT_EQ(meldungen[1].rfind("Der Wert „tempoWahl“ ließ sich nicht", 0), 0u) << meldungen[1];
    EXPECT_TRUE(wieder.textListe("tempoPython").empty());
    EXPECT_EQ(wieder.text("tempoWahl"), "vorher");
  }
}

TEST_F(VorgabenTest, AWorkingCopyAsLargeAsTheLargestProgramTheWindowOpensSavesAndReadsBack) {
  std::filesystem::create_directories(ordner_);
  const auto datei = ordner_ / "vorgaben.ini";
  unlesbar::abholen();
  // 64 MiB of line ends: the key file writes each as two bytes.
  const std::string gross(size_t{64} << 20, '\n');
  {
    Vorgaben v(datei);
    EXPECT_FALSE(v.setzeText("profiEntwurfTitel", "Groß"));
    EXPECT_FALSE(v.setzeText("profiEntwurfText", gross));
  }
  EXPECT_GT(std::filesystem::file_size(datei), size_t{128} << 20);
  Vorgaben wieder(datei);
  EXPECT_TRUE(wieder.text("profiEntwurfText") == gross);
  EXPECT_EQ(wieder.text("profiEntwurfTitel"), "Groß");
  EXPECT_TRUE(unlesbar::abholen().empty());
  EXPECT_TRUE(aufbewahrte(ordner_).empty());
}

TEST_F(VorgabenTest, ATextTooLargeForTheFileIsToldAndTheFileKeepsTheOneSavedBefore) {
  std::filesystem::create_directories(ordner_);
  const auto datei = ordner_ / "vorgaben.ini";
  unlesbar::abholen();
  constexpr size_t kGrenze = 160 << 10;  // as the real 160 MiB, a thousand times smaller
  {
    Vorgaben v(datei, kGrenze);
    EXPECT_FALSE(v.setzeText("profiEntwurfText", std::string(60 << 10, '\n')));
    const auto fehler = v.setzeText("profiEntwurfText", std::string(100 << 10, '\n'));
    ASSERT_TRUE(fehler);
    EXPECT_EQ(*fehler, "Mit ihm wäre die Datei 0,2 MB groß; sie fasst höchstens 0,2 MB.");
    EXPECT_FALSE(v.setzeText("profiEntwurfTitel", "Größer"));
    EXPECT_EQ(v.text("profiEntwurfText"), std::string(100 << 10, '\n'));
    // A number still fits beside the largest text.
    EXPECT_FALSE(v.setzeText("profiEntwurfText", std::string((160 << 10) / 2 - 1024, '\n')));
    EXPECT_FALSE(v.setzeGanzzahl("datenschutzHinweisBestaetigt", 1));
  }
  const auto meldungen = meldungenMit(unlesbar::abholenMitTitel(), unlesbar::titelUngesichert);
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(meldungen[0], "Der Text des Profi-Fensters ließ sich nicht in den Einstellungen „" + datei.string() +
                              "“ sichern. Mit ihm wäre die Datei 0,2 MB groß; sie fasst höchstens 0,2 MB. Die übrigen "
                              "Einstellungen sind gesichert; in der Datei bleibt der zuvor gesicherte Wert, der neue "
                              "gilt nur bis zum Beenden.");
  Vorgaben danach(datei, kGrenze);
  EXPECT_EQ(danach.text("profiEntwurfText"), std::string((160 << 10) / 2 - 1024, '\n'));
  EXPECT_EQ(danach.text("profiEntwurfTitel"), "Größer");
  EXPECT_EQ(danach.ganzzahl("datenschutzHinweisBestaetigt"), 1);
  EXPECT_TRUE(unlesbar::abholen().empty());
}

// As root, who writes into any folder, the settings are used by the user "nobody" in a child process.
TEST_F(VorgabenTest, AFolderTheUserCannotWriteIsToldOnceWithWhereAndWhy) {
  const auto konfig = ordner_ / "phasenhof";
  std::filesystem::create_directories(konfig);
  const auto datei = konfig / "vorgaben.ini";
  { std::ofstream(datei, std::ios::binary) << kGespeichert; }
  ASSERT_EQ(chmod(konfig.c_str(), 0555), 0);
  const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    unlesbar::abholen();
    Vorgaben v(datei);
    if (v.text("profiEntwurfTitel") != "Arbeit") return "nicht gelesen";
    // Typing in the editor, then quitting: three keys, then the window's size.
    if (!v.setzeText("profiEntwurfText", "QUBITS 1\nH 0\n")) return "Text gesichert";
    if (!v.setzeText("profiEntwurfTitel", "Neu")) return "Titel gesichert";
    if (!v.setzeText("fenster.Phasenhof", "1400x900")) return "Größe gesichert";
    if (v.text("profiEntwurfTitel") != "Neu") return "nicht im Speicher";  // the session goes on with it
    const auto meldungen = unlesbar::abholenMitTitel();
    if (meldungen.size() != 1) return std::to_string(meldungen.size()) + " Meldungen";
    if (meldungen[0].titel != unlesbar::titelUngesichert) return meldungen[0].titel;
    if (meldungen[0].text != "Phasenhof konnte die Einstellungen nicht sichern: „" + datei.string() +
                                 "“ (keine Berechtigung). Änderungen an den Einstellungen, auch am Arbeitsstand des "
                                 "Profi-Fensters, gelten nur bis zum Beenden.")
      return meldungen[0].text;
    return std::nullopt;
  });
  chmod(konfig.c_str(), 0755);
  EXPECT_FALSE(falsch) << *falsch;
  EXPECT_EQ(lies(datei), kGespeichert);
}

// A settings file the user may not read in the user's own folder (root's of mode 0600, as a start with sudo
// leaves it; for a user other than root, one of mode 0): the message says why, the file is kept aside
// unchanged and the settings begin anew beside it. As root the settings are used by "nobody" in a child.
TEST_F(VorgabenTest, AFileTheUserMayNotReadIsKeptAsideWithTheCause) {
  const bool root = geteuid() == 0;
  const auto konfig = ordner_ / "phasenhof";
  std::filesystem::create_directories(konfig);
  const auto datei = konfig / "vorgaben.ini";
  { std::ofstream(datei, std::ios::binary) << kGespeichert; }
  ASSERT_EQ(chmod(datei.c_str(), root ? 0600 : 0), 0);
  if (root) {
    ASSERT_EQ(chown(konfig.c_str(), testhilfe::kNiemand, testhilfe::kNiemand), 0);
  }
  const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    unlesbar::abholen();
    Vorgaben v(datei);
    const auto meldungen = unlesbar::abholen();
    if (meldungen.size() != 1) return std::to_string(meldungen.size()) + " Meldungen";
    const std::string anfang = "„vorgaben.ini“ ließ sich nicht lesen (keine Berechtigung). Phasenhof hat die Datei "
                               "unverändert aufbewahrt als „" + datei.string() + ".unlesbar-";
    if (meldungen[0].rfind(anfang, 0) != 0) return meldungen[0];
    if (v.setzeText("profiEntwurfTitel", "Neu")) return "nicht gesichert";
    return std::nullopt;
  });
  EXPECT_FALSE(falsch) << *falsch;
  const auto kopien = aufbewahrte(konfig);
  ASSERT_EQ(kopien.size(), 1u);
  if (!root) chmod(kopien[0].c_str(), 0600);
  EXPECT_EQ(lies(kopien[0]), kGespeichert);
  EXPECT_EQ(Vorgaben(datei).text("profiEntwurfTitel"), "Neu");
}

// Removing a key answers success only when the file holds it no more: nothing there, a file read whole, a
// file that could not be read and was moved aside (the live file is gone). A file that could not be read
// and stays in place (mode 0, or damaged, in a folder the user may not write) may hold it: the answer is
// why, for every key, and so is it after a failed save for a key already gone from memory (a second
// deletion after the first failed), unless the file holds no such key. Each case begins with a save, which
// fails in the read-only folder. As root the settings are used by "nobody" in a child.
TEST_F(VorgabenTest, RemovingAKeySucceedsOnlyWhenTheFileHoldsItNoMore) {
  const bool root = geteuid() == 0;
  const std::vector<std::string> schluessel = {"profiEntwurfText", "profiEntwurfFormat", "profiEntwurfTitel",
                                               "tempoPython"};
  const std::string ohne = "[Phasenhof]\nfenster.Phasenhof=1500x1000\n";
  const struct {
    const char* fall;
    std::optional<std::string> inhalt;  // nothing: no file
    mode_t dateiModus;
    mode_t ordnerModus;
    std::optional<std::string> grund;  // the answer of every removal
  } faelle[] = {
      {"keine Datei, Ordner schreibgeschützt", std::nullopt, 0, 0555, std::nullopt},
      {"lesbar", kGespeichert, 0644, 0755, std::nullopt},
      {"unlesbar, beiseitegelegt", kGespeichert, 0, 0755, std::nullopt},
      {"lesbar ohne die Schlüssel, Ordner schreibgeschützt", ohne, 0644, 0555, std::nullopt},
      {"lesbar, Ordner schreibgeschützt", kGespeichert, 0644, 0555, "keine Berechtigung"},
      {"unlesbar, Ordner schreibgeschützt", kGespeichert, 0, 0555, "keine Berechtigung"},
      {"beschädigt, Ordner schreibgeschützt", ersetzt(kGespeichert, "=Arbeit\n", "=\xC4nderung\n"), 0644, 0555,
       "Inhalt beschädigt; nicht beiseitezulegen: keine Berechtigung"},
  };
  const auto konfig = ordner_ / "phasenhof";
  const auto datei = konfig / "vorgaben.ini";
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(konfig);
    if (f.inhalt) {
      { std::ofstream(datei, std::ios::binary) << *f.inhalt; }
      ASSERT_EQ(chmod(datei.c_str(), f.dateiModus), 0);
    }
    if (root) {
      ASSERT_EQ(chown(konfig.c_str(), testhilfe::kNiemand, testhilfe::kNiemand), 0);
    }
    ASSERT_EQ(chmod(konfig.c_str(), f.ordnerModus), 0);
    const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
      Vorgaben v(datei);
      const bool schreibbar = f.ordnerModus == 0755;
      if (v.setzeText("fenster.Phasenhof", "1400x900").has_value() == schreibbar) return "Sichern vorher";
      for (int mal = 1; mal <= 2; ++mal) {
        for (const std::string& k : schluessel) {
          const std::optional<std::string> antwort = v.entfernen(k);
          if (antwort != f.grund) return k + " beim " + std::to_string(mal) + ". Mal: " + antwort.value_or("gelöscht");
        }
      }
      return std::nullopt;
    });
    chmod(konfig.c_str(), 0755);
    EXPECT_FALSE(falsch) << *falsch;
    unlesbar::abholen();
    if (f.grund) {
      // The file stays as it was, at its place.
      chmod(datei.c_str(), 0644);
      EXPECT_EQ(lies(datei), *f.inhalt);
    } else if (std::filesystem::exists(datei)) {
      chmod(datei.c_str(), 0644);
      const std::string danach = lies(datei);
      for (const std::string& k : schluessel) EXPECT_EQ(danach.find(k + "="), std::string::npos) << danach;
    }
  }
}

TEST_F(VorgabenTest, AFullDiskIsToldOnceAndTheOldFileStaysWhole) {
  std::filesystem::create_directories(ordner_);
  testhilfe::KleinesDateisystem platte(ordner_, "300k");
  if (!platte.bereit()) GTEST_SKIP() << "no tmpfs to fill here";
  const auto datei = ordner_ / "vorgaben.ini";
  { std::ofstream(datei, std::ios::binary) << kGespeichert; }
  unlesbar::abholen();
  {
    Vorgaben v(datei);
    // A long working copy: more than the disk holds.
    EXPECT_EQ(v.setzeText("profiEntwurfText", std::string(400 << 10, 'H')), "Datenträger voll");
    EXPECT_TRUE(v.setzeText("profiEntwurfTitel", "Lang"));
  }
  const auto meldungen = unlesbar::abholenMitTitel();
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_STREQ(meldungen[0].titel.c_str(), unlesbar::titelUngesichert);
  EXPECT_EQ(meldungen[0].text.rfind("Phasenhof konnte die Einstellungen nicht sichern: „" + datei.string() +
                                    "“ (Datenträger voll).", 0), 0u)
      << meldungen[0].text;
  EXPECT_EQ(lies(datei), kGespeichert);
  // No half-written temporary file stays.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner_), {}), 1);
}

TEST_F(VorgabenTest, TheFirstSaveRemovesWhatSavesKilledMidwayLeftAndNothingElse) {
  std::filesystem::create_directories(ordner_);
  const auto datei = ordner_ / "vorgaben.ini";
  { std::ofstream(datei, std::ios::binary) << kGespeichert; }
  // A leftover of a killed save, and files of the user: hidden copies with a date, a hash, an earlier
  // version's temporary name, and one in the shape GLib's writer once used.
  const std::vector<std::string> reste = {".vorgaben.ini.phasenhof-tmp-k3x9q2m7a1zb"};
  const std::vector<std::string> bleiben = {"vorgaben.ini.alt",       "vorgaben.ini.unlesbar-2026-12-01",
                                            ".vorgaben.ini.20241214", ".vorgaben.ini.Vor12Dez",
                                            ".vorgaben.ini.3f9a2c1b", ".vorgaben.ini.Ab12Cd34",
                                            "vorgaben.ini.Xy12Ab"};
  for (const auto& name : reste) std::ofstream(ordner_ / name) << "[Phasenhof]\nprofiEntwurfText=hal";
  for (const auto& name : bleiben) std::ofstream(ordner_ / name) << "meins";
  const auto frueher = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& name : reste) std::filesystem::last_write_time(ordner_ / name, frueher);
  for (const auto& name : bleiben) std::filesystem::last_write_time(ordner_ / name, frueher);
  {
    Vorgaben v(datei);
    EXPECT_FALSE(v.setzeWahr("gesehen", true));
  }
  for (const auto& name : reste) EXPECT_FALSE(std::filesystem::exists(ordner_ / name)) << name;
  for (const auto& name : bleiben) EXPECT_EQ(lies(ordner_ / name), "meins") << name;
  EXPECT_EQ(Vorgaben(datei).wahr("gesehen"), true);
}

}  // namespace
}  // namespace plattform

namespace plattform {
namespace {

TEST(VorgabenListe, ListsOfTextsSurviveANewStartWithSeparatorsInside) {
  const auto ordner = std::filesystem::temp_directory_path() / ("ph-vorgaben-liste-" + std::to_string(getpid()));
  std::filesystem::remove_all(ordner);
  const std::vector<std::string> pfade = {"/opt/py;thon/bin/python3", "/home/a b/venv/bin/python", "x\\y"};
  {
    Vorgaben v(ordner / "vorgaben.ini");
    EXPECT_TRUE(v.textListe("tempoPython").empty());
    EXPECT_FALSE(v.setzeTextListe("tempoPython", pfade));
  }
  Vorgaben v(ordner / "vorgaben.ini");
  EXPECT_EQ(v.textListe("tempoPython"), pfade);
  EXPECT_FALSE(v.setzeText("einzeln", "nur ein Text"));
  EXPECT_EQ(v.textListe("einzeln"), std::vector<std::string>{"nur ein Text"});
  std::filesystem::remove_all(ordner);
}

}  // namespace
}  // namespace plattform
