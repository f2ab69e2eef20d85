/*
 * Checks the lab's readers against files written into a temporary folder, the fixed locations
 * against the expected folder names, and the error type against its text. Only the fixture's tests
 * write files; the location test looks at paths alone.
 */
#include "labor/zuzazidlabor.h"

#include <fstream>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "labor/zuzazid_fehler.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace {

namespace fs = std::filesystem;

class ZuzazidlaborDateien : public ::testing::Test {
 protected:
  void SetUp() override {
    wurzel = ordner.pfad();
    fs::create_directories(wurzel / "nachbau");
    schreibe("nachbau/kurven.json", R"({"a":[1,2]})");
    schreibe("liste.json", "[1, 2.5]");
    schreibe("zahl.json", "42");
    schreibe("text.json", "\"wort\"");
    schreibe("kaputt.json", "{\"a\":");
    schreibe("leer.json", "");
    // The length is given because a plain C string would end at the zero byte.
    schreibe("roh.bin", std::string("a\0b", 3));
  }
  void schreibe(const std::string& name, const std::string& inhalt) {
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before a test reads it.
    std::ofstream(wurzel / name, std::ios::binary) << inhalt;
  }
  plattform::testhilfe::TemporaererOrdner ordner{"zuzazidlabor-test"};
  fs::path wurzel;
};

TEST_F(ZuzazidlaborDateien, ReadersTurnEveryFailureIntoAbsent) {
  EXPECT_EQ(Zuzazidlabor::datei("nachbau/kurven.json", wurzel), wurzel / "nachbau" / "kurven.json");
  EXPECT_EQ(Zuzazidlabor::lies("roh.bin", wurzel), std::string("a\0b", 3));
  // An empty file is present with no bytes, unlike the missing one below; only json turns it into
  // absent.
  EXPECT_EQ(Zuzazidlabor::lies("leer.json", wurzel), std::string());
  EXPECT_FALSE(Zuzazidlabor::lies("fehlt.json", wurzel));
  EXPECT_FALSE(Zuzazidlabor::lies("nachbau", wurzel));  // a folder is no file

  EXPECT_EQ(Zuzazidlabor::json("nachbau/kurven.json", wurzel), nlohmann::json({{"a", {1, 2}}}));
  EXPECT_EQ(Zuzazidlabor::json("liste.json", wurzel), nlohmann::json::parse("[1,2.5]"));
  // The first two are valid JSON but hold a bare number and a text at the top level; the others do
  // not parse or do not exist.
  for (const char* name : {"zahl.json", "text.json", "kaputt.json", "leer.json", "fehlt.json", "roh.bin"}) {
    EXPECT_FALSE(Zuzazidlabor::json(name, wurzel)) << name;
  }
}

TEST(Zuzazidlabor, LabRootAndHelpersLieBesideTheProgram) {
  // filename() is empty for a path ending in "/", so this also rules out a trailing slash.
  EXPECT_EQ(Zuzazidlabor::wurzel().filename(), Zuzazidlabor::datenordner);
  EXPECT_EQ(Zuzazidlabor::wurzel().parent_path().filename(), "phasenhof");
  EXPECT_EQ(Zuzazidlabor::helfer().filename(), "phasenhof");
  EXPECT_EQ(Zuzazidlabor::helfer().parent_path().filename(), "libexec");
  EXPECT_EQ(Zuzazidlabor::datei("a.json"), Zuzazidlabor::wurzel() / "a.json");
}

TEST(ZuzazidFehler, CarriesItsText) {
  try {
    throw ZuzazidFehler("Die Messung läuft schon.");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Die Messung läuft schon.");
    // The cast on a reference throws std::bad_cast if the caught object is of another type.
    EXPECT_EQ(dynamic_cast<const ZuzazidFehler&>(e).text, "Die Messung läuft schon.");
  }
}

}  // namespace
