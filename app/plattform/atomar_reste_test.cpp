#include "plattform/atomar_reste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "plattform/atomar.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

struct AtomarReste : ::testing::Test {
  void SetUp() override {
    ordner = fs::temp_directory_path() /
             ("ph-atomar-reste-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(ordner);
    fs::create_directories(ordner);
  }
  void TearDown() override { fs::remove_all(ordner); }

  // A file as a save that died an hour ago left it.
  void alt(const fs::path& datei) {
    std::ofstream(datei) << "halb";
    fs::last_write_time(datei, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::set<std::string> namen(const fs::path& o) const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(o)) n.insert(e.path().filename().string());
    return n;
  }

  fs::path ordner;
};

TEST_F(AtomarReste, RemovesOnlyTheWritersOwnOldTemporaryFiles) {
  const fs::path ziel = ordner / "vorgaben.ini";
  std::ofstream(ziel) << "[Vorgaben]\n";
  const std::set<std::string> reste = {".vorgaben.ini.AbCd1234", ".vorgaben.ini.zzzzzzzz", ".vorgaben.ini.00000000"};
  for (const std::string& n : reste) alt(ordner / n);
  // Look-alikes that stay: another length, another character, another target, another place of the dots.
  const std::set<std::string> bleiben = {"vorgaben.ini",           ".vorgaben.ini.AbCd123",  ".vorgaben.ini.AbCd12345",
                                         ".vorgaben.ini.AbCd-234", ".vorgaben.ini.AbCd.234", "vorgaben.ini.AbCd1234",
                                         ".vorgaben.inix.AbCd1234", ".andere.ini.AbCd1234",  ".vorgaben.ini.",
                                         "vorgaben.ini.Ab12Cd",     "vorgaben.ini~",          ".vorgaben.ini.AbCd1234~"};
  for (const std::string& n : bleiben)
    if (n != "vorgaben.ini") alt(ordner / n);
  // Of the right name but no regular file, or written since this process started.
  fs::create_directory(ordner / ".vorgaben.ini.Ordner00");
  fs::create_symlink("vorgaben.ini", ordner / ".vorgaben.ini.Verweis0");
  std::ofstream(ordner / ".vorgaben.ini.Jetzt000") << "im Gange";

  EXPECT_EQ(entferneAtomarReste(ziel), reste.size());
  std::set<std::string> erwartet = bleiben;
  erwartet.insert({".vorgaben.ini.Ordner00", ".vorgaben.ini.Verweis0", ".vorgaben.ini.Jetzt000"});
  EXPECT_EQ(namen(ordner), erwartet);
  EXPECT_EQ(entferneAtomarReste(ziel), 0u);
}

TEST_F(AtomarReste, GlibsLeftoversOnlyWhenAskedAndBesideTheNameAsGiven) {
  const fs::path ziel = ordner / "vorgaben.ini";
  for (const char* n : {"vorgaben.ini.Ab12Cd", "vorgaben.ini.xYzzyQ", "vorgaben.ini.Ab12C", "vorgaben.ini.Ab12Cde",
                        "vorgaben.ini.Ab-2Cd", "vorgaben.ini.bak", "andere.ini.Ab12Cd", ".vorgaben.ini.Ab12Cd",
                        "vorgaben.ini.backup", "vorgaben.ini.BACKUP", "vorgaben.ini.241214"})
    alt(ordner / n);
  std::ofstream(ordner / "vorgaben.ini.Jetzt0") << "im Gange";
  EXPECT_EQ(entferneAtomarReste(ziel), 0u);
  EXPECT_EQ(entferneAtomarReste(ziel, GlibReste::auch), 2u);
  EXPECT_EQ(namen(ordner), (std::set<std::string>{"vorgaben.ini.Ab12C", "vorgaben.ini.Ab12Cde", "vorgaben.ini.Ab-2Cd",
                                                  "vorgaben.ini.bak", "andere.ini.Ab12Cd", ".vorgaben.ini.Ab12Cd",
                                                  "vorgaben.ini.Jetzt0", "vorgaben.ini.backup", "vorgaben.ini.BACKUP",
                                                  "vorgaben.ini.241214"}));
}

// The writer's files lie beside the file a link leads to; a long name's temporary names are cut as the
// writer cuts them, so its leftovers are found too.
TEST_F(AtomarReste, FollowsLinksAsTheSystemDoesAndALongNamesCut) {
  fs::create_directories(ordner / "echt");
  std::ofstream(ordner / "echt" / "ziel.ini") << "x";
  fs::create_symlink("echt/ziel.ini", ordner / "verweis.ini");
  alt(ordner / "echt" / ".ziel.ini.Ab1Cd2Ef");
  alt(ordner / ".verweis.ini.Ab1Cd2Ef");
  EXPECT_EQ(entferneAtomarReste(ordner / "verweis.ini"), 1u);
  EXPECT_EQ(namen(ordner / "echt"), std::set<std::string>{"ziel.ini"});
  EXPECT_TRUE(fs::exists(ordner / ".verweis.ini.Ab1Cd2Ef"));
  // A link in a linked folder, leading out of it: its target lies above the folder link's target, not in
  // the link's neighbour c/dot.
  fs::create_directories(ordner / "real" / "phasenhof");
  fs::create_directories(ordner / "real" / "dot");
  fs::create_directories(ordner / "c" / "dot");
  fs::create_symlink("../real/phasenhof", ordner / "c" / "phasenhof");
  fs::create_symlink("../dot/v.ini", ordner / "real" / "phasenhof" / "vorgaben.ini");
  std::ofstream(ordner / "real" / "dot" / "v.ini") << "x";
  alt(ordner / "real" / "dot" / ".v.ini.Ab1Cd2Ef");
  alt(ordner / "c" / "dot" / ".v.ini.Ab1Cd2Ef");
  EXPECT_EQ(entferneAtomarReste(ordner / "c" / "phasenhof" / "vorgaben.ini"), 1u);
  EXPECT_EQ(namen(ordner / "real" / "dot"), std::set<std::string>{"v.ini"});
  EXPECT_EQ(namen(ordner / "c" / "dot"), std::set<std::string>{".v.ini.Ab1Cd2Ef"});

  const std::string lang(250, 'l');
  const std::string geschnitten = "." + std::string(245, 'l') + ".Ab1Cd2Ef";
  const std::string zuKurz = "." + std::string(244, 'l') + ".Ab1Cd2Ef";
  alt(ordner / geschnitten);
  alt(ordner / zuKurz);
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 1u);
  EXPECT_FALSE(fs::exists(ordner / geschnitten));
  EXPECT_TRUE(fs::exists(ordner / zuKurz));
  // What the writer itself leaves after a finished save is only its target.
  EXPECT_FALSE(schreibeAtomar(ordner / lang, "inhalt"));
  EXPECT_EQ(entferneAtomarReste(ordner / lang), 0u);
}

}  // namespace
}  // namespace plattform
