#include "plattform/dateien.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace plattform {
namespace {

TEST(Dateien, ReadsRegularFilesWithinTheLimitOnly) {
  const std::filesystem::path o = std::filesystem::temp_directory_path() / "ph-dateien-test";
  std::filesystem::remove_all(o);
  std::filesystem::create_directories(o / "ordner");
  { std::ofstream(o / "a.txt", std::ios::binary) << std::string("x\0y", 3); }
  { std::ofstream(o / "leer.txt"); }
  ASSERT_EQ(mkfifo((o / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", o / "null");
  std::filesystem::create_symlink(o / "a.txt", o / "verweis");

  EXPECT_EQ(liesDatei(o / "a.txt", 3), std::string("x\0y", 3));
  EXPECT_FALSE(liesDatei(o / "a.txt", 2));  // too large
  EXPECT_EQ(liesDatei(o / "leer.txt", 10), "");
  EXPECT_EQ(liesDatei(o / "verweis", 10), std::string("x\0y", 3));
  for (const char* name : {"fifo", "null", "ordner", "fehlt"}) EXPECT_FALSE(liesDatei(o / name, 1 << 20)) << name;

  std::vector<std::string> namen = eintraege(o);
  std::sort(namen.begin(), namen.end());
  EXPECT_EQ(namen, (std::vector<std::string>{"a.txt", "fifo", "leer.txt", "null", "ordner", "verweis"}));
  EXPECT_TRUE(eintraege(o / "fehlt").empty());

  EXPECT_TRUE(entferneDatei(o / "a.txt"));
  EXPECT_FALSE(entferneDatei(o / "a.txt"));
  EXPECT_FALSE(entferneDatei(o / "ordner"));
  EXPECT_TRUE(entferneOrdner(o));
  EXPECT_FALSE(std::filesystem::exists(o));
}

}  // namespace
}  // namespace plattform
