#include "plattform/vorgaben.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "plattform/unlesbar.h"

namespace plattform {
namespace {

class VorgabenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = std::filesystem::temp_directory_path() /
              ("ph-vorgaben-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
      EXPECT_NE(meldungen[0].find("„vorgaben.ini“ ließ sich nicht lesen."), std::string::npos) << meldungen[0];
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

}  // namespace
}  // namespace plattform

namespace plattform {
namespace {

TEST(VorgabenListe, ListsOfTextsSurviveANewStartWithSeparatorsInside) {
  const auto ordner = std::filesystem::temp_directory_path() / "ph-vorgaben-liste";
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
