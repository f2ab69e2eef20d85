// The benchmark's storage on temporary data and settings folders: the stored report, and what the deletion
// of stored data removes and keeps.
#include "tempo/tempo.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "plattform/ordner.h"
#include "plattform/vorgaben.h"

namespace {

namespace fs = std::filesystem;

class TempoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wurzel = fs::temp_directory_path() / ("tempo-test-" + std::to_string(::getpid()));
    fs::remove_all(wurzel);
    setenv("XDG_DATA_HOME", (wurzel / "daten").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (wurzel / "konfig").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(wurzel); }

  void schreiben(const std::string& inhalt) { std::ofstream(Tempo::ordner() / "letzter.json") << inhalt; }

  fs::path wurzel;
};

TEST_F(TempoTest, StoredReportIsReadOnlyWhenItIsAnObject) {
  EXPECT_FALSE(Tempo::laden());
  EXPECT_FALSE(Tempo().bericht());
  for (const char* kaputt : {"", "{", "[1,2]", "\"text\""}) {
    schreiben(kaputt);
    EXPECT_FALSE(Tempo::laden()) << kaputt;
    EXPECT_TRUE(fs::exists(Tempo::ordner() / "letzter.json"));
  }
  schreiben(R"({"vollstaendig": true})");
  Tempo t;
  ASSERT_TRUE(t.bericht());
  EXPECT_EQ((*t.bericht())["vollstaendig"], true);
  int gemeldet = 0;
  t.berichtGeaendert().connect([&] { ++gemeldet; });
  t.vergessen();
  EXPECT_FALSE(t.bericht());
  EXPECT_EQ(gemeldet, 1);
  // Forgetting is not deleting: the file stays for the next start.
  EXPECT_TRUE(Tempo::laden());
}

TEST_F(TempoTest, DeletionRemovesTheFolderAndTheInterpreterListOnly) {
  schreiben(R"({"vollstaendig": false})");
  auto& vorgaben = plattform::Vorgaben::global();
  vorgaben.setzeText("tempoPython", "/opt/py/bin/python3");
  vorgaben.setzeGanzzahl("datenschutzHinweisBestaetigt", 1);
  Tempo::allesLoeschen();
  EXPECT_FALSE(fs::exists(plattform::datenOrdner() / "Tempo" / "letzter.json"));
  EXPECT_FALSE(vorgaben.text("tempoPython"));
  EXPECT_EQ(vorgaben.ganzzahl("datenschutzHinweisBestaetigt"), 1);
  // Deleting again, with nothing there, is harmless; the folder comes back when asked for.
  Tempo::allesLoeschen();
  EXPECT_TRUE(fs::is_directory(Tempo::ordner()));
}

}  // namespace
