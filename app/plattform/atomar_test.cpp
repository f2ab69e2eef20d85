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

TEST_F(Atomar, FailuresAnswerTheSystemsTextAndKeepTheOldFile) {
  const auto ziel = ordner_ / "lauf.json";
  { std::ofstream(ziel) << "alt"; }
  // A missing folder.
  auto fehler = schreibeAtomar(ordner_ / "fehlt" / "x.json", "neu");
  ASSERT_TRUE(fehler);
  EXPECT_FALSE(fehler->empty());
  // A folder in place of the target: the rename fails and the temporary file is removed.
  std::filesystem::create_directories(ordner_ / "verzeichnis");
  { std::ofstream(ordner_ / "verzeichnis" / "drin") << "x"; }
  fehler = schreibeAtomar(ordner_ / "verzeichnis", "neu");
  ASSERT_TRUE(fehler);
  EXPECT_EQ(eintraege(), 2);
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
