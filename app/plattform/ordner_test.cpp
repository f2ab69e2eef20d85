#include "plattform/ordner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "plattform/ressourcen.h"
#include "plattform/schreibschutz_testhilfe.h"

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
  const std::filesystem::path wurzel = std::filesystem::temp_directory_path() / ("ph-ordner-test-" + std::to_string(getpid()));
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
  const std::filesystem::path wurzel = std::filesystem::temp_directory_path() / ("ph-ordner-verweis-" + std::to_string(getpid()));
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

// A folder that cannot be made, or looked for, in a folder reached through a link names the link and the
// folder it leads to: the folder the path names is not the one at fault. Without a link, the cause alone.
// Tried by "nobody" (root may write and enter anywhere).
TEST(Ordner, AStepThatFailsBehindALinkNamesTheLinkAndItsFolder) {
  namespace fs = std::filesystem;
  const fs::path wurzel = fs::temp_directory_path() / ("ph-ordner-gesperrt-" + std::to_string(getpid()));
  fs::remove_all(wurzel);
  fs::create_directories(wurzel / "ro");
  fs::create_directories(wurzel / "zu");
  fs::create_symlink(wurzel / "ro", wurzel / "daten");
  fs::create_symlink("zu", wurzel / "versteckt");
  ASSERT_EQ(chmod((wurzel / "ro").c_str(), 0555), 0);
  ASSERT_EQ(chmod((wurzel / "zu").c_str(), 0), 0);
  const fs::path echt = fs::canonical(wurzel);
  const struct {
    fs::path ordner;
    std::string grund;
  } faelle[] = {
      {wurzel / "daten" / "Verlauf", "die Verknüpfung „" + (wurzel / "daten").string() + "“ führt zum Ordner „" +
                                         (echt / "ro").string() + "“: keine Berechtigung"},
      {wurzel / "versteckt" / "Tempo", "die Verknüpfung „" + (wurzel / "versteckt").string() +
                                           "“ führt zum Ordner „" + (echt / "zu").string() + "“: keine Berechtigung"},
      {wurzel / "ro" / "Verlauf", "keine Berechtigung"},
  };
  const std::optional<std::string> falsch = testhilfe::alsAndererNutzer([&]() -> std::optional<std::string> {
    std::string abweichend;
    for (const auto& f : faelle) {
      const std::optional<std::string> antwort = ordnerAnlegen(f.ordner);
      if (antwort != f.grund) abweichend += f.ordner.string() + ": " + antwort.value_or("angelegt") + "\n";
    }
    if (abweichend.empty()) return std::nullopt;
    return abweichend;
  });
  chmod((wurzel / "ro").c_str(), 0755);
  chmod((wurzel / "zu").c_str(), 0755);
  EXPECT_FALSE(falsch) << *falsch;
  EXPECT_TRUE(fs::is_empty(wurzel / "ro"));
  EXPECT_TRUE(fs::is_empty(wurzel / "zu"));
  fs::remove_all(wurzel);
}

TEST(Ressourcen, LieBesideTheProgramsFolder) {
  // Tests run from <build>/tests, so the resources are <build>/share/phasenhof.
  EXPECT_EQ(programmOrdner(), std::filesystem::path(PH_BUILD_ROOT + "/tests").lexically_normal());
  EXPECT_EQ(ressourcenOrdner(), std::filesystem::path(PH_BUILD_ROOT + "/share/phasenhof").lexically_normal());
  EXPECT_EQ(ressource("profi-beispiele.json"), ressourcenOrdner() / "profi-beispiele.json");
}

}  // namespace
}  // namespace plattform
