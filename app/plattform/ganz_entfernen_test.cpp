#include "plattform/ganz_entfernen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "plattform/dateien.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

mode_t modus(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a child leaves in its folder goes, also folders it closed to itself; a link in it, to a folder or in
// place of the folder itself, goes as a link: the folder it leads to keeps its files and its mode.
TEST(GanzEntfernen, EverythingInTheFolderGoesAndNoLinkIsFollowed) {
  const testhilfe::TemporaererOrdner ort("ph-ganz-entfernen");
  const fs::path draussen = ort.pfad() / "draussen";
  fs::create_directories(draussen / "innen");
  std::ofstream(draussen / "innen" / "datei") << "bleibt";
  ::chmod((draussen / "innen").c_str(), 0500);
  ::chmod(draussen.c_str(), 0500);

  const fs::path ordner = ort.pfad() / "arbeit";
  fs::create_directories(ordner / "zu" / "tief");
  std::ofstream(ordner / "zu" / "tief" / "datei") << "x";
  fs::create_directory_symlink(draussen, ordner / "verweis");
  fs::create_directory_symlink(draussen / "innen", ordner / "zu" / "verweis");
  ::chmod((ordner / "zu" / "tief").c_str(), 0);
  ::chmod((ordner / "zu").c_str(), 0500);
  EXPECT_EQ(ganzEntfernen(ordner), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(ordner)));

  // A link in the folder's place.
  fs::create_directory_symlink(draussen, ordner);
  EXPECT_EQ(ganzEntfernen(ordner), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(ordner)));
  EXPECT_EQ(ganzEntfernen(ordner), std::nullopt);  // nothing there

  EXPECT_EQ(modus(draussen), 0500u);
  EXPECT_EQ(modus(draussen / "innen"), 0500u);
  EXPECT_EQ(eintraege(draussen / "innen"), std::vector<std::string>{"datei"});
  ::chmod(draussen.c_str(), 0700);
  ::chmod((draussen / "innen").c_str(), 0700);
}

}  // namespace
}  // namespace plattform
