#include "plattform/vorgaben.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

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

TEST_F(VorgabenTest, AnUnreadableFileReadsAsEmptyAndASaveFailureIsReported) {
  std::filesystem::create_directories(ordner_);
  { std::ofstream(ordner_ / "vorgaben.ini") << "\x01kein [schlüssel datei"; }
  Vorgaben v(ordner_ / "vorgaben.ini");
  EXPECT_FALSE(v.text("profiEntwurfText"));
  Vorgaben blockiert(ordner_ / "vorgaben.ini" / "darunter.ini");
  const auto fehler = blockiert.setzeText("a", "b");
  ASSERT_TRUE(fehler);
  EXPECT_FALSE(fehler->empty());
  EXPECT_EQ(blockiert.text("a"), "b");  // kept in memory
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
