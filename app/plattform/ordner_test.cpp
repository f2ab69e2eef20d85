#include "plattform/ordner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "plattform/ressourcen.h"

namespace plattform {
namespace {

TEST(Ordner, FollowTheXdgVariablesAndFallBackToHome) {
  setenv("HOME", "/home/jemand", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/konfig", 1);
  setenv("XDG_DATA_HOME", "/tmp/daten", 1);
  EXPECT_EQ(konfigOrdner(), "/tmp/konfig/phasenhof");
  EXPECT_EQ(datenOrdner(), "/tmp/daten/phasenhof");
  // Unset, empty and relative values are ignored, as the base-directory rules ask.
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_DATA_HOME", "relativ/daten", 1);
  EXPECT_EQ(konfigOrdner(), "/home/jemand/.config/phasenhof");
  EXPECT_EQ(datenOrdner(), "/home/jemand/.local/share/phasenhof");
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(datenOrdner(), "/home/jemand/.local/share/phasenhof");
}

TEST(Ordner, AnlegenMakesParentsAndReportsTheSystemError) {
  const std::filesystem::path wurzel = std::filesystem::temp_directory_path() / "ph-ordner-test";
  std::filesystem::remove_all(wurzel);
  EXPECT_FALSE(ordnerAnlegen(wurzel / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_directory(wurzel / "a" / "b"));
  EXPECT_FALSE(ordnerAnlegen(wurzel / "a" / "b"));  // already there
  std::filesystem::create_directories(wurzel);
  { std::ofstream(wurzel / "datei") << "x"; }
  const auto fehler = ordnerAnlegen(wurzel / "datei" / "unter");
  ASSERT_TRUE(fehler);
  EXPECT_FALSE(fehler->empty());
  std::filesystem::remove_all(wurzel);
}

// A link on the way whose target is missing (a disk not mounted, a folder moved) is named with where it
// leads as the system follows it: a relative target from the folder the link really lies in, here reached
// through a linked folder. Nothing is made there.
TEST(Ordner, ALinkToAMissingFolderNamesTheLinkAndItsTarget) {
  const std::filesystem::path wurzel = std::filesystem::temp_directory_path() / "ph-ordner-verweis";
  std::filesystem::remove_all(wurzel);
  std::filesystem::create_directories(wurzel / "a" / "b" / "echt");
  std::filesystem::create_symlink(wurzel / "a" / "b" / "echt", wurzel / "konfig");
  std::filesystem::create_symlink("../dot/phasenhof", wurzel / "a" / "b" / "echt" / "phasenhof");
  std::filesystem::create_symlink(wurzel / "usb" / "phasenhof", wurzel / "daten");
  const struct {
    std::filesystem::path ordner, verweis, ziel;
  } faelle[] = {
      {wurzel / "konfig" / "phasenhof", wurzel / "konfig" / "phasenhof", wurzel / "a" / "b" / "dot" / "phasenhof"},
      {wurzel / "daten" / "Verlauf", wurzel / "daten", wurzel / "usb" / "phasenhof"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(ordnerAnlegen(f.ordner), "die Verknüpfung „" + f.verweis.string() + "“ führt zum Ordner „" +
                                           f.ziel.string() + "“, den es nicht gibt");
    EXPECT_FALSE(std::filesystem::exists(f.ziel));
  }
  EXPECT_FALSE(std::filesystem::exists(wurzel / "dot"));
  std::filesystem::remove_all(wurzel);
}

TEST(Ressourcen, LieBesideTheProgramsFolder) {
  // Tests run from <build>/tests, so the resources are <build>/share/phasenhof.
  EXPECT_EQ(programmOrdner(), std::filesystem::path(PH_BUILD_ROOT + "/tests").lexically_normal());
  EXPECT_EQ(ressourcenOrdner(), std::filesystem::path(PH_BUILD_ROOT + "/share/phasenhof").lexically_normal());
  EXPECT_EQ(ressource("profi-beispiele.json"), ressourcenOrdner() / "profi-beispiele.json");
}

}  // namespace
}  // namespace plattform
