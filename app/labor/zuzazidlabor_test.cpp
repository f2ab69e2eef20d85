#include "labor/zuzazidlabor.h"

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "labor/zuzazid_fehler.h"

namespace {

namespace fs = std::filesystem;

class ZuzazidlaborDateien : public ::testing::Test {
 protected:
  void SetUp() override {
    char muster[] = "/tmp/zuzazidlabor-test-XXXXXX";
    ASSERT_NE(mkdtemp(muster), nullptr);
    wurzel = muster;
    fs::create_directories(wurzel / "nachbau");
    schreibe("nachbau/kurven.json", R"({"a":[1,2]})");
    schreibe("liste.json", "[1, 2.5]");
    schreibe("zahl.json", "42");
    schreibe("text.json", "\"wort\"");
    schreibe("kaputt.json", "{\"a\":");
    schreibe("leer.json", "");
    schreibe("roh.bin", std::string("a\0b", 3));
  }
  void TearDown() override { fs::remove_all(wurzel); }
  void schreibe(const std::string& name, const std::string& inhalt) {
    std::ofstream(wurzel / name, std::ios::binary) << inhalt;
  }
  fs::path wurzel;
};

TEST_F(ZuzazidlaborDateien, ReadersTurnEveryFailureIntoAbsent) {
  EXPECT_EQ(Zuzazidlabor::datei("nachbau/kurven.json", wurzel), wurzel / "nachbau" / "kurven.json");
  EXPECT_EQ(Zuzazidlabor::lies("roh.bin", wurzel), std::string("a\0b", 3));
  EXPECT_EQ(Zuzazidlabor::lies("leer.json", wurzel), std::string());
  EXPECT_FALSE(Zuzazidlabor::lies("fehlt.json", wurzel));
  EXPECT_FALSE(Zuzazidlabor::lies("nachbau", wurzel));  // a folder is no file

  EXPECT_EQ(Zuzazidlabor::json("nachbau/kurven.json", wurzel), nlohmann::json({{"a", {1, 2}}}));
  EXPECT_EQ(Zuzazidlabor::json("liste.json", wurzel), nlohmann::json::parse("[1,2.5]"));
  for (const char* name : {"zahl.json", "text.json", "kaputt.json", "leer.json", "fehlt.json", "roh.bin"}) {
    EXPECT_FALSE(Zuzazidlabor::json(name, wurzel)) << name;
  }
}

TEST(Zuzazidlabor, LabRootAndHelpersLieBesideTheProgram) {
  EXPECT_EQ(Zuzazidlabor::wurzel().filename(), "diamantlabor");
  EXPECT_EQ(Zuzazidlabor::wurzel().parent_path().filename(), "phasenhof");
  EXPECT_EQ(Zuzazidlabor::helfer().filename(), "phasenhof");
  EXPECT_EQ(Zuzazidlabor::helfer().parent_path().filename(), "libexec");
  EXPECT_EQ(Zuzazidlabor::datei("a.json"), Zuzazidlabor::wurzel() / "a.json");
}

TEST(Zuzazidlabor, NumbersButNeverBooleans) {
  const nlohmann::json wahr = true, falsch = false, text = "3", nichts = nullptr;
  const nlohmann::json drei = 3, dreieinhalb = 3.5, minus = -7, gross = 18446744073709551615ull;
  const nlohmann::json liste = {1}, objekt = {{"a", 1}};
  for (const nlohmann::json* w : {&wahr, &falsch, &text, &nichts, &liste, &objekt}) {
    EXPECT_FALSE(Zuzazidlabor::zahl(w)) << w->dump();
  }
  EXPECT_FALSE(Zuzazidlabor::zahl(nullptr));
  EXPECT_EQ(Zuzazidlabor::zahl(drei), 3.0);
  EXPECT_EQ(Zuzazidlabor::zahl(dreieinhalb), 3.5);
  EXPECT_EQ(Zuzazidlabor::zahl(minus), -7.0);
  EXPECT_EQ(Zuzazidlabor::zahl(gross), 18446744073709551615.0);
}

TEST(Zuzazidlabor, NumberTextOfJobLines) {
  const double unter1e16 = std::nextafter(1e16, 0.0);
  const struct {
    double x;
    const char* text;
  } faelle[] = {
      {470, "470.0"},        {0, "0.0"},           {-0.0, "-0.0"},
      {-3, "-3.0"},          {0.5, "0.5"},         {0.25, "0.25"},
      {1e16, "1e+16"},       {unter1e16, "9999999999999998.0"},
      {0.000025, "2.5e-05"}, {1554.996, "1554.996"}, {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& f : faelle) EXPECT_EQ(Zuzazidlabor::r(f.x), f.text) << f.text;
  // The user's locale (GTK switches to it) never turns the point into a comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(Zuzazidlabor::r(2.5), "2.5");
    EXPECT_EQ(Zuzazidlabor::r(470), "470.0");
    std::setlocale(LC_ALL, "C");
  }
}

TEST(ZuzazidFehler, CarriesItsText) {
  try {
    throw ZuzazidFehler("Die Messung läuft schon.");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Die Messung läuft schon.");
    EXPECT_EQ(dynamic_cast<const ZuzazidFehler&>(e).text, "Die Messung läuft schon.");
  }
}

}  // namespace
