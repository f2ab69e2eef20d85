#include "plattform/atomar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace plattform {
namespace {

class Atomar : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner_ = std::filesystem::temp_directory_path() /
              ("ph-atomar-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(ordner_);
    std::filesystem::create_directories(ordner_);
  }
  void TearDown() override {
    std::filesystem::permissions(ordner_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(ordner_);
  }
  static std::string lies(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  int eintraege() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(ordner_), {}));
  }
  std::filesystem::path ordner_;
};

TEST_F(Atomar, WritesNewAndReplacesOldContentLeavingNoTemporaryFile) {
  const auto ziel = ordner_ / "lauf.json";
  const std::string gross(3 << 20, 'x');
  EXPECT_FALSE(schreibeAtomar(ziel, std::string("a\0b", 3)));
  EXPECT_EQ(lies(ziel), std::string("a\0b", 3));
  EXPECT_FALSE(schreibeAtomar(ziel, gross));
  EXPECT_EQ(lies(ziel), gross);
  EXPECT_FALSE(schreibeAtomar(ziel, ""));
  EXPECT_EQ(lies(ziel), "");
  EXPECT_EQ(eintraege(), 1);
}

TEST_F(Atomar, KeepsThePermissionsOfTheFileItReplaces) {
  const auto ziel = ordner_ / "programm.qasm";
  { std::ofstream(ziel) << "alt"; }
  std::filesystem::permissions(ziel, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  EXPECT_FALSE(schreibeAtomar(ziel, "neu"));
  EXPECT_EQ(std::filesystem::status(ziel).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

TEST_F(Atomar, WritesThroughALinkToItsTarget) {
  std::filesystem::create_directories(ordner_ / "echt");
  { std::ofstream(ordner_ / "echt" / "ziel.txt") << "alt"; }
  std::filesystem::create_symlink("echt/ziel.txt", ordner_ / "verweis.txt");
  EXPECT_FALSE(schreibeAtomar(ordner_ / "verweis.txt", "neu"));
  EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / "verweis.txt"));
  EXPECT_EQ(lies(ordner_ / "echt" / "ziel.txt"), "neu");
  // A dangling link makes its target.
  std::filesystem::create_symlink("echt/neu.txt", ordner_ / "haengt.txt");
  EXPECT_FALSE(schreibeAtomar(ordner_ / "haengt.txt", "frisch"));
  EXPECT_EQ(lies(ordner_ / "echt" / "neu.txt"), "frisch");
}

TEST_F(Atomar, FailuresAnswerTheSystemsTextAndKeepTheOldFile) {
  const auto ziel = ordner_ / "lauf.json";
  { std::ofstream(ziel) << "alt"; }
  // A missing folder.
  auto fehler = schreibeAtomar(ordner_ / "fehlt" / "x.json", "neu");
  ASSERT_TRUE(fehler);
  EXPECT_FALSE(fehler->empty());
  // A folder, a FIFO or a device in place of the target keeps its place; no temporary file is left.
  std::filesystem::create_directories(ordner_ / "verzeichnis");
  { std::ofstream(ordner_ / "verzeichnis" / "drin") << "x"; }
  ASSERT_EQ(mkfifo((ordner_ / "fifo").c_str(), 0600), 0);
  for (const char* name : {"verzeichnis", "fifo"}) EXPECT_TRUE(schreibeAtomar(ordner_ / name, "neu")) << name;
  EXPECT_TRUE(std::filesystem::is_fifo(ordner_ / "fifo"));
  std::filesystem::create_symlink("/dev/null", ordner_ / "geraet");
  EXPECT_TRUE(schreibeAtomar(ordner_ / "geraet", "neu"));
  EXPECT_TRUE(std::filesystem::is_symlink(ordner_ / "geraet"));
  EXPECT_EQ(eintraege(), 4);
  EXPECT_EQ(lies(ziel), "alt");
  // Root writes anywhere, so a read-only folder only fails for other users.
  if (geteuid() != 0) {
    std::filesystem::permissions(ordner_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(schreibeAtomar(ziel, "neu"));
    EXPECT_EQ(lies(ziel), "alt");
  }
}

}  // namespace
}  // namespace plattform
