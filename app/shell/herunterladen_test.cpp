// A download's target: an old file survives a failed download and is replaced by a complete one; a folder
// at the target is refused and never removed.
#include "shell/herunterladen.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string lesen(const fs::path& p) {
  std::ifstream ein(p, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

struct HerunterladenTest : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes that run side by side apart; what an earlier run with
    // the same id left behind is removed first.
    ordner = fs::temp_directory_path() / ("herunterladen-" + std::to_string(::getpid()));
    fs::remove_all(ordner);
    fs::create_directories(ordner);
  }
  void TearDown() override { fs::remove_all(ordner); }
  // Counts direct entries, hidden ones included, so a temporary file left behind raises the
  // number.
  size_t eintraege() { return std::distance(fs::directory_iterator(ordner), fs::directory_iterator()); }
  fs::path ordner;
};

TEST_F(HerunterladenTest, OldFileSurvivesAFailureAndGivesWayToACompleteDownload) {
  fs::path ziel = ordner / "bericht.pdf";
  std::ofstream(ziel) << "alt";
  // A set result means refusal, so false here lets the download go on.
  ASSERT_FALSE(herunterladen::zielPruefen(ziel));
  fs::path zwischen = herunterladen::zwischenDatei(ziel);
  EXPECT_EQ(zwischen.parent_path(), ordner);
  // rfind from position 0 finds the text at the very start or not at all, so 0 says the name
  // begins with it.
  EXPECT_EQ(zwischen.filename().string().rfind(".bericht.pdf.", 0), 0u);
  // Two calls for one target give different names, so two downloads to the same place do not write
  // into one file.
  EXPECT_NE(zwischen, herunterladen::zwischenDatei(ziel));

  std::ofstream(zwischen) << "halb";
  herunterladen::verwerfen(zwischen);
  EXPECT_EQ(lesen(ziel), "alt");
  EXPECT_EQ(eintraege(), 1u);

  zwischen = herunterladen::zwischenDatei(ziel);
  std::ofstream(zwischen) << "neu";
  EXPECT_FALSE(herunterladen::uebernehmen(zwischen, ziel));
  EXPECT_EQ(lesen(ziel), "neu");
  EXPECT_EQ(eintraege(), 1u);
}

TEST_F(HerunterladenTest, FolderAtTheTargetIsRefusedAndKept) {
  fs::path ziel = ordner / "ablage";
  fs::create_directories(ziel / "innen");
  std::ofstream(ziel / "innen" / "wichtig.txt") << "x";
  ASSERT_TRUE(herunterladen::zielPruefen(ziel));
  // The folder may also appear while the download runs.
  fs::path zwischen = herunterladen::zwischenDatei(ziel);
  std::ofstream(zwischen) << "neu";
  EXPECT_TRUE(herunterladen::uebernehmen(zwischen, ziel));
  EXPECT_EQ(lesen(ziel / "innen" / "wichtig.txt"), "x");
  // The temporary file is gone although the takeover failed: uebernehmen removes it itself when it
  // refuses.
  EXPECT_FALSE(fs::exists(zwischen));
}

TEST_F(HerunterladenTest, MissingTemporaryFileIsAFailure) {
  fs::path ziel = ordner / "x.bin";
  std::ofstream(ziel) << "alt";
  EXPECT_TRUE(herunterladen::uebernehmen(ordner / ".x.bin.fehlt.teil", ziel));
  EXPECT_EQ(lesen(ziel), "alt");
}

}  // namespace
